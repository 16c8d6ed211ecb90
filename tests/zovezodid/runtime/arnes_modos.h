#pragma once

// Runs the socket-mode routines on this machine (x86-64) on the harness core
// (arnes_nucleo.h). Their import slots hold functions of the test, one per
// Windows function; the routines they build on (w19a_aceptar, w18a_cerrar,
// w18b_conectar) are stand-ins that hand their stacked arguments to a
// handler of the test. r14 points at a runtime context whose stack limit the
// test sets.
//
//   ArnesModos h;
//   h.socket_table()[44] = 0x1235;           // socket 300 is the SOCKET 0x1234
//   h.en("iat_shutdown", [](const Llamada& c) { return 0; });
//   Resultado r = h.llamar("w110f_cerrar_conexion", {entero(300), entero(2)});
//
// Unhandled calls are recorded in `inesperadas` and return 0.

#include <cstdint>

#include "tests/zovezodid/runtime/arnes_nucleo.h"

namespace prueba_modos {

using prueba_sistema::entero;
using prueba_sistema::Fin;
using prueba_sistema::kFatal;
using prueba_sistema::kValor;
using prueba_sistema::Llamada;
using prueba_sistema::Manejador;
using prueba_sistema::Resultado;
using prueba_sistema::V;

class ArnesModos : public prueba_sistema::NucleoArnes {
 public:
  ArnesModos();

  uint64_t* fd_table() const;
  uint64_t* socket_table() const;
  uint8_t* socket_refused() const;

  // What WSAGetLastError answers by default (GetLastError: ultimo_error).
  uint32_t ultimo_wsa = 0;
};

}  // namespace prueba_modos
