#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zovezodid/pe/simbolo_fijo.h"

// The frame shared by the image builders of the earlier levels: headers,
// sections and arena around an import section laid out from a table.
namespace zovezodid::pe {

// Where one builder puts each item of its import section (offsets from the
// start of .idata) and the frame values that are not derived from them.
struct DisposicionAntigua {
  // Offset of the hint/name entry of each KERNEL32.dll slot, in slot order;
  // the slots are a prefix of the table in marco_antiguo.cpp.
  std::vector<int64_t> nombres_kernel32;
  int64_t busqueda_kernel32;  // lookup table; the IAT is always at +208
  int64_t iat_shell32;
  int64_t busqueda_shell32;
  bool con_ntdll;             // RtlGetVersion of ntdll.dll, at fixed offsets
  int64_t tamano_crudo_idata;
  int64_t tamano_directorio_iat;
  size_t ultimo_arena;        // the last object of kObjetosArena its arena holds
};

// Name of KERNEL32.dll slot i.
std::string_view pe_funcion_kernel32(int64_t slot);

// The import section up to the end of its last item.
std::string idata_antigua(const DisposicionAntigua& d);

// The whole image; "Windows: codigo excesivo" for more than 0x400000 bytes
// of code.
std::string imagen_antigua(std::string_view codigo_final, const DisposicionAntigua& d);

// The fixed symbols of the image: its KERNEL32.dll slots, iat_argv,
// iat_rtlversion with ntdll.dll, and the objects its arena holds.
std::vector<SimboloFijo> simbolos_antiguos(const DisposicionAntigua& d);

}  // namespace zovezodid::pe
