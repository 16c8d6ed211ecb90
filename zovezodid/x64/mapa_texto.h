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
// order in one vector, a table of slots holding each entry's index and
// hash. Lookups touch one slot and, on a hash match, one entry.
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
  const_iterator find(std::string_view clave) const { return find(clave, hash(clave)); }
  // The same with the key's hash_texto already known.
  const_iterator find(std::string_view clave, uint32_t h) const {
    const size_t i = buscar(clave, h);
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

  // Room for n entries without growing.
  void reserve(size_t n) {
    entradas_.reserve(n);
    if (2 * n > casillas_.size()) {
      size_t tam = 16;
      while (tam < 2 * n) tam *= 2;
      redistribuir(tam);
    }
  }

 private:
  static constexpr size_t kNinguno = static_cast<size_t>(-1);

  struct Casilla {
    uint32_t indice = 0;  // entry index + 1; 0 when empty
    uint32_t hash = 0;
  };

  static uint32_t hash(std::string_view clave) { return hash_texto(clave); }

  size_t buscar(std::string_view clave, uint32_t h) const {
    if (casillas_.empty()) return kNinguno;
    const size_t mascara = casillas_.size() - 1;
    for (size_t k = h & mascara;; k = (k + 1) & mascara) {
      const Casilla& c = casillas_[k];
      if (c.indice == 0) return kNinguno;
      if (c.hash == h && entradas_[c.indice - 1].first == clave) return c.indice - 1;
    }
  }

  void colocar(uint32_t indice, uint32_t h) {
    const size_t mascara = casillas_.size() - 1;
    size_t k = h & mascara;
    while (casillas_[k].indice != 0) k = (k + 1) & mascara;
    casillas_[k] = Casilla{indice, h};
  }

  void redistribuir(size_t tam) {
    std::vector<Casilla> viejas(tam);
    viejas.swap(casillas_);
    for (const Casilla& c : viejas) {
      if (c.indice != 0) colocar(c.indice, c.hash);
    }
  }

  iterator insertar(std::string_view clave, uint32_t h, V valor) {
    // At most half full.
    if (2 * (entradas_.size() + 1) > casillas_.size()) redistribuir(casillas_.empty() ? 16 : 2 * casillas_.size());
    entradas_.emplace_back(std::piecewise_construct, std::forward_as_tuple(clave), std::forward_as_tuple(std::move(valor)));
    colocar(static_cast<uint32_t>(entradas_.size()), h);
    return entradas_.end() - 1;
  }

  std::vector<value_type> entradas_;
  std::vector<Casilla> casillas_;
};

}  // namespace zovezodid
