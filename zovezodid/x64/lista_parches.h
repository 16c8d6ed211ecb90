#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zovezodid/fallo.h"
#include "zovezodid/x64/bloques_grandes.h"
#include "zovezodid/x64/registro_etiquetas.h"

namespace zovezodid {

struct ParcheRel32 {
  size_t indice_parte;  // index in partes of the 4-byte placeholder
  int64_t fin_campo;    // position just past the placeholder
  std::string etiqueta;
};

// The rel32 references in order of creation: the end of each field, its
// placeholder's part and the number of its label. Fields and parts only
// grow, so each reference keeps them as differences from the one before in
// 16 bits (a larger step, or a backward one, goes in a record of its own):
// 8 bytes a reference. Read as ParcheRel32 records (index, iteration), with
// the labels' texts from the register the buffer gives (usar_registro), the
// records are built when first read.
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
  void reserve(size_t n) { paquetes_.reserve(n); }
  const ParcheRel32& operator[](size_t i) const { return registros()[i]; }
  const ParcheRel32& at(size_t i) const { return registros().at(i); }
  const_iterator begin() const { return registros().begin(); }
  const_iterator end() const { return registros().end(); }

  void agregar(size_t indice_parte, int64_t fin_campo, Etiqueta etiqueta) {
    if (fin_campo < 0 || fin_campo > UINT32_MAX || indice_parte > UINT32_MAX || etiqueta.id == kSalto) fatal();
    const auto fin = static_cast<uint32_t>(fin_campo);
    const auto parte = static_cast<uint32_t>(indice_parte);
    if (fin < fin_ || parte < parte_ || fin - fin_ > UINT16_MAX || parte - parte_ > UINT16_MAX) {
      paquetes_.push_back(Paquete{kSalto, 0, 0});
      paquetes_.push_back(Paquete{fin, static_cast<uint16_t>(parte & 0xFFFF), static_cast<uint16_t>(parte >> 16)});
      fin_ = fin;
      parte_ = parte;
    }
    paquetes_.push_back(Paquete{etiqueta.id, static_cast<uint16_t>(fin - fin_), static_cast<uint16_t>(parte - parte_)});
    fin_ = fin;
    parte_ = parte;
    ++cuenta_;
  }

  // Calls f(Referencia) for each reference in order of creation.
  template <class F>
  void recorrer(F&& f) const {
    uint32_t fin = 0, parte = 0;
    for (size_t i = 0; i < paquetes_.size(); ++i) {
      const Paquete& p = paquetes_[i];
      if (p.etiqueta == kSalto) {
        const Paquete& q = paquetes_[++i];
        fin = q.etiqueta;
        parte = uint32_t{q.paso_parte} << 16 | q.paso_fin;
        continue;
      }
      fin += p.paso_fin;
      parte += p.paso_parte;
      f(Referencia{fin, parte, Etiqueta{p.etiqueta}});
    }
  }

  void usar_registro(const RegistroEtiquetas* registro) { registro_ = registro; }

 private:
  // A label number that none has: the next two records are a jump.
  static constexpr uint32_t kSalto = UINT32_MAX;

  struct Paquete {
    uint32_t etiqueta;  // a label number, or kSalto; in a jump's second record, the end of the field
    uint16_t paso_fin;  // in a jump's second record, the part's low 16 bits
    uint16_t paso_parte;
  };

  const std::vector<ParcheRel32>& registros() const;

  std::vector<Paquete, AsignadorBloques<Paquete>> paquetes_;
  size_t cuenta_ = 0;
  uint32_t fin_ = 0, parte_ = 0;  // of the last reference
  const RegistroEtiquetas* registro_ = nullptr;
  mutable std::vector<ParcheRel32> registros_;
};

}  // namespace zovezodid
