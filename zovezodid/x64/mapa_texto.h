#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zovezodid/fallo.h"

namespace zovezodid {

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

  struct Casilla {
    uint32_t indice = 0;  // entry index + 1; 0 when empty
    uint32_t hash = 0;
  };

  static uint32_t hash(std::string_view clave) {
    return static_cast<uint32_t>(std::hash<std::string_view>{}(clave));
  }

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

  iterator insertar(std::string_view clave, uint32_t h, V valor) {
    // At most half full.
    if (2 * (entradas_.size() + 1) > casillas_.size()) {
      std::vector<Casilla> viejas(casillas_.empty() ? 16 : 2 * casillas_.size());
      viejas.swap(casillas_);
      for (const Casilla& c : viejas) {
        if (c.indice != 0) colocar(c.indice, c.hash);
      }
    }
    entradas_.emplace_back(std::string(clave), std::move(valor));
    colocar(static_cast<uint32_t>(entradas_.size()), h);
    return entradas_.end() - 1;
  }

  std::vector<value_type> entradas_;
  std::vector<Casilla> casillas_;
};

}  // namespace zovezodid
