#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tests/zovezodid/pe/lector_pe.h"

// The image builders of the earlier levels with what their images must hold.
namespace prueba_pe {

struct CasoAntiguo {
  const char* nombre;
  std::string (*construir)(std::string_view);
  uint32_t crudo_idata, virtual_idata, directorio_importacion, directorio_iat, arena;
  int slots_kernel32;
  uint32_t slot_shell32;
  bool con_ntdll;
  std::vector<DescriptorPe> descriptores;
};

const std::vector<CasoAntiguo>& casos_antiguos();

// KERNEL32.dll slots 0 to slots_kernel32 - 1 at 0x4010D0 + 8i, then
// CommandLineToArgvW and RtlGetVersion; rva_nombre left 0, lookup equal.
std::vector<ImportacionPe> importaciones_antiguas(const CasoAntiguo& c);

}  // namespace prueba_pe
