#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zovezodid/x64/bytes_le.h"
#include "zovezodid/x64/fallar_backend.h"
#include "zovezodid/x64/mapa_texto.h"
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
// string of names. Read as ParcheRel32 records (index, iteration), the
// records are built when first read.
class ListaParches {
 public:
  struct Referencia {
    int64_t fin_campo;
    uint32_t indice_parte;
    uint32_t inicio;  // of the name in the string of names
    uint32_t largo;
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
    referencias_.push_back(Referencia{fin_campo, static_cast<uint32_t>(indice_parte),
                                      static_cast<uint32_t>(nombres_.size()), static_cast<uint32_t>(etiqueta.size())});
    nombres_.agregar(etiqueta);
  }
  const std::vector<Referencia>& referencias() const { return referencias_; }
  std::string_view etiqueta(const Referencia& r) const { return nombres_.bytes().substr(r.inicio, r.largo); }

 private:
  const std::vector<ParcheRel32>& registros() const;

  std::vector<Referencia> referencias_;
  TiraBytes nombres_;
  mutable std::vector<ParcheRel32> registros_;
};

// Machine code under construction. The plain form keeps one map per table,
// the hashed form 256 buckets per table chosen by cubeta_buffer.
struct BufferCodigo {
  PartesCodigo partes;
  std::vector<MapaEtiquetas> etiquetas;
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
  x64_emitir(buffer, bytes);
  buffer.parches.agregar(buffer.partes.size(), buffer.posicion + 4, etiqueta);
  x64_emitir(buffer, std::string_view("\0\0\0\0", 4));
}

// Interns a data record and returns its label "dato:" + k; equal bytes share
// one record.
std::string x64_dato(BufferCodigo& buffer, std::string_view bytes);

// Lays the data records after the code, fills every rel32 and returns the
// finished bytes, which it takes out of the buffer. The last use of the
// buffer.
std::string x64_ensamblar(BufferCodigo& buffer);

}  // namespace zovezodid
