#pragma once

#include <cstddef>
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "zovezodid/x64/tira_bytes.h"

namespace zovezodid {

// The numbers of labels in the order they were defined, a byte or two each:
// a numbered label is kept as its family and the step from that family's
// number before (the next instruction label, the usual case, as a single
// byte), any other label as its number. The register passes what a label
// number is made of (kMaximoIp, kPrimerNombre).
template <uint32_t kMaximoIp, uint32_t kPrimerNombre>
class OrdenEtiquetas {
 public:
  void reserve(size_t bytes) { bytes_.reserve(bytes); }

  // agregar for an instruction label (below kMaximoIp).
  [[gnu::always_inline]] void agregar_ip(uint32_t id) {
    if (id == ultimo_ip_ + 1 && bytes_.cabe(1)) {
      *bytes_.espacio(0) = static_cast<char>(kSiguienteIp);
      bytes_.avanzar(1);
      ultimo_ip_ = id;
      return;
    }
    agregar_otra(id);
  }

  void agregar(uint32_t id) {
    if (id < kMaximoIp) {
      agregar_ip(id);
      return;
    }
    // A family of one byte, a step of one byte: two bytes.
    const uint32_t f = id / kMaximoIp;
    if (id < kPrimerNombre && f < kFamiliasCortas && bytes_.cabe(2)) {
      const uint64_t z = zigzag(int64_t{id % kMaximoIp} - static_cast<int32_t>(ultimos_[f]));
      if (z < 0x80) {
        char* d = bytes_.espacio(0);
        d[0] = static_cast<char>(kFamilia + f);
        d[1] = static_cast<char>(z);
        bytes_.avanzar(2);
        ultimos_[f] = id % kMaximoIp;
        return;
      }
    }
    agregar_otra(id);
  }

  // Calls f(id) for each label, in order.
  template <class F>
  void recorrer(F&& f) const {
    std::vector<uint32_t> ultimos(kFamiliasCortas + lejanas_.size(), UINT32_MAX);
    for (size_t i = 0; i < bytes_.size();) {
      const uint64_t v = tomar(i);
      if (v == kNombre) {
        f(kPrimerNombre + static_cast<uint32_t>(tomar(i)));
        continue;
      }
      const auto familia = static_cast<uint32_t>(v == kSiguienteIp ? 0 : v - kFamilia);
      uint32_t& ultimo = ultimos[familia];
      if (v == kSiguienteIp) {
        ++ultimo;
      } else {
        ultimo = static_cast<uint32_t>(static_cast<int32_t>(ultimo) + de_zigzag(tomar(i)));
      }
      f(familia * kMaximoIp + ultimo);
    }
  }

 private:
  // The first value of an entry; kFamilia + f is a label of family f.
  static constexpr uint32_t kSiguienteIp = 0, kNombre = 1, kFamilia = 2;

  [[gnu::noinline]] void agregar_otra(uint32_t id) {
    if (id >= kPrimerNombre) {
      poner(kNombre);
      poner(id - kPrimerNombre);
      return;
    }
    const uint32_t f = id / kMaximoIp, n = id % kMaximoIp;
    if (f >= kFamiliasCortas + lejanas_.size()) lejanas_.resize(f + 1 - kFamiliasCortas, UINT32_MAX);
    uint32_t& ultimo = f == 0 ? ultimo_ip_ : f < kFamiliasCortas ? ultimos_[f] : lejanas_[f - kFamiliasCortas];
    poner(kFamilia + f);
    poner(zigzag(int64_t{n} - static_cast<int32_t>(ultimo)));
    ultimo = n;
  }

  // A step as an unsigned number: 0, -1, 1, -2, ... as 0, 1, 2, 3, ...
  static uint64_t zigzag(int64_t paso) { return static_cast<uint64_t>(paso < 0 ? -2 * paso - 1 : 2 * paso); }
  static int64_t de_zigzag(uint64_t z) {
    return z & 1 ? -static_cast<int64_t>((z + 1) / 2) : static_cast<int64_t>(z / 2);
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
  // The last number of each other family: those whose entry starts with one
  // byte (kFamilia + f below 0x80), then the rest. Slot 0 is unused.
  static constexpr uint32_t kFamiliasCortas = 0x80 - kFamilia;
  std::array<uint32_t, kFamiliasCortas> ultimos_ = [] {
    std::array<uint32_t, kFamiliasCortas> u{};
    u.fill(UINT32_MAX);
    return u;
  }();
  std::vector<uint32_t> lejanas_;
};

}  // namespace zovezodid
