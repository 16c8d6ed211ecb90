#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zovezodid/x64/bytes_le.h"
#include "zovezodid/x64/etiquetas_buffer.h"
#include "zovezodid/x64/fallar_backend.h"
#include "zovezodid/x64/lista_parches.h"
#include "zovezodid/x64/mapa_texto.h"
#include "zovezodid/x64/partes_codigo.h"

namespace zovezodid {

// Data bytes -> data label.
using MapaDatos = MapaTexto<std::string>;

struct DatoCodigo {
  std::string etiqueta;  // "dato:" + index in lista_datos
  std::string bytes;
};

// A rel32 reference as a record.
struct ParcheRel32 {
  size_t indice_parte;  // index in partes of the 4-byte placeholder
  int64_t fin_campo;    // position just past the placeholder
  std::string etiqueta;
};

// Machine code under construction. The plain form keeps one map per table,
// the hashed form 256 buckets per table chosen by cubeta_buffer. Each member
// keeps what is its own: a pending fixup's label number waits in its
// placeholder in partes, its place in parches, the label's text in the
// register of etiquetas; what takes more than one of them to read is read
// through the buffer (codigo_buffer, parches_buffer, texto_etiqueta).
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

// The label of instruction n ("ip:" n) is n.
inline Etiqueta etiqueta_instruccion(uint32_t n) { return RegistroEtiquetas::instruccion(n); }
// A numbered label, prefijo + decimal numero + sufijo ("cmp:", 7, ":flags"),
// found without its text.
inline Etiqueta etiqueta_numerada(BufferCodigo& buffer, std::string_view prefijo, uint32_t numero,
                                  std::string_view sufijo = {}) {
  return buffer.etiquetas.registro().numerada(prefijo, numero, sufijo);
}
inline Etiqueta etiqueta_numerada(BufferCodigo& buffer, FamiliaEtiquetas familia, uint32_t numero) {
  return buffer.etiquetas.registro().numerada(familia, numero);
}
// The label of a name: the same one for the same text, whatever operation
// names it first.
inline Etiqueta etiqueta_nombrada(BufferCodigo& buffer, std::string_view nombre) {
  return buffer.etiquetas.registro().nombrada(nombre);
}
// The label of a fixed name, looked up once per buffer.
inline Etiqueta etiqueta_fija(BufferCodigo& buffer, NombreFijo nombre) {
  return buffer.etiquetas.registro().fija(nombre);
}
// The text of a label, for messages.
inline std::string texto_etiqueta(const BufferCodigo& buffer, Etiqueta e) {
  return buffer.etiquetas.registro().texto(e);
}

// The code appended so far as it reads until assembly: the concatenation of
// the parts, every placeholder zero.
std::string codigo_buffer(const BufferCodigo& buffer);
// The rel32 references still to fill in, as records in order of creation.
std::vector<ParcheRel32> parches_buffer(const BufferCodigo& buffer);

// Appends the bytes as one part.
inline void x64_emitir(BufferCodigo& buffer, std::string_view bytes) {
  buffer.partes.agregar(bytes);
  buffer.posicion += static_cast<int64_t>(bytes.size());
}

// Defines the label at the current position; a name already in the table
// fails with "etiqueta duplicada: " + name.
void x64_etiqueta_resto(BufferCodigo& buffer, Etiqueta etiqueta, int64_t posicion);
// The same at a position already appended: for a writer of several parts at
// once, which defines its labels once the parts are in.
[[gnu::always_inline]] inline void x64_etiqueta_en(BufferCodigo& buffer, Etiqueta etiqueta, int64_t posicion) {
  if (buffer.etiquetas.solo_registro(buffer.disperso) &&
      buffer.etiquetas.registro().definir_pronto(etiqueta, posicion))
    return;
  x64_etiqueta_resto(buffer, etiqueta, posicion);
}
[[gnu::always_inline]] inline void x64_etiqueta(BufferCodigo& buffer, Etiqueta etiqueta) {
  x64_etiqueta_en(buffer, etiqueta, buffer.posicion);
}
inline void x64_etiqueta(BufferCodigo& buffer, std::string_view nombre) {
  x64_etiqueta(buffer, etiqueta_nombrada(buffer, nombre));
}

// Appends the bytes (the instruction up to its rel32 field) as one part and a
// 4-byte placeholder as another, patched at assembly with the label's position
// minus the end of the field.
void x64_rel32_resto(BufferCodigo& buffer, std::string_view bytes, Etiqueta etiqueta);
inline void x64_rel32(BufferCodigo& buffer, std::string_view bytes, Etiqueta etiqueta) {
  // The usual case (a short instruction, room made) without a call; the
  // label waits in the placeholder.
  if (bytes.size() <= 16 && buffer.partes.cabe(bytes.size() + 4) && buffer.parches.caben(1)) {
    const int64_t fin = buffer.posicion + static_cast<int64_t>(bytes.size()) + 4;
    ListaParches::Serie serie = buffer.parches.empezar();
    ListaParches::anotar(serie, buffer.partes.size() + 1, fin);
    buffer.partes.agregar_con_campo_en_sitio(bytes, etiqueta.id);
    buffer.parches.cerrar(serie);
    buffer.posicion = fin;
    return;
  }
  x64_rel32_resto(buffer, bytes, etiqueta);
}
inline void x64_rel32(BufferCodigo& buffer, std::string_view bytes, std::string_view etiqueta) {
  x64_rel32(buffer, bytes, etiqueta_nombrada(buffer, etiqueta));
}

// Interns a data record and returns its label "dato:" + k; equal bytes share
// one record.
std::string x64_dato(BufferCodigo& buffer, std::string_view bytes);

// Lays the data records after the code, fills every rel32 and returns the
// finished bytes, which it takes out of the buffer with the references it
// filled. The last use of the buffer.
std::string x64_ensamblar(BufferCodigo& buffer);
// The same bytes left in the buffer's own block, behind the room reserved in
// front of the code (PartesCodigo::reserve): no copy of the code is made.
BytesEnBloque x64_ensamblar_en_bloque(BufferCodigo& buffer);

}  // namespace zovezodid
