#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "zovezodid/fallo.h"

namespace zovezodid {

namespace detalle_mapa {

inline uint64_t leer64(const char* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

inline uint64_t leer32(const char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

inline uint64_t mezclar(uint64_t a, uint64_t b) {
  const unsigned __int128 r = static_cast<unsigned __int128>(a) * b;
  return static_cast<uint64_t>(r) ^ static_cast<uint64_t>(r >> 64);
}

}  // namespace detalle_mapa

// Whether two byte strings are equal; short ones are compared a few words at
// a time, without a call.
inline bool textos_iguales(std::string_view a, std::string_view b) {
  using namespace detalle_mapa;
  const size_t n = a.size();
  if (n != b.size()) return false;
  const char* p = a.data();
  const char* q = b.data();
  if (n >= 8 && n <= 16) return ((leer64(p) ^ leer64(q)) | (leer64(p + n - 8) ^ leer64(q + n - 8))) == 0;
  if (n > 16 && n <= 32) {
    return ((leer64(p) ^ leer64(q)) | (leer64(p + 8) ^ leer64(q + 8)) | (leer64(p + n - 16) ^ leer64(q + n - 16)) |
            (leer64(p + n - 8) ^ leer64(q + n - 8))) == 0;
  }
  if (n >= 4 && n < 8) return ((leer32(p) ^ leer32(q)) | (leer32(p + n - 4) ^ leer32(q + n - 4))) == 0;
  return n == 0 || std::memcmp(p, q, n) == 0;
}

// Hash of a byte string for the tables: a few loads and multiplications,
// whatever the bytes.
inline uint32_t hash_texto(std::string_view clave) {
  using namespace detalle_mapa;
  constexpr uint64_t k1 = 0xA0761D6478BD642Full, k2 = 0xE7037ED1A0B428DBull;
  const char* p = clave.data();
  const size_t n = clave.size();
  uint64_t a = 0, b = 0, semilla = k2 ^ n;
  if (n >= 4 && n <= 16) {
    const size_t medio = (n >> 3) << 2;
    a = (leer32(p) << 32) | leer32(p + medio);
    b = (leer32(p + n - 4) << 32) | leer32(p + n - 4 - medio);
  } else if (n > 16) {
    size_t resto = n;
    for (; resto > 16; resto -= 16, p += 16) semilla = mezclar(leer64(p) ^ k1, leer64(p + 8) ^ semilla);
    a = leer64(p + resto - 16);
    b = leer64(p + resto - 8);
  } else if (n > 0) {
    a = (uint64_t{static_cast<unsigned char>(p[0])} << 16) |
        (uint64_t{static_cast<unsigned char>(p[n >> 1])} << 8) | static_cast<unsigned char>(p[n - 1]);
  }
  return static_cast<uint32_t>(mezclar(k1 ^ n, mezclar(a ^ k1, b ^ semilla)));
}

// Map from byte strings to V with open addressing: entries in insertion
// order in one vector, a table of slots holding each entry's index and part
// of its hash. Lookups touch a few bytes of the slots and, on a match, one
// entry.
template <class V>
class MapaTexto {
 public:
  using value_type = std::pair<std::string, V>;
  using iterator = typename std::vector<value_type>::iterator;
  using const_iterator = typename std::vector<value_type>::const_iterator;

  iterator begin() { return entradas_.begin(); }
  iterator end() { return entradas_.end(); }
  const_iterator begin() const { return entradas_.begin(); }
  const_iterator end() const { return entradas_.end(); }
  size_t size() const { return entradas_.size(); }
  bool empty() const { return entradas_.empty(); }

  iterator find(std::string_view clave) {
    const size_t i = buscar(clave, hash(clave));
    return i == kNinguno ? end() : begin() + static_cast<std::ptrdiff_t>(i);
  }
  const_iterator find(std::string_view clave) const {
    const size_t i = buscar(clave, hash(clave));
    return i == kNinguno ? end() : begin() + static_cast<std::ptrdiff_t>(i);
  }
  size_t count(std::string_view clave) const { return find(clave) == end() ? 0 : 1; }
  bool contains(std::string_view clave) const { return count(clave) != 0; }
  // The value of a key that must be present; an absent key ends the run.
  V& at(std::string_view clave) {
    auto i = find(clave);
    if (i == end()) fatal();
    return i->second;
  }
  const V& at(std::string_view clave) const {
    auto i = find(clave);
    if (i == end()) fatal();
    return i->second;
  }

  // Inserts when absent; returns the entry and whether it was inserted.
  std::pair<iterator, bool> try_emplace(std::string_view clave, V valor) {
    const uint32_t h = hash(clave);
    const size_t i = buscar(clave, h);
    if (i != kNinguno) return {begin() + static_cast<std::ptrdiff_t>(i), false};
    return {insertar(clave, h, std::move(valor)), true};
  }
  std::pair<iterator, bool> emplace(std::string_view clave, V valor) { return try_emplace(clave, std::move(valor)); }
  std::pair<iterator, bool> insert_or_assign(std::string_view clave, V valor) {
    auto [i, nuevo] = try_emplace(clave, valor);
    if (!nuevo) i->second = std::move(valor);
    return {i, nuevo};
  }
  V& operator[](std::string_view clave) { return try_emplace(clave, V{}).first->second; }

 private:
  static constexpr size_t kNinguno = static_cast<size_t>(-1);

  static uint32_t hash(std::string_view clave) { return hash_texto(clave); }

  // The slots are two arrays: one control byte each (0 when empty, else
  // 0x80 and the top seven bits of the entry's hash) and the entry's index.
  // Probing reads only control bytes, a few per cache line of the many
  // maps, until a byte matches.
  static uint8_t control(uint32_t h) { return static_cast<uint8_t>(0x80 | (h >> 25)); }

  size_t buscar(std::string_view clave, uint32_t h) const {
    if (controles_.empty()) return kNinguno;
    const size_t mascara = controles_.size() - 1;
    const uint8_t c = control(h);
    for (size_t k = h & mascara;; k = (k + 1) & mascara) {
      const uint8_t x = controles_[k];
      if (x == 0) return kNinguno;
      if (x == c && textos_iguales(entradas_[indices_[k]].first, clave)) return indices_[k];
    }
  }

  // Enters entry i with hash h.
  void colocar(size_t i, uint32_t h) {
    const size_t mascara = controles_.size() - 1;
    size_t k = h & mascara;
    while (controles_[k] != 0) k = (k + 1) & mascara;
    controles_[k] = control(h);
    indices_[k] = static_cast<uint32_t>(i);
  }

  void redistribuir(size_t tam) {
    controles_.assign(tam, 0);
    indices_.assign(tam, 0);
    for (size_t i = 0; i < hashes_.size(); ++i) colocar(i, hashes_[i]);
  }

  iterator insertar(std::string_view clave, uint32_t h, V valor) {
    size_t tam = controles_.empty() ? 16 : controles_.size();
    // At most three quarters full.
    while (4 * (entradas_.size() + 1) > 3 * tam) tam *= 2;
    if (tam != controles_.size()) redistribuir(tam);
    entradas_.emplace_back(std::piecewise_construct, std::forward_as_tuple(clave), std::forward_as_tuple(std::move(valor)));
    hashes_.push_back(h);
    colocar(entradas_.size() - 1, h);
    return entradas_.end() - 1;
  }

  std::vector<value_type> entradas_;
  std::vector<uint32_t> hashes_;  // of each entry, to rebuild the slots
  std::vector<uint8_t> controles_;
  std::vector<uint32_t> indices_;
};

}  // namespace zovezodid
