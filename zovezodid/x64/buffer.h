#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zovezodid/x64/bytes_le.h"
#include "zovezodid/x64/fallar_backend.h"
#include "zovezodid/x64/mapa_texto.h"
#include "zovezodid/x64/registro_etiquetas.h"
#include "zovezodid/x64/tira_bytes.h"

namespace zovezodid {

// Label name -> position (counted from the first code byte).
using MapaEtiquetas = MapaTexto<int64_t>;
// Data bytes -> data label.
using MapaDatos = MapaTexto<std::string>;

struct ParcheRel32 {
  size_t indice_parte;  // index in partes of the 4-byte placeholder
  int64_t fin_campo;    // position just past the placeholder
  std::string etiqueta;
};

struct DatoCodigo {
  std::string etiqueta;  // "dato:" + index in lista_datos
  std::string bytes;
};

// The code appended so far, kept as one byte string. Every append counts as
// one part, so a rel32 placeholder keeps its own part number, and is filled
// in place without moving any other byte.
class PartesCodigo {
 public:
  // Number of parts appended.
  size_t size() const { return partes_; }
  bool empty() const { return partes_ == 0; }
  // The concatenation of the parts.
  std::string_view bytes() const { return codigo_.bytes(); }
  void reserve(size_t bytes) { codigo_.reserve(bytes); }

  void agregar(std::string_view bytes) {
    codigo_.agregar(bytes);
    ++partes_;
  }
  // The bytes and a 4-byte zero placeholder, as two parts.
  void agregar_con_campo(std::string_view bytes) {
    char* d = codigo_.espacio(bytes.size() + 4);
    TiraBytes::copiar(d, bytes.data(), bytes.size());
    std::memset(d + bytes.size(), 0, 4);
    codigo_.avanzar(bytes.size() + 4);
    partes_ += 2;
  }
  // Writes bytes_le32(valor) over the 4 bytes at the position.
  void escribir_le32(int64_t posicion, int64_t valor) { zovezodid::escribir_le32(codigo_.datos() + posicion, valor); }
  // Hands over the code, leaving no bytes behind.
  std::string tomar() { return codigo_.tomar(); }

 private:
  TiraBytes codigo_;
  size_t partes_ = 0;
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

// The label table: one map (plain form) or 256 (hashed form), seen as a
// list of maps. Labels and symbols that the buffer's own operations write
// are kept at first in a register (registro_etiquetas.h), with nothing
// allocated per name; the first look at the maps (any access through this
// list or tabla_buffer) fills them from the register, in the same order and
// with the same values, and from then on every operation works on the maps.
class EtiquetasBuffer {
 public:
  using iterator = std::vector<MapaEtiquetas>::iterator;
  using const_iterator = std::vector<MapaEtiquetas>::const_iterator;

  EtiquetasBuffer() = default;
  // n maps; hashed: the register fills them through cubeta_buffer.
  EtiquetasBuffer(size_t n, bool disperso) : mapas_(n), disperso_(disperso) {}

  size_t size() const { return mapas_.size(); }
  bool empty() const { return mapas_.empty(); }
  MapaEtiquetas& operator[](size_t i) { return mapas()[i]; }
  const MapaEtiquetas& operator[](size_t i) const { return mapas()[i]; }
  MapaEtiquetas& front() { return mapas().front(); }
  const MapaEtiquetas& front() const { return mapas().front(); }
  MapaEtiquetas* data() { return mapas().data(); }
  const MapaEtiquetas* data() const { return mapas().data(); }
  iterator begin() { return mapas().begin(); }
  iterator end() { return mapas().end(); }
  const_iterator begin() const { return mapas().begin(); }
  const_iterator end() const { return mapas().end(); }

  // Whether the labels are still in the register, for a buffer of the form
  // `disperso`; otherwise the register is first moved into the maps.
  bool en_registro(bool disperso) {
    if (en_registro_ && disperso != disperso_) mapas();
    return en_registro_;
  }
  RegistroEtiquetas& registro() { return registro_; }
  const RegistroEtiquetas& registro() const { return registro_; }
  // Room in the register for n labels, of which about `locales` not
  // instruction labels.
  void reservar_registro(size_t n, size_t locales) { registro_.reserve(n, locales); }

 private:
  std::vector<MapaEtiquetas>& mapas() const;

  mutable std::vector<MapaEtiquetas> mapas_;
  mutable RegistroEtiquetas registro_;
  mutable bool en_registro_ = true;
  bool disperso_ = false;
};

// Machine code under construction. The plain form keeps one map per table,
// the hashed form 256 buckets per table chosen by cubeta_buffer.
struct BufferCodigo {
  PartesCodigo partes;
  EtiquetasBuffer etiquetas;
  ListaParches parches;
  int64_t posicion = 0;
  std::vector<DatoCodigo> lista_datos;
  std::vector<MapaDatos> indice_datos;
  bool disperso = false;
};

BufferCodigo nuevo_buffer_codigo_disperso();
BufferCodigo nuevo_buffer_codigo();

// Bucket (0 to 255) of a key in the hashed form: the length and at most the
// last 16 bytes count.
int cubeta_buffer(std::string_view clave);

// Table selectors of tabla_buffer.
struct TablaEtiquetas {};
struct TablaIndiceDatos {};
inline constexpr TablaEtiquetas tabla_etiquetas{};
inline constexpr TablaIndiceDatos tabla_indice_datos{};

// The map of the table that holds the key: the table itself in the plain
// form, the key's bucket in the hashed form.
MapaEtiquetas& tabla_buffer(BufferCodigo& buffer, TablaEtiquetas, std::string_view clave);
MapaDatos& tabla_buffer(BufferCodigo& buffer, TablaIndiceDatos, std::string_view clave);

// Binds a fixed symbol (import slot, arena address): no duplicate check, the
// last value written wins.
void plantar_simbolo(BufferCodigo& buffer, std::string_view nombre, int64_t valor);

// Appends the bytes as one part.
inline void x64_emitir(BufferCodigo& buffer, std::string_view bytes) {
  buffer.partes.agregar(bytes);
  buffer.posicion += static_cast<int64_t>(bytes.size());
}

// Defines the label at the current position; a name already in the table
// fails with "etiqueta duplicada: " + name.
void x64_etiqueta(BufferCodigo& buffer, std::string_view nombre);

// Appends the bytes (the instruction up to its rel32 field) as one part and a
// 4-byte placeholder as another, patched at assembly with the label's position
// minus the end of the field.
inline void x64_rel32(BufferCodigo& buffer, std::string_view bytes, std::string_view etiqueta) {
  buffer.partes.agregar_con_campo(bytes);
  buffer.posicion += static_cast<int64_t>(bytes.size()) + 4;
  buffer.parches.agregar(buffer.partes.size() - 1, buffer.posicion, etiqueta);
}

// Interns a data record and returns its label "dato:" + k; equal bytes share
// one record.
std::string x64_dato(BufferCodigo& buffer, std::string_view bytes);

// Lays the data records after the code, fills every rel32 and returns the
// finished bytes, which it takes out of the buffer. The last use of the
// buffer.
std::string x64_ensamblar(BufferCodigo& buffer);

}  // namespace zovezodid
