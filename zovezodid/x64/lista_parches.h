#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "zovezodid/fallo.h"
#include "zovezodid/x64/bloques_grandes.h"
#include "zovezodid/x64/partes_codigo.h"
#include "zovezodid/x64/registro_etiquetas.h"

namespace zovezodid {

// The rel32 references in order of creation: the end of each field and its
// placeholder's part. Field ends and parts only grow, so the list keeps each
// reference as its step from the one before: one byte for the usual short
// step (a longer or backward one takes a record of nine bytes). The number
// of a reference's label is not kept here: until assembly fills the
// placeholder, the number is what the placeholder holds, and the walk reads
// it from the code it is given.
class ListaParches {
 public:
  struct Referencia {
    int64_t fin_campo;
    size_t indice_parte;
    Etiqueta etiqueta;
  };

  size_t size() const { return cuenta_; }
  bool empty() const { return cuenta_ == 0; }
  void reserve(size_t n) { pasos_.reserve(n); }

  // Records a reference whose placeholder ends at fin_campo in the code.
  void agregar(size_t indice_parte, int64_t fin_campo) {
    const int paso = paso_de(indice_parte, fin_campo);
    if (paso >= 0) {
      pasos_.push_back(static_cast<uint8_t>(paso));
    } else {
      saltar(fin_campo, indice_parte);
    }
    fin_ = static_cast<uint64_t>(fin_campo);
    parte_ = indice_parte;
    ++cuenta_;
  }

  // The step byte of a reference agregar would keep as one byte in the
  // room already made; -1 otherwise.
  int paso_corto(size_t indice_parte, int64_t fin_campo) const {
    return pasos_.size() != pasos_.capacity() ? paso_de(indice_parte, fin_campo) : -1;
  }
  // agregar for a reference whose paso_corto is paso.
  void agregar_corto(uint8_t paso, size_t indice_parte, int64_t fin_campo) {
    pasos_.push_back(paso);
    fin_ = static_cast<uint64_t>(fin_campo);
    parte_ = indice_parte;
    ++cuenta_;
  }

  // Calls f(Referencia) for each reference in order of creation, with the
  // label its placeholder in `codigo` holds.
  template <class F>
  void recorrer(const PartesCodigo& codigo, F&& f) const {
    uint32_t fin = 0, parte = 0;
    // Read once: f writes code bytes, which could alias any member.
    const uint8_t* pasos = pasos_.data();
    const size_t n = pasos_.size();
    for (size_t i = 0; i < n; ++i) {
      const uint8_t p = pasos[i];
      if (p == kSalto) {
        fin = leer32(pasos + i + 1);
        parte = leer32(pasos + i + 5);
        i += 8;
      } else {
        fin += 4 + (p & 63u);
        parte += 2 + (p >> 6);
      }
      f(Referencia{fin, parte, Etiqueta{codigo.leer_u32(fin - 4)}});
    }
  }

 private:
  // A step byte that none of one byte has: the end and the part follow,
  // four bytes each.
  static constexpr uint8_t kSalto = 0xFF;

  // The one-byte step from the reference before, or -1: a field end 4 to 67
  // bytes and a part 2 to 5 parts further on, both within 32 bits.
  int paso_de(size_t indice_parte, int64_t fin_campo) const {
    const auto fin = static_cast<uint64_t>(fin_campo);
    const uint64_t paso_fin = fin - fin_ - 4, paso_parte = indice_parte - parte_ - 2;
    const uint64_t paso = paso_fin | paso_parte << 6;
    if (paso_fin < 64 && paso_parte < 4 && paso != kSalto && (fin | indice_parte) <= UINT32_MAX)
      return static_cast<int>(paso);
    return -1;
  }

  [[gnu::noinline]] void saltar(int64_t fin_campo, size_t indice_parte) {
    if (fin_campo < 4 || fin_campo > UINT32_MAX || indice_parte > UINT32_MAX) fatal();
    pasos_.push_back(kSalto);
    for (const auto v : {static_cast<uint32_t>(fin_campo), static_cast<uint32_t>(indice_parte)})
      for (int b = 0; b < 4; ++b) pasos_.push_back(static_cast<uint8_t>(v >> (8 * b)));
  }
  static uint32_t leer32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
  }

  std::vector<uint8_t, AsignadorBloques<uint8_t>> pasos_;
  size_t cuenta_ = 0;
  uint64_t fin_ = 0, parte_ = 0;  // of the last reference
};

}  // namespace zovezodid
