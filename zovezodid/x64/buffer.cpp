/*
 * Defines labels, records rel32 references to them and turns every reference into a distance at
 * assembly. Until then the four bytes of a reference hold its label's id. Labels are kept in a
 * register by id or in maps by text, and en_registro decides which at each step. Data blocks are
 * stored once per distinct content and appended after the code, before the references are filled.
 */
#include "zovezodid/x64/buffer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace zovezodid {

namespace {

constexpr size_t kCubetas = 256;

// The buffer's flag and the table's size must agree: a scattered buffer indexes with the key's
// bucket, 0 to 255, without a bounds check, while a plain one keeps all keys in its first map.
template <class Tabla>
auto& mapa_de(Tabla& tabla, bool disperso, std::string_view clave) {
  return disperso ? tabla[static_cast<size_t>(cubeta_buffer(clave))] : tabla.front();
}

// 31^k modulo 256: the weight of the byte k places before the last one that
// counts, and of the length when k bytes count.
constexpr std::array<uint8_t, 17> kPotencias31 = [] {
  std::array<uint8_t, 17> p{};
  unsigned v = 1;
  for (auto& x : p) {
    x = static_cast<uint8_t>(v);
    // Only the low byte of a weight reaches the bucket, so the reduction loses nothing: 31 * 31 =
    // 961 is kept as 193.
    v = (v * 31) & 0xFF;
  }
  return p;
}();

[[noreturn, gnu::noinline, gnu::cold]] void fallar_referencia(const BufferCodigo& buffer, Etiqueta etiqueta,
                                                              bool ausente) {
  if (ausente) fallar_backend("etiqueta ausente: " + texto_etiqueta(buffer, etiqueta));
  fallar_backend("rel32 fuera de rango");
}

// Fills the rel32 field of a reference with the distance to its label.
[[gnu::always_inline]] inline void rellenar(BufferCodigo& buffer, const ListaParches::Referencia& r,
                                            std::optional<int64_t> destino) {
  if (!destino) fallar_referencia(buffer, r.etiqueta, true);
  int64_t d = 0;
  // The distance counts from the end of the field: destination 100 with the field ending at 40
  // stores 60 in bytes 36 to 39. The overflow test comes first so that the range is not judged on
  // a wrapped difference.
  if (__builtin_sub_overflow(*destino, r.fin_campo, &d) || d < INT32_MIN || d > INT32_MAX)
    fallar_referencia(buffer, r.etiqueta, false);
  buffer.partes.escribir_le32(r.fin_campo - 4, d);
}

// Every reference by its label's value in the register, read from the
// placeholder and written over it.
void rellenar_desde_registro(BufferCodigo& buffer) {
  RegistroEtiquetas::Lector registro(buffer.etiquetas.registro());
  char* const codigo = buffer.partes.datos();
  buffer.parches.recorrer_fines([&](uint32_t fin, uint32_t) {
    char* campo = codigo + fin - 4;
    uint32_t id;
    std::memcpy(&id, campo, 4);
    int64_t destino = 0, d = 0;
    const bool definida = registro.leer(Etiqueta{id}, destino);
    // An undefined label stops here before its destination is used. Truncation to 32 bits is the
    // range test: 2147483648 comes back negative and differs.
    if (!definida || __builtin_sub_overflow(destino, int64_t{fin}, &d) || d != static_cast<int32_t>(d))
      fallar_referencia(buffer, Etiqueta{id}, !definida);
    escribir_le32(campo, d);
  });
}

// Once the maps were looked at, by the labels' texts.
void rellenar_desde_mapas(BufferCodigo& buffer) {
  // Keeps the outcome per label id, absence included, so that a label's text is built and looked
  // up once however many references it has.
  std::unordered_map<uint32_t, std::optional<int64_t>> vistos;
  buffer.parches.recorrer(buffer.partes, [&](const ListaParches::Referencia& r) {
    auto [v, nuevo] = vistos.try_emplace(r.etiqueta.id, std::nullopt);
    if (nuevo) {
      const std::string nombre = texto_etiqueta(buffer, r.etiqueta);
      const auto& mapa = tabla_buffer(buffer, tabla_etiquetas, nombre);
      auto hallado = mapa.find(nombre);
      v->second = hallado == mapa.end() ? std::nullopt : std::optional<int64_t>(hallado->second);
    }
    rellenar(buffer, r, v->second);
  });
}

[[noreturn, gnu::noinline, gnu::cold]] void fallar_duplicada(const BufferCodigo& buffer, Etiqueta etiqueta) {
  fallar_backend("etiqueta duplicada: " + texto_etiqueta(buffer, etiqueta));
}

}  // namespace

