#include "zovezodid/x64/buffer.h"

#include <algorithm>
#include <string>

namespace zovezodid {

namespace {

constexpr int kCubetas = 256;

template <class Mapa>
Mapa& mapa_de(std::vector<Mapa>& tabla, bool disperso, std::string_view clave) {
  return disperso ? tabla[static_cast<size_t>(cubeta_buffer(clave))] : tabla.front();
}

}  // namespace

BufferCodigo nuevo_buffer_codigo_disperso() {
  BufferCodigo b;
  b.etiquetas.resize(kCubetas);
  b.indice_datos.resize(kCubetas);
  b.disperso = true;
  return b;
}

BufferCodigo nuevo_buffer_codigo() {
  BufferCodigo b;
  b.etiquetas.resize(1);
  b.indice_datos.resize(1);
  return b;
}

int cubeta_buffer(std::string_view clave) {
  const size_t n = clave.size();
  unsigned h = static_cast<unsigned>(n & 0xFF);
  const size_t m = std::min<size_t>(n, 16);
  for (size_t i = 0; i < m; ++i) {
    h = (h * 31 + static_cast<unsigned char>(clave[n - 1 - i])) & 0xFF;
  }
  return static_cast<int>(h);
}

MapaEtiquetas& tabla_buffer(BufferCodigo& buffer, TablaEtiquetas, std::string_view clave) {
  return mapa_de(buffer.etiquetas, buffer.disperso, clave);
}

MapaDatos& tabla_buffer(BufferCodigo& buffer, TablaIndiceDatos, std::string_view clave) {
  return mapa_de(buffer.indice_datos, buffer.disperso, clave);
}

void plantar_simbolo(BufferCodigo& buffer, std::string_view nombre, int64_t valor) {
  tabla_buffer(buffer, tabla_etiquetas, nombre).insert_or_assign(nombre, valor);
}

void x64_emitir(BufferCodigo& buffer, std::string_view bytes) {
  buffer.partes.emplace_back(bytes);
  buffer.posicion += static_cast<int64_t>(bytes.size());
}

void x64_etiqueta(BufferCodigo& buffer, std::string_view nombre) {
  auto& mapa = tabla_buffer(buffer, tabla_etiquetas, nombre);
  if (!mapa.try_emplace(nombre, buffer.posicion).second) {
    fallar_backend("etiqueta duplicada: " + std::string(nombre));
  }
}

void x64_rel32(BufferCodigo& buffer, std::string_view bytes, std::string_view etiqueta) {
  x64_emitir(buffer, bytes);
  buffer.parches.push_back(ParcheRel32{buffer.partes.size(), buffer.posicion + 4, std::string(etiqueta)});
  x64_emitir(buffer, std::string_view("\0\0\0\0", 4));
}

std::string x64_dato(BufferCodigo& buffer, std::string_view bytes) {
  auto& mapa = tabla_buffer(buffer, tabla_indice_datos, bytes);
  auto hallado = mapa.find(bytes);
  if (hallado != mapa.end()) return hallado->second;
  std::string etiqueta = "dato:" + std::to_string(buffer.lista_datos.size());
  buffer.lista_datos.push_back(DatoCodigo{etiqueta, std::string(bytes)});
  mapa.emplace(bytes, etiqueta);
  return etiqueta;
}

std::string x64_ensamblar(BufferCodigo& buffer) {
  for (const DatoCodigo& dato : buffer.lista_datos) {
    x64_etiqueta(buffer, dato.etiqueta);
    x64_emitir(buffer, dato.bytes);
  }
  for (const ParcheRel32& parche : buffer.parches) {
    const auto& mapa = tabla_buffer(buffer, tabla_etiquetas, parche.etiqueta);
    auto hallado = mapa.find(parche.etiqueta);
    if (hallado == mapa.end()) fallar_backend("etiqueta ausente: " + parche.etiqueta);
    int64_t d = 0;
    if (__builtin_sub_overflow(hallado->second, parche.fin_campo, &d) || d < INT32_MIN || d > INT32_MAX) {
      fallar_backend("rel32 fuera de rango");
    }
    buffer.partes[parche.indice_parte] = bytes_le32(d);
  }
  std::string codigo;
  codigo.reserve(static_cast<size_t>(buffer.posicion));
  for (const std::string& parte : buffer.partes) codigo += parte;
  return codigo;
}

}  // namespace zovezodid
