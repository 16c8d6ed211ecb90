#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "zovezodid/x64/mapa_texto.h"
#include "zovezodid/x64/registro_etiquetas.h"

namespace zovezodid {

// Label name -> position (counted from the first code byte).
using MapaEtiquetas = MapaTexto<int64_t>;

// The label table: one map (plain form) or 256 (hashed form), seen as a
// list of maps. Labels and symbols that the buffer's own operations write
// are kept at first by number in a register (registro_etiquetas.h). The
// maps are handed out writable (a fixed symbol may be planted by writing
// one), so they exist only from the first access to them, which fills them
// from the register, in the same order and with the same values; from then
// on every operation works on the maps. The register keeps naming the
// labels (their numbers and texts) either way.
class EtiquetasBuffer {
 public:
  using iterator = std::vector<MapaEtiquetas>::iterator;

  EtiquetasBuffer() = default;
  // n maps; hashed: the register fills them through cubeta_buffer.
  EtiquetasBuffer(size_t n, bool disperso) : mapas_(n), disperso_(disperso) {}

  size_t size() const { return mapas_.size(); }
  bool empty() const { return mapas_.empty(); }
  MapaEtiquetas& operator[](size_t i) { return mapas()[i]; }
  MapaEtiquetas& front() { return mapas().front(); }
  MapaEtiquetas* data() { return mapas().data(); }
  iterator begin() { return mapas().begin(); }
  iterator end() { return mapas().end(); }

  // Whether the labels are still in the register, for a buffer of the form
  // `disperso`; otherwise the register is first moved into the maps.
  bool en_registro(bool disperso) {
    if (en_registro_ && disperso != disperso_) mapas();
    return en_registro_;
  }
  // Whether the labels are in the register, with nothing to move first.
  bool solo_registro(bool disperso) const { return en_registro_ && disperso == disperso_; }
  RegistroEtiquetas& registro() { return registro_; }
  const RegistroEtiquetas& registro() const { return registro_; }
  // Room in the register for n instruction labels and about `otras` others.
  void reservar_registro(size_t n, size_t otras) { registro_.reserve(n, otras); }

 private:
  std::vector<MapaEtiquetas>& mapas();

  std::vector<MapaEtiquetas> mapas_;
  RegistroEtiquetas registro_;
  bool en_registro_ = true;
  bool disperso_ = false;
};

}  // namespace zovezodid
