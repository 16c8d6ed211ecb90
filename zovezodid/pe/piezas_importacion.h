#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Pieces of the import section.
namespace zovezodid::pe {

// RVA of the first byte of .idata; offset o of the section lies at
// kRvaIdata + o.
inline constexpr int64_t kRvaIdata = 0x401000;

// Hint/name entry: u16 hint 0, the name, one zero byte.
std::string entrada_nombre(std::string_view funcion);

// DLL name: the name and one zero byte.
std::string nombre_dll(std::string_view dll);

// Address or lookup table: one u64 RVA per hint/name offset, then a zero u64.
std::string tabla_importacion(const std::vector<int64_t>& desplazamientos_nombre);
// The same for an import section at RVA rva_idata.
std::string tabla_importacion(const std::vector<int64_t>& desplazamientos_nombre, int64_t rva_idata);

}  // namespace zovezodid::pe
