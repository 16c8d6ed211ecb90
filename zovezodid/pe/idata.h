#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "zovezodid/pe/banderas_uso.h"
#include "zovezodid/pe/piezas_importacion.h"
#include "zovezodid/tabla_importaciones.h"

namespace zovezodid::pe {

// The import section while it is being built, with the four values that the
// headers take from it and the slot of every import it holds.
struct EstadoIdata {
  std::string idata;
  int64_t tamano_crudo = 0;
  int64_t rva_directorio = 0;
  int64_t tamano_directorio = 0;
  int64_t tamano_iat = 0;
  // RVA of the slot of each row of kImportaciones; 0 for the rows the section
  // does not import.
  std::array<int64_t, kNumImportaciones> ranuras{};
};

// Slots 0 to n - 1 of table t in an address table at .idata offset
// `desplazamiento`.
inline void anotar_ranuras(EstadoIdata& e, TablaIat t, int64_t desplazamiento, size_t n) {
  const FilasTabla filas = filas_tabla(t);
  for (size_t i = 0; i < n; ++i)
    e.ranuras[indice_importacion(filas[i])] = kRvaIdata + desplazamiento + 8 * static_cast<int64_t>(i);
}

// Where the base tables keep each DLL's name, at the same .idata offset in
// every image.
inline constexpr int64_t kNombreKernel32 = 682;
inline constexpr int64_t kNombreShell32 = 696;
inline constexpr int64_t kNombreNtdll = 1712;

// Base tables, the same in every image: KERNEL32.dll, SHELL32.dll and
// ntdll.dll imports, 1878 bytes.
EstadoIdata idata_base();

// Extended directory with the second KERNEL32.dll descriptor (processes,
// pipes, signals), the WS2_32.dll imports and the 1.10 socket tables, as the
// flags ask for them. Changes nothing when none of them is needed.
EstadoIdata idata_procesos_sockets(EstadoIdata estado, BanderasUso banderas);

}  // namespace zovezodid::pe
