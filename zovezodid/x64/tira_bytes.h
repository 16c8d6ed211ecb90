#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>
#include <utility>

#include "zovezodid/x64/bloques_grandes.h"

namespace zovezodid {

// Bytes appended at the end of one block, for the many short appends of code
// generation: a short append is a few loads and stores, with no call. The
// block grows geometrically, and the room it makes is left unwritten until
// bytes are appended there. Room may be kept in front of the first byte
// (reserve), for what a caller lays before the bytes once they are complete,
// without moving them.
class TiraBytes {
 public:
  size_t size() const { return fin_ - delante_; }
  std::string_view bytes() const { return std::string_view(datos(), size()); }
  char* datos() { return bloque_.data() + delante_; }
  const char* datos() const { return bloque_.data() + delante_; }
  // Bytes kept in front of the first one.
  size_t delante() const { return delante_; }

  // Room for n bytes; before anything is appended, also for `delante` bytes
  // in front of them.
  void reserve(size_t n, size_t delante = 0) {
    if (size() == 0 && delante != delante_) {
      delante_ = fin_ = delante;
      if (delante_ > bloque_.size()) crecer_hasta(delante_);
    }
    if (delante_ + n > bloque_.size()) crecer_hasta(delante_ + n);
  }

  // Where the next n bytes go; avanzar(n) appends them once written.
  [[gnu::always_inline]] char* espacio(size_t n) {
    if (!cabe(n)) crecer(n);
    return bloque_.data() + fin_;
  }
  void avanzar(size_t n) { fin_ += n; }
  // Whether n more bytes fit without growing.
  bool cabe(size_t n) const { return n <= tam_bloque_ - fin_; }

  [[gnu::always_inline]] void agregar(std::string_view b) {
    copiar(espacio(b.size()), b.data(), b.size());
    fin_ += b.size();
  }

  // Hands over the block, the room in front with the bytes after it,
  // leaving no bytes behind.
  BloqueBytes tomar() {
    bloque_.resize(fin_);
    delante_ = fin_ = tam_bloque_ = 0;
    return std::move(bloque_);
  }

  static void copiar(char* d, const char* s, size_t n) {
    if (n > 16) {
      std::memcpy(d, s, n);
    } else if (n >= 8) {
      std::memcpy(d, s, 8);
      std::memcpy(d + n - 8, s + n - 8, 8);
    } else if (n >= 4) {
      std::memcpy(d, s, 4);
      std::memcpy(d + n - 4, s + n - 4, 4);
    } else if (n > 0) {
      d[0] = s[0];
      d[n / 2] = s[n / 2];
      d[n - 1] = s[n - 1];
    }
  }

 private:
  static constexpr size_t kMinimo = 4096;

  [[gnu::noinline]] void crecer(size_t n) {
    size_t tam = bloque_.size() < kMinimo ? kMinimo : 2 * bloque_.size();
    if (tam < fin_ + n) tam = fin_ + n;
    crecer_hasta(tam);
  }
  // A block of `tam` bytes (all of them room) holding the bytes so far
  // behind the room in front.
  void crecer_hasta(size_t tam) {
    BloqueBytes nuevo;
    nuevo.reserve(tam);
    nuevo.resize(tam);
    if (size() > 0) std::memcpy(nuevo.data() + delante_, datos(), size());
    bloque_.swap(nuevo);
    tam_bloque_ = tam;
  }

  BloqueBytes bloque_;  // all of it room: delante_ bytes in front, then the bytes up to fin_
  size_t delante_ = 0;
  size_t fin_ = 0;         // where the next byte goes in the block
  size_t tam_bloque_ = 0;  // the block's size, kept beside it for cabe
};

}  // namespace zovezodid
