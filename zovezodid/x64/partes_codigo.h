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
// in place without moving any other byte. Until it is filled, a placeholder
// holds the mark it was appended with (a fixup's label number): the code as
// it reads, every placeholder zero, is codigo_buffer (buffer.h).
class PartesCodigo {
 public:
  // Number of parts appended.
  size_t size() const { return partes_; }
  bool empty() const { return partes_ == 0; }
  // The bytes as held: each placeholder not yet filled holds its mark.
  std::string_view crudos() const { return codigo_.bytes(); }
  // Room for the bytes; before the first part, also for `delante` bytes in
  // front of the code (what tomar hands over with it).
  void reserve(size_t bytes, size_t delante = 0) { codigo_.reserve(bytes, delante); }

  void agregar(std::string_view bytes) {
    codigo_.agregar(bytes);
    ++partes_;
  }
  // The bytes and a 4-byte placeholder holding `marca` (read back by
  // leer_u32), as two parts.
  void agregar_con_campo(std::string_view bytes, uint32_t marca) {
    char* d = codigo_.espacio(bytes.size() + 4);
    TiraBytes::copiar(d, bytes.data(), bytes.size());
    std::memcpy(d + bytes.size(), &marca, 4);
    codigo_.avanzar(bytes.size() + 4);
    partes_ += 2;
  }
  // Whether n more bytes fit in the room already made.
  bool cabe(size_t n) const { return codigo_.cabe(n); }
  // agregar_con_campo where cabe(bytes.size() + 4).
  void agregar_con_campo_en_sitio(std::string_view bytes, uint32_t marca) {
    char* d = final();
    TiraBytes::copiar(d, bytes.data(), bytes.size());
    std::memcpy(d + bytes.size(), &marca, 4);
    avanzar(bytes.size() + 4, 2);
  }
  // Where the next byte goes, for a writer that fills in bytes cabe admitted
  // and then counts them with the parts they make.
  char* final() { return codigo_.datos() + codigo_.size(); }
  void avanzar(size_t bytes, size_t partes) {
    codigo_.avanzar(bytes);
    partes_ += partes;
  }
  // The bytes as held, for assembly to fill the placeholders in place.
  char* datos() { return codigo_.datos(); }
  // Writes bytes_le32(valor) over the 4 bytes at the position.
  void escribir_le32(int64_t posicion, int64_t valor) { zovezodid::escribir_le32(codigo_.datos() + posicion, valor); }
  // The 4 bytes at the position, as agregar_con_campo wrote a mark.
  uint32_t leer_u32(int64_t posicion) const {
    uint32_t v;
    std::memcpy(&v, codigo_.datos() + posicion, 4);
    return v;
  }
  // Hands over the code in its block, behind the room reserved in front of
  // it, leaving no bytes behind.
  BloqueBytes tomar() { return codigo_.tomar(); }
  size_t delante() const { return codigo_.delante(); }

 private:
  TiraBytes codigo_;
  size_t partes_ = 0;
};

}  // namespace zovezodid
