#pragma once

#include <cstdint>
#include <string>

#include "zovezodid/pe/banderas_uso.h"

namespace zovezodid::pe {

// The import section while it is being built, with the four values that the
// headers take from it.
struct EstadoIdata {
  std::string idata;
  int64_t tamano_crudo = 0;
  int64_t rva_directorio = 0;
  int64_t tamano_directorio = 0;
  int64_t tamano_iat = 0;
};

// Base tables, the same in every image: KERNEL32.dll, SHELL32.dll and
// ntdll.dll imports, 1878 bytes.
EstadoIdata idata_base();

// Extended directory with the second KERNEL32.dll descriptor (processes,
// pipes, signals), the WS2_32.dll imports and the 1.10 socket tables, as the
// flags ask for them. Changes nothing when none of them is needed.
EstadoIdata idata_procesos_sockets(EstadoIdata estado, BanderasUso banderas);

}  // namespace zovezodid::pe
