#pragma once

// Table rows of the byte tests of emitted code, and the message pattern of a
// backend failure.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "tests/zovezodid/x64/hex.h"
#include "zovezodid/x64/buffer.h"

namespace prueba {

// The call, the code it appends (in the notation of vista) and its length.
struct Fila {
  const char* llamada;
  std::function<void(zovezodid::BufferCodigo&)> emitir;
  const char* esperado;
  int64_t longitud;
};

// Runs the row's emitter into a new sparse buffer and checks its code and
// length.
inline void comprobar(const Fila& f) {
  zovezodid::BufferCodigo b = zovezodid::nuevo_buffer_codigo_disperso();
  f.emitir(b);
  EXPECT_EQ(vista(b), normal(f.esperado)) << f.llamada;
  EXPECT_EQ(b.posicion, f.longitud) << f.llamada;
}

// What a backend failure with this message writes to standard error, as a
// death-test pattern.
inline std::string fallo_backend(const std::string& mensaje) {
  return "^Quivrena: error de ejecucion: backend x86-64: " + mensaje + "\n$";
}

}  // namespace prueba
