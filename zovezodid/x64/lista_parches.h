#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zovezodid/fallo.h"
#include "zovezodid/x64/bloques_grandes.h"
#include "zovezodid/x64/partes_codigo.h"
#include "zovezodid/x64/registro_etiquetas.h"

namespace zovezodid {

struct ParcheRel32 {
  size_t indice_parte;  // index in partes of the 4-byte placeholder
  int64_t fin_campo;    // position just past the placeholder
  std::string etiqueta;
};

// The rel32 references in order of creation: the end of each field, its
// placeholder's part and the number of its label. Field ends and parts only
// grow, so the list keeps each reference as its step from the one before:
// one byte for the usual short step (a longer or backward one takes a
// record of nine bytes). While the code is built, the label's number waits
// in the placeholder itself (marca()); the first look at the code bytes
// (PartesCodigo::bytes) moves the numbers into the list and leaves every
// placeholder at zero from then on. Read as ParcheRel32 records (index,
// iteration), with the labels' texts from the register the buffer gives
// (usar_registro), the records are built when first read. Assembly, the
// buffer's last use, fills the placeholders over the numbers: records not
// read before it can no longer be read (that ends the run).
class ListaParches {
 public:
  struct Referencia {
    int64_t fin_campo;
    size_t indice_parte;
    Etiqueta etiqueta;
  };
  using const_iterator = std::vector<ParcheRel32>::const_iterator;

  size_t size() const { return cuenta_; }
  bool empty() const { return cuenta_ == 0; }
  void reserve(size_t n) { pasos_.reserve(n); }
  const ParcheRel32& operator[](size_t i) const { return registros()[i]; }
  const ParcheRel32& at(size_t i) const { return registros().at(i); }
  const_iterator begin() const { return registros().begin(); }
  const_iterator end() const { return registros().end(); }

  // What the placeholder of a new reference to the label holds until
  // assembly: the label's number, or zero once the code was looked at.
  uint32_t marca(Etiqueta etiqueta) const { return en_campos_ ? etiqueta.id : 0; }

  // Records a reference whose placeholder, holding marca(etiqueta), ends at
  // fin_campo in the code.
  void agregar(size_t indice_parte, int64_t fin_campo, Etiqueta etiqueta) {
    const auto fin = static_cast<uint64_t>(fin_campo);
    const uint64_t paso_fin = fin - fin_ - 4, paso_parte = indice_parte - parte_ - 2;
    const uint64_t paso = paso_fin | paso_parte << 6;
    if (paso_fin < 64 && paso_parte < 4 && paso != kSalto && (fin | indice_parte) <= UINT32_MAX) {
      pasos_.push_back(static_cast<uint8_t>(paso));
    } else {
      saltar(fin_campo, indice_parte);
    }
    fin_ = fin;
    parte_ = indice_parte;
    ++cuenta_;
    if (!en_campos_) etiquetas_.push_back(etiqueta.id);
  }

  // The step byte of a reference agregar would keep as one byte in the
  // room already made, with its label in the placeholder; -1 otherwise.
  int paso_corto(size_t indice_parte, int64_t fin_campo) const {
    const auto fin = static_cast<uint64_t>(fin_campo);
    const uint64_t paso_fin = fin - fin_ - 4, paso_parte = indice_parte - parte_ - 2;
    const uint64_t paso = paso_fin | paso_parte << 6;
    if (paso_fin < 64 && paso_parte < 4 && paso != kSalto && (fin | indice_parte) <= UINT32_MAX && en_campos_ &&
        pasos_.size() != pasos_.capacity())
      return static_cast<int>(paso);
    return -1;
  }
  // agregar for a reference whose paso_corto is paso.
  void agregar_corto(uint8_t paso, size_t indice_parte, int64_t fin_campo) {
    pasos_.push_back(paso);
    fin_ = static_cast<uint64_t>(fin_campo);
    parte_ = indice_parte;
    ++cuenta_;
  }

  // Calls f(Referencia) for each reference in order of creation.
  template <class F>
  void recorrer(F&& f) const {
    uint32_t fin = 0, parte = 0;
    size_t k = 0;
    // Read once: f writes code bytes, which could alias any member.
    const uint8_t* pasos = pasos_.data();
    const size_t n = pasos_.size();
    const bool en_campos = en_campos_;
    const PartesCodigo* partes = partes_;
    for (size_t i = 0; i < n; ++i, ++k) {
      const uint8_t p = pasos[i];
      if (p == kSalto) {
        fin = leer32(i + 1);
        parte = leer32(i + 5);
        i += 8;
      } else {
        fin += 4 + (p & 63u);
        parte += 2 + (p >> 6);
      }
      const uint32_t id = en_campos ? partes->leer_u32(fin - 4) : etiquetas_[k];
      f(Referencia{fin, parte, Etiqueta{id}});
    }
  }

  // Moves the labels' numbers out of the placeholders, which become zero.
  void sacar_de_campos() const;
  // The placeholders were filled: the numbers still in them are gone.
  void cerrar() { cerrada_ = en_campos_; }

  void usar_registro(const RegistroEtiquetas* registro) { registro_ = registro; }
  void usar_partes(const PartesCodigo* partes) { partes_ = partes; }

 private:
  // A step byte that none of one byte has: the end and the part follow,
  // four bytes each.
  static constexpr uint8_t kSalto = 0xFF;

  [[gnu::noinline]] void saltar(int64_t fin_campo, size_t indice_parte) {
    if (fin_campo < 4 || fin_campo > UINT32_MAX || indice_parte > UINT32_MAX) fatal();
    pasos_.push_back(kSalto);
    for (const auto v : {static_cast<uint32_t>(fin_campo), static_cast<uint32_t>(indice_parte)})
      for (int b = 0; b < 4; ++b) pasos_.push_back(static_cast<uint8_t>(v >> (8 * b)));
  }
  uint32_t leer32(size_t i) const {
    return uint32_t{pasos_[i]} | uint32_t{pasos_[i + 1]} << 8 | uint32_t{pasos_[i + 2]} << 16 |
           uint32_t{pasos_[i + 3]} << 24;
  }

  const std::vector<ParcheRel32>& registros() const;

  std::vector<uint8_t, AsignadorBloques<uint8_t>> pasos_;
  size_t cuenta_ = 0;
  uint64_t fin_ = 0, parte_ = 0;  // of the last reference
  // Whether the labels' numbers are in the placeholders; otherwise in
  // etiquetas_, by reference.
  mutable bool en_campos_ = true;
  mutable std::vector<uint32_t> etiquetas_;
  bool cerrada_ = false;
  const RegistroEtiquetas* registro_ = nullptr;
  const PartesCodigo* partes_ = nullptr;
  mutable std::vector<ParcheRel32> registros_;
};

}  // namespace zovezodid
