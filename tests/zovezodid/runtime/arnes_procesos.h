#pragma once

// Runs the routines of child processes, pipes and signals on this machine
// (x86-64) on the harness core (arnes_nucleo.h), with functions of the test
// in their import slots; r14 points at a runtime context whose limite_pila
// the test sets.
//
//   ArnesProcesos h;
//   h.en("iat_createproc", [&](const Llamada& c) { ...; return 1; });
//   Resultado r = h.llamar("w17b_iniciar17", {h.cadena("p.exe"), h.arreglo({}), h.arreglo({...})});
//
// Unhandled Windows calls are recorded in `inesperadas` and return 0.
// MultiByteToWideChar (valid UTF-8 only), GetLastError and GetStdHandle
// (handles 0x100 - d) have working defaults. `noveno` and `decimo` of
// CreateProcessW are the start-up information and the process record.

#include <cstdint>

#include "tests/zovezodid/runtime/arnes_nucleo.h"
#include "tests/zovezodid/runtime/arnes_sistema.h"  // its tests read with ArnesSistema too

namespace prueba_sistema {

class ArnesProcesos : public NucleoArnes {
 public:
  ArnesProcesos();

  char16_t* path_scratch() const;
  uint64_t* fd_table() const;
  uint64_t* proc_table() const;  // 256 entries of two words
};

}  // namespace prueba_sistema
