#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zovezodid {

// Bytes appended at the end of one block (a std::string),
// for the many short appends of code generation: a short append is
// a few loads and stores, with no call. The block is extended a slice at a
// time inside a capacity that grows geometrically, so that no more than a
// slice lies unused.
template <class Bloque>
class TiraBytesDe {
 public:
  size_t size() const { return tam_; }
  std::string_view bytes() const { return std::string_view(bloque_.data(), tam_); }
  char* datos() { return bloque_.data(); }
  const char* datos() const { return bloque_.data(); }
  void reserve(size_t n) { bloque_.reserve(n); }

  // Where the next n bytes go; avanzar(n) appends them once written.
  char* espacio(size_t n) {
    if (n > bloque_.size() - tam_) crecer(n);
    return bloque_.data() + tam_;
  }
  void avanzar(size_t n) { tam_ += n; }
  // Whether n more bytes fit without growing.
  bool cabe(size_t n) const { return n <= bloque_.size() - tam_; }

  void agregar(std::string_view b) {
    copiar(espacio(b.size()), b.data(), b.size());
    tam_ += b.size();
  }

  // Hands over the bytes, leaving none behind.
  Bloque tomar() {
    bloque_.resize(tam_);
    tam_ = 0;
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
  static constexpr size_t kTramo = 16384;

  [[gnu::noinline]] void crecer(size_t n) { bloque_.resize(tam_ + (n > kTramo ? n : kTramo)); }

  Bloque bloque_;  // its first tam_ bytes hold the appended bytes
  size_t tam_ = 0;
};

// Over a std::string, whose bytes can be handed over as they are.
using TiraBytes = TiraBytesDe<std::string>;

}  // namespace zovezodid