BufferCodigo nuevo_buffer_codigo_disperso() {
  BufferCodigo b;
  b.etiquetas = EtiquetasBuffer(kCubetas, true);
  b.indice_datos.resize(kCubetas);
  b.disperso = true;
  return b;
}

BufferCodigo nuevo_buffer_codigo() {
  BufferCodigo b;
  b.etiquetas = EtiquetasBuffer(1, false);
  b.indice_datos.resize(1);
  return b;
}

// Depends on the length and the last 16 bytes alone, so longer keys cost no more. Unsigned
// wraparound is harmless because just the low 8 bits survive. The key "a" gives 1 * 31 + 97 = 128;
// an empty key gives 0.
int cubeta_buffer(std::string_view clave) {
  const size_t n = clave.size();
  const size_t m = std::min<size_t>(n, 16);
  const auto* u = reinterpret_cast<const unsigned char*>(clave.data() + (n - m));
  const auto& p = kPotencias31;
  // Two sums, so that the products do not wait for each other.
  unsigned a = static_cast<unsigned>(n) * p[m], b = 0;
  switch (m) {
    case 16: a += u[15] * unsigned{p[15]}; [[fallthrough]];
    case 15: b += u[14] * unsigned{p[14]}; [[fallthrough]];
    case 14: a += u[13] * unsigned{p[13]}; [[fallthrough]];
    case 13: b += u[12] * unsigned{p[12]}; [[fallthrough]];
    case 12: a += u[11] * unsigned{p[11]}; [[fallthrough]];
    case 11: b += u[10] * unsigned{p[10]}; [[fallthrough]];
    case 10: a += u[9] * unsigned{p[9]}; [[fallthrough]];
    case 9: b += u[8] * unsigned{p[8]}; [[fallthrough]];
    case 8: a += u[7] * unsigned{p[7]}; [[fallthrough]];
    case 7: b += u[6] * unsigned{p[6]}; [[fallthrough]];
    case 6: a += u[5] * unsigned{p[5]}; [[fallthrough]];
    case 5: b += u[4] * unsigned{p[4]}; [[fallthrough]];
    case 4: a += u[3] * unsigned{p[3]}; [[fallthrough]];
    case 3: b += u[2] * unsigned{p[2]}; [[fallthrough]];
    case 2: a += u[1] * unsigned{p[1]}; [[fallthrough]];
    case 1: b += u[0]; [[fallthrough]];
    default: break;
  }
  return static_cast<int>((a + b) & 0xFF);
}

MapaEtiquetas& tabla_buffer(BufferCodigo& buffer, TablaEtiquetas, std::string_view clave) {
  return mapa_de(buffer.etiquetas, buffer.disperso, clave);
}

MapaDatos& tabla_buffer(BufferCodigo& buffer, TablaIndiceDatos, std::string_view clave) {
  return mapa_de(buffer.indice_datos, buffer.disperso, clave);
}

void plantar_simbolo(BufferCodigo& buffer, std::string_view nombre, int64_t valor) {
  if (buffer.etiquetas.en_registro(buffer.disperso)) {
    buffer.etiquetas.registro().plantar(etiqueta_nombrada(buffer, nombre), valor);
    return;
  }
  // Planting replaces an earlier value under the same name, where x64_etiqueta_resto fails on a
  // duplicate.
  tabla_buffer(buffer, tabla_etiquetas, nombre).insert_or_assign(nombre, valor);
}

