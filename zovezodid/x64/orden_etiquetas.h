#pragma once

#include <cstddef>
#include <cstdint>

#include "zovezodid/x64/tira_bytes.h"

namespace zovezodid {

// The labels in the order they were defined, a byte for the usual ones: the
// next instruction label, or the label a family other than "ip:" appended
// after all of its numbers so far (the register knows which number that
// is); any other label as its number. The register passes what a label
// number is made of (kMaximoIp, kPrimerNombre).
template <uint32_t kMaximoIp, uint32_t kPrimerNombre>
class OrdenEtiquetas {
 public:
  // Families whose appended labels take one byte.
  static constexpr uint32_t kFamiliasDeUnByte = 0x80 - 3;

  void reserve(size_t bytes) { bytes_.reserve(bytes); }

  // An instruction label (below kMaximoIp).
  [[gnu::always_inline]] void agregar_ip(uint32_t id) {
    if (id == ultimo_ip_ + 1 && bytes_.cabe(1)) {
      poner_byte(kSiguienteIp);
      ultimo_ip_ = id;
      return;
    }
    agregar_numero(id);
  }
  // The label family f (1 to kFamiliasDeUnByte - 1) appended after all of
  // its numbers so far.
  [[gnu::always_inline]] void agregar_siguiente(uint32_t familia) {
    if (bytes_.cabe(1)) {
      poner_byte(kSiguienteDe + familia);
      return;
    }
    poner(kSiguienteDe + familia);
  }
  // Any label, by its number.
  [[gnu::noinline]] void agregar_numero(uint32_t id) {
    if (id >= kPrimerNombre) {
      poner(kNombre);
      poner(id - kPrimerNombre);
      return;
    }
    if (id < kMaximoIp) ultimo_ip_ = id;
    poner(kNumerada);
    poner(id);
  }

  // Calls f(id) for each label, in order; the label a family appended is
  // the number siguiente(family) gives (called once for each, in order).
  template <class F, class S>
  void recorrer(F&& f, S&& siguiente) const {
    uint32_t ip = UINT32_MAX;
    for (size_t i = 0; i < bytes_.size();) {
      const uint64_t v = tomar(i);
      if (v == kSiguienteIp) {
        f(++ip);
      } else if (v == kNombre) {
        f(kPrimerNombre + static_cast<uint32_t>(tomar(i)));
      } else if (v == kNumerada) {
        const auto id = static_cast<uint32_t>(tomar(i));
        if (id < kMaximoIp) ip = id;
        f(id);
      } else {
        const auto familia = static_cast<uint32_t>(v - kSiguienteDe);
        f(familia * kMaximoIp + siguiente(familia));
      }
    }
  }

 private:
  // The first value of an entry; kSiguienteDe + f is the label family f
  // appended.
  static constexpr uint32_t kSiguienteIp = 0, kNombre = 1, kNumerada = 2, kSiguienteDe = 3;

  void poner_byte(uint32_t v) {
    *bytes_.espacio(0) = static_cast<char>(v);
    bytes_.avanzar(1);
  }
  // v in 7-bit groups, low group first, the high bit set on all but the last.
  void poner(uint64_t v) {
    char* d = bytes_.espacio(10);
    size_t n = 0;
    for (; v >= 0x80; v >>= 7) d[n++] = static_cast<char>(v | 0x80);
    d[n++] = static_cast<char>(v);
    bytes_.avanzar(n);
  }
  uint64_t tomar(size_t& i) const {
    uint64_t v = 0;
    for (int s = 0;; s += 7) {
      const auto b = static_cast<uint8_t>(bytes_.datos()[i++]);
      v |= uint64_t{b & 0x7Fu} << s;
      if (b < 0x80) return v;
    }
  }

  TiraBytes bytes_;
  uint32_t ultimo_ip_ = UINT32_MAX;  // the last number of "ip:"
};

}  // namespace zovezodid
