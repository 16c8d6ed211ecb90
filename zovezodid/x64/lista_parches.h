#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zovezodid/x64/bloques_grandes.h"
#include "zovezodid/x64/mapa_texto.h"
#include "zovezodid/x64/tira_bytes.h"

namespace zovezodid {

struct ParcheRel32 {
  size_t indice_parte;  // index in partes of the 4-byte placeholder
  int64_t fin_campo;    // position just past the placeholder
  std::string etiqueta;
};

// The rel32 references in order of creation. Each keeps the end of its
// field, its placeholder's part and where its label's name lies in one
// string of names. A label that x64_etiqueta enters in the register shortly
// after a reference to it (the local labels of a template) leaves in the
// reference its number there, so that assembly need not look the name up.
// Read as ParcheRel32 records (index, iteration), the records are built when
// first read.
class ListaParches {
 public:
  static constexpr uint32_t kSinPista = UINT32_MAX;
  static constexpr uint64_t kLibre = UINT64_MAX;

  struct Referencia {
    int64_t fin_campo;
    uint32_t indice_parte;
    uint32_t inicio;  // of the name in the string of names
    uint32_t largo;
    uint32_t pista;   // number of the label in the register, or kSinPista
  };
  using const_iterator = std::vector<ParcheRel32>::const_iterator;

  size_t size() const { return referencias_.size(); }
  bool empty() const { return referencias_.empty(); }
  void reserve(size_t n) {
    referencias_.reserve(n);
    nombres_.reserve(8 * n);
  }
  const ParcheRel32& operator[](size_t i) const { return registros()[i]; }
  const ParcheRel32& at(size_t i) const { return registros().at(i); }
  const_iterator begin() const { return registros().begin(); }
  const_iterator end() const { return registros().end(); }

  void agregar(size_t indice_parte, int64_t fin_campo, std::string_view etiqueta) {
    const uint64_t h = huella(etiqueta);
    Pendiente& p = pendiente_para(h);
    // The name of the last reference to the same label is written once.
    uint32_t inicio;
    if (p.huella == h && textos_iguales(this->etiqueta(referencias_[p.referencia]), etiqueta)) {
      inicio = referencias_[p.referencia].inicio;
    } else {
      inicio = static_cast<uint32_t>(nombres_.size());
      nombres_.agregar(etiqueta);
    }
    p = Pendiente{h, static_cast<uint32_t>(referencias_.size())};
    referencias_.push_back(
        Referencia{fin_campo, static_cast<uint32_t>(indice_parte), inicio, static_cast<uint32_t>(etiqueta.size()), kSinPista});
  }
  // The label `nombre` was entered as number `numero` of the register: the
  // recent references to it keep the number.
  void ligar(std::string_view nombre, uint32_t numero);

  const std::vector<Referencia, AsignadorBloques<Referencia>>& referencias() const { return referencias_; }
  std::string_view etiqueta(const Referencia& r) const { return std::string_view(nombres_.bytes().data() + r.inicio, r.largo); }

  // The length and a few bytes of a name, where local labels differ (their
  // last ones); never kLibre.
  static uint64_t huella(std::string_view nombre) {
    const size_t n = nombre.size();
    uint64_t h = 0;
    if (n >= 8) {
      h = detalle_mapa::leer64(nombre.data() + n - 8);
    } else if (n >= 4) {
      h = detalle_mapa::leer32(nombre.data()) << 32 | detalle_mapa::leer32(nombre.data() + n - 4);
    } else {
      for (char c : nombre) h = h << 8 | static_cast<unsigned char>(c);
    }
    h ^= n * 0x9E3779B97F4A7C15ull;
    return h == kLibre ? h - 1 : h;
  }

 private:
  static constexpr size_t kConjuntos = 64;

  // A reference not yet bound, by the huella of its name.
  struct Pendiente {
    uint64_t huella = kLibre;
    uint32_t referencia = 0;
  };

  static size_t conjunto(uint64_t h) { return static_cast<size_t>((h * 0x9E3779B97F4A7C15ull) >> 58); }

  // Two ways per set: a reference takes the way of the same huella, else a
  // free one, else the older one's.
  Pendiente& pendiente_para(uint64_t h) {
    Pendiente* c = pendientes_[conjunto(h)];
    return c[0].huella == h || c[0].huella == kLibre   ? c[0]
           : c[1].huella == h || c[1].huella == kLibre ? c[1]
           : c[0].referencia < c[1].referencia         ? c[0]
                                                       : c[1];
  }

  const std::vector<ParcheRel32>& registros() const;

  std::vector<Referencia, AsignadorBloques<Referencia>> referencias_;
  TiraBytesGrande nombres_;
  Pendiente pendientes_[kConjuntos][2];
  mutable std::vector<ParcheRel32> registros_;
};

}  // namespace zovezodid
