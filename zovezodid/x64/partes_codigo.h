#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "zovezodid/x64/bytes_le.h"
#include "zovezodid/x64/tira_bytes.h"

namespace zovezodid {

// The code appended so far, kept as one byte string. Every append counts as
// one part, so a rel32 placeholder keeps its own part number, and is filled
// in place without moving any other byte.
class PartesCodigo {
 public:
  // Number of parts appended.
  size_t size() const { return partes_; }
  bool empty() const { return partes_ == 0; }
  // The concatenation of the parts.
  std::string_view bytes() const { return codigo_.bytes(); }
  void reserve(size_t bytes) { codigo_.reserve(bytes); }

  void agregar(std::string_view bytes) {
    codigo_.agregar(bytes);
    ++partes_;
  }
  // The bytes and a 4-byte zero placeholder, as two parts.
  void agregar_con_campo(std::string_view bytes) {
    char* d = codigo_.espacio(bytes.size() + 4);
    TiraBytes::copiar(d, bytes.data(), bytes.size());
    std::memset(d + bytes.size(), 0, 4);
    codigo_.avanzar(bytes.size() + 4);
    partes_ += 2;
  }
  // Writes bytes_le32(valor) over the 4 bytes at the position.
  void escribir_le32(int64_t posicion, int64_t valor) { zovezodid::escribir_le32(codigo_.datos() + posicion, valor); }
  // Hands over the code, leaving no bytes behind.
  std::string tomar() { return codigo_.tomar(); }

 private:
  TiraBytes codigo_;
  size_t partes_ = 0;
};

}  // namespace zovezodid
