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
// placeholder's part and the number of its label. Read as ParcheRel32
// records (index, iteration), with the labels' texts from the register the
// buffer gives (usar_registro), the records are built when first read.
class ListaParches {
 public:
  struct Referencia {
    uint32_t fin_campo;
    uint32_t indice_parte;
    Etiqueta etiqueta;
  };
  using const_iterator = std::vector<ParcheRel32>::const_iterator;

  size_t size() const { return referencias_.size(); }
  bool empty() const { return referencias_.empty(); }
  void reserve(size_t n) { referencias_.reserve(n); }
  const ParcheRel32& operator[](size_t i) const { return registros()[i]; }
  const ParcheRel32& at(size_t i) const { return registros().at(i); }
  const_iterator begin() const { return registros().begin(); }
  const_iterator end() const { return registros().end(); }

  void agregar(size_t indice_parte, int64_t fin_campo, Etiqueta etiqueta) {
    if (fin_campo > UINT32_MAX || indice_parte > UINT32_MAX) fatal();
    referencias_.push_back(
        Referencia{static_cast<uint32_t>(fin_campo), static_cast<uint32_t>(indice_parte), etiqueta});
  }

  const std::vector<Referencia, AsignadorBloques<Referencia>>& referencias() const { return referencias_; }
  void usar_registro(const RegistroEtiquetas* registro) { registro_ = registro; }

 private:
  const std::vector<ParcheRel32>& registros() const;

  std::vector<Referencia, AsignadorBloques<Referencia>> referencias_;
  const RegistroEtiquetas* registro_ = nullptr;
  mutable std::vector<ParcheRel32> registros_;
};

}  // namespace zovezodid
