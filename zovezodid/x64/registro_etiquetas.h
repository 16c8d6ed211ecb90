#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "zovezodid/x64/bloques_grandes.h"
#include "zovezodid/x64/mapa_texto.h"
#include "zovezodid/x64/tira_bytes.h"

namespace zovezodid {

// Names with an integer value each, numbered in order of entry: the names
// one after another in one string, an open-addressing index over their
// hashes (a control byte and a number per slot). Nothing is allocated per
// name.
class RegistroEtiquetas {
 public:
  static constexpr uint32_t kNinguno = UINT32_MAX;

  size_t size() const { return entradas_.size(); }
  void reserve(size_t n) {
    entradas_.reserve(n);
    nombres_.reserve(16 * n);
    const size_t tam = tamano_para(n);
    if (tam > controles_.size()) redistribuir(tam);
  }

  std::string_view nombre(uint32_t i) const { return nombres_.bytes().substr(entradas_[i].inicio, entradas_[i].largo); }
  int64_t& valor(uint32_t i) { return entradas_[i].valor; }
  const int64_t& valor(uint32_t i) const { return entradas_[i].valor; }

  // The number of the name (h its hash_texto), or kNinguno.
  uint32_t buscar(std::string_view nombre, uint32_t h) const {
    if (controles_.empty()) return kNinguno;
    const size_t mascara = controles_.size() - 1;
    const uint8_t c = control(h);
    for (size_t k = h & mascara;; k = (k + 1) & mascara) {
      const uint8_t x = controles_[k];
      if (x == 0) return kNinguno;
      if (x == c && textos_iguales(nombre_de(entradas_[numeros_[k]]), nombre)) return numeros_[k];
    }
  }

  // Enters a name that is not there yet; returns its number.
  uint32_t agregar(std::string_view nombre, uint32_t h, int64_t valor) {
    if (5 * (entradas_.size() + 1) > 4 * controles_.size()) redistribuir(tamano_para(entradas_.size() + 1));
    const auto i = static_cast<uint32_t>(entradas_.size());
    entradas_.push_back(Entrada{valor, static_cast<uint32_t>(nombres_.size()), static_cast<uint32_t>(nombre.size()), h});
    nombres_.agregar(nombre);
    colocar(i, h);
    return i;
  }

 private:
  struct Entrada {
    int64_t valor;
    uint32_t inicio;  // of the name in nombres_
    uint32_t largo;
    uint32_t hash;
  };

  // Slots for n names, at most four fifths full.
  static size_t tamano_para(size_t n) {
    size_t tam = 1024;
    while (5 * n > 4 * tam) tam *= 2;
    return tam;
  }

  // 0 when the slot is empty, else 0x80 and the top seven bits of the hash.
  static uint8_t control(uint32_t h) { return static_cast<uint8_t>(0x80 | (h >> 25)); }

  std::string_view nombre_de(const Entrada& e) const { return nombres_.bytes().substr(e.inicio, e.largo); }

  void colocar(uint32_t i, uint32_t h) {
    const size_t mascara = controles_.size() - 1;
    size_t k = h & mascara;
    while (controles_[k] != 0) k = (k + 1) & mascara;
    controles_[k] = control(h);
    numeros_[k] = i;
  }

  void redistribuir(size_t tam) {
    controles_.clear();
    controles_.resize(tam);
    std::memset(controles_.data(), 0, tam);
    numeros_.clear();
    numeros_.resize(tam);
    for (size_t i = 0; i < entradas_.size(); ++i) colocar(static_cast<uint32_t>(i), entradas_[i].hash);
  }

  std::vector<Entrada, AsignadorBloques<Entrada>> entradas_;
  TiraBytesGrande nombres_;
  std::vector<uint8_t, AsignadorBloques<uint8_t>> controles_;
  std::vector<uint32_t, AsignadorBloques<uint32_t>> numeros_;
};

}  // namespace zovezodid