// Every case x64_etiqueta does not define inline.
void x64_etiqueta_resto(BufferCodigo& buffer, Etiqueta etiqueta, int64_t posicion) {
  if (buffer.etiquetas.en_registro(buffer.disperso)) {
    if (!buffer.etiquetas.registro().definir(etiqueta, posicion)) fallar_duplicada(buffer, etiqueta);
    return;
  }
  const std::string nombre = texto_etiqueta(buffer, etiqueta);
  if (!tabla_buffer(buffer, tabla_etiquetas, nombre).try_emplace(nombre, posicion).second) {
    fallar_backend("etiqueta duplicada: " + nombre);
  }
}

// Every case x64_rel32 does not append inline.
void x64_rel32_resto(BufferCodigo& buffer, std::string_view bytes, Etiqueta etiqueta) {
  buffer.partes.agregar_con_campo(bytes, etiqueta.id);
  buffer.posicion += static_cast<int64_t>(bytes.size()) + 4;
  // Must follow both steps above: the part just added is the last one, and posicion now marks the
  // end of the field. One opcode byte at position 10 puts the field at 11 to 14 and records 15.
  buffer.parches.agregar(buffer.partes.size() - 1, buffer.posicion);
}

std::string codigo_buffer(const BufferCodigo& buffer) {
  std::string codigo(buffer.partes.crudos());
  buffer.parches.recorrer(buffer.partes, [&](const ListaParches::Referencia& r) {
    // Clears the label ids in the copy; the buffer keeps its own, which assembly still needs.
    std::memset(codigo.data() + r.fin_campo - 4, 0, 4);
  });
  return codigo;
}

std::vector<ParcheRel32> parches_buffer(const BufferCodigo& buffer) {
  std::vector<ParcheRel32> registros;
  registros.reserve(buffer.parches.size());
  buffer.parches.recorrer(buffer.partes, [&](const ListaParches::Referencia& r) {
    registros.push_back(ParcheRel32{r.indice_parte, r.fin_campo, texto_etiqueta(buffer, r.etiqueta)});
  });
  return registros;
}

std::string x64_dato(BufferCodigo& buffer, std::string_view bytes) {
  auto& mapa = tabla_buffer(buffer, tabla_indice_datos, bytes);
  auto hallado = mapa.find(bytes);
  if (hallado != mapa.end()) return hallado->second;
  // The number is the entry's index in lista_datos, taken before the push. Assembly rebuilds the
  // label from that index, so entries must not be reordered or removed.
  std::string etiqueta = "dato:" + std::to_string(buffer.lista_datos.size());
  buffer.lista_datos.push_back(DatoCodigo{etiqueta, std::string(bytes)});
  mapa.emplace(bytes, etiqueta);
  return etiqueta;
}

BytesEnBloque x64_ensamblar_en_bloque(BufferCodigo& buffer) {
  // Data labels must be defined before the references are filled, or code that refers to them
  // would fail with a missing label.
  for (size_t k = 0; k < buffer.lista_datos.size(); ++k) {
    x64_etiqueta(buffer, etiqueta_numerada(buffer, familia_fija("dato:"), static_cast<uint32_t>(k)));
    x64_emitir(buffer, buffer.lista_datos[k].bytes);
  }
  if (buffer.etiquetas.en_registro(buffer.disperso)) {
    rellenar_desde_registro(buffer);
  } else {
    rellenar_desde_mapas(buffer);
  }
  // The fields now hold distances, and another filling pass would read them as label ids.
  buffer.parches = ListaParches();
  const size_t delante = buffer.partes.delante();
  return BytesEnBloque{buffer.partes.tomar(), delante};
}

std::string x64_ensamblar(BufferCodigo& buffer) { return std::string(x64_ensamblar_en_bloque(buffer).bytes()); }

}  // namespace zovezodid
