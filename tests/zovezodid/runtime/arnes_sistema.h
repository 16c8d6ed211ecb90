#pragma once

// Runs the system-native routines on this machine (x86-64) on the harness
// core (arnes_nucleo.h): their import slots hold functions of the test, each
// standing for one Windows function.
//
//   ArnesSistema h;                          // every family, assembled once
//   h.en("iat_mkdir", [&](const Llamada& c) { h.ultimo_error = 183; return 0; });
//   Resultado r = h.llamar("w13_fs:22", {h.cadena("dir")});
//   EXPECT_EQ(r.valor, entero(-183));
//
// Unhandled Windows calls are recorded in `inesperadas` and return 0.
// MultiByteToWideChar, WideCharToMultiByte, GetLastError, VirtualAlloc and
// VirtualFree have working defaults (strict UTF-8 and UTF-16, the error in
// ultimo_error, heap memory).

#include <cstdint>
#include <functional>

#include "tests/zovezodid/runtime/arnes_nucleo.h"
#include "zovezodid/x64/buffer.h"

namespace prueba_sistema {

class ArnesSistema : public NucleoArnes {
 public:
  // `extra` appends further routines of the test after the families.
  explicit ArnesSistema(const std::function<void(zovezodid::BufferCodigo&)>& extra = {});

  // path_scratch (4096 UTF-16 units) and fd_table (256 words).
  char16_t* path_scratch() const;
  uint64_t* fd_table() const;
  // socket_table (256 words), socket_init (one word), socket_refused (256 bytes).
  uint64_t* socket_table() const;
  uint64_t* socket_init() const;
  uint8_t* socket_refused() const;

  int buffers_vivos = 0;  // VirtualAlloc without VirtualFree
};

}  // namespace prueba_sistema
