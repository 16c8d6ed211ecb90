#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "zovezodid/x64/bloques_grandes.h"
#include "zovezodid/x64/mapa_texto.h"
#include "zovezodid/x64/tira_bytes.h"

namespace zovezodid {

// Names with an integer value each, numbered in order of entry, with nothing
// allocated per name: the names one after another in one string; the
// instruction labels "ip:" k (k in decimal without leading zeros, below
// kMaximoIp) found by k in a table, every other name by an open-addressing
// index over its hash (a control byte and a number per slot).
class RegistroEtiquetas {
 public:
  static constexpr uint32_t kNinguno = UINT32_MAX;
  static constexpr uint32_t kMaximoIp = uint32_t{1} << 18;

  size_t size() const { return entradas_.size(); }
  // Room for n names, of which about `indexados` not instruction labels.
  void reserve(size_t n, size_t indexados) {
    entradas_.reserve(n);
    nombres_.reserve(16 * n);
    const size_t tam = tamano_para(indexados);
    if (tam > controles_.size()) redistribuir(tam);
  }

  std::string_view nombre(uint32_t i) const {
    return std::string_view(nombres_.bytes().data() + entradas_[i].inicio, entradas_[i].largo);
  }
  int64_t& valor(uint32_t i) { return entradas_[i].valor; }
  const int64_t& valor(uint32_t i) const { return entradas_[i].valor; }

  // The number of the name, or kNinguno.
  uint32_t buscar(std::string_view nombre) const {
    uint32_t k;
    if (numero_ip(nombre, k)) return k < por_ip_.size() && por_ip_[k] != 0 ? por_ip_[k] - 1 : kNinguno;
    if (controles_.empty()) return kNinguno;
    const uint32_t h = hash_texto(nombre);
    const size_t i = casilla(nombre, h);
    return controles_[i] == 0 ? kNinguno : numeros_[i];
  }

  // Enters the name with the value unless it is there; its number and
  // whether it was entered now.
  std::pair<uint32_t, bool> insertar(std::string_view nombre, int64_t valor) {
    uint32_t k;
    if (numero_ip(nombre, k)) {
      if (k >= por_ip_.size()) por_ip_.resize(std::max<size_t>(k + 1, 2 * por_ip_.size()), 0);
      if (por_ip_[k] != 0) return {por_ip_[k] - 1, false};
      const uint32_t i = anotar(nombre, valor);
      por_ip_[k] = i + 1;
      return {i, true};
    }
    if (5 * (indexados_ + 1) > 4 * controles_.size()) redistribuir(tamano_para(indexados_ + 1));
    const uint32_t h = hash_texto(nombre);
    const size_t c = casilla(nombre, h);
    if (controles_[c] != 0) return {numeros_[c], false};
    const uint32_t i = anotar(nombre, valor);
    controles_[c] = control(h);
    numeros_[c] = i;
    ++indexados_;
    return {i, true};
  }

 private:
  struct Entrada {
    int64_t valor;
    uint32_t inicio;  // of the name in nombres_
    uint32_t largo;
  };

  // k when the name is "ip:" k, k written without leading zeros and below
  // kMaximoIp.
  static bool numero_ip(std::string_view nombre, uint32_t& k) {
    const size_t n = nombre.size();
    if (n < 4 || n > 9 || nombre[0] != 'i' || nombre[1] != 'p' || nombre[2] != ':') return false;
    if (nombre[3] == '0' && n > 4) return false;
    uint32_t v = 0;
    for (size_t j = 3; j < n; ++j) {
      const auto d = static_cast<uint32_t>(static_cast<unsigned char>(nombre[j]) - '0');
      if (d > 9) return false;
      v = v * 10 + d;
    }
    if (v >= kMaximoIp) return false;
    k = v;
    return true;
  }

  // Slots for n names, at most four fifths full.
  static size_t tamano_para(size_t n) {
    size_t tam = 1024;
    while (5 * n > 4 * tam) tam *= 2;
    return tam;
  }

  // 0 when the slot is empty, else 0x80 and the top seven bits of the hash.
  static uint8_t control(uint32_t h) { return static_cast<uint8_t>(0x80 | (h >> 25)); }

  // The slot of the name, or the empty slot where it would go.
  size_t casilla(std::string_view nombre, uint32_t h) const {
    const size_t mascara = controles_.size() - 1;
    const uint8_t c = control(h);
    for (size_t k = h & mascara;; k = (k + 1) & mascara) {
      const uint8_t x = controles_[k];
      if (x == 0 || (x == c && textos_iguales(this->nombre(numeros_[k]), nombre))) return k;
    }
  }

  uint32_t anotar(std::string_view nombre, int64_t valor) {
    const auto i = static_cast<uint32_t>(entradas_.size());
    entradas_.push_back(Entrada{valor, static_cast<uint32_t>(nombres_.size()), static_cast<uint32_t>(nombre.size())});
    nombres_.agregar(nombre);
    return i;
  }

  void redistribuir(size_t tam) {
    controles_.clear();
    controles_.resize(tam);
    std::memset(controles_.data(), 0, tam);
    numeros_.clear();
    numeros_.resize(tam);
    const size_t mascara = tam - 1;
    for (size_t i = 0; i < entradas_.size(); ++i) {
      uint32_t k;
      if (numero_ip(nombre(static_cast<uint32_t>(i)), k)) continue;
      const uint32_t h = hash_texto(nombre(static_cast<uint32_t>(i)));
      size_t c = h & mascara;
      while (controles_[c] != 0) c = (c + 1) & mascara;
      controles_[c] = control(h);
      numeros_[c] = static_cast<uint32_t>(i);
    }
  }

  std::vector<Entrada, AsignadorBloques<Entrada>> entradas_;
  TiraBytesGrande nombres_;
  std::vector<uint32_t> por_ip_;  // number + 1 of "ip:" k at k, 0 when absent
  std::vector<uint8_t, AsignadorBloques<uint8_t>> controles_;
  std::vector<uint32_t, AsignadorBloques<uint32_t>> numeros_;
  size_t indexados_ = 0;  // names in the hash index
};

}  // namespace zovezodid
