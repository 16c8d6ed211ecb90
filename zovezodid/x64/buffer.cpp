#include "zovezodid/x64/buffer.h"

#include <algorithm>
#include <array>
#include <string>

namespace zovezodid {

namespace {

constexpr size_t kCubetas = 256;
constexpr size_t kRecuerdos = 512;
constexpr size_t kAdelanto = 16;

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
    v = (v * 31) & 0xFF;
  }
  return p;
}();

// The last lookups of the references' names, by a few of their bytes: the
// routines that every instruction calls are looked up once.
class Recuerdos {
 public:
  // The value of the name, looked up with `buscar` (name -> pointer, null
  // when absent) unless remembered.
  template <class Buscar>
  const int64_t* valor(std::string_view nombre, Buscar buscar) {
    Recuerdo& m = recuerdos_[ListaParches::huella(nombre) % kRecuerdos];
    if (!m.lleno || !textos_iguales(m.nombre, nombre)) m = Recuerdo{nombre, buscar(nombre), true};
    return m.valor;
  }

 private:
  struct Recuerdo {
    std::string_view nombre;
    const int64_t* valor = nullptr;
    bool lleno = false;
  };
  std::vector<Recuerdo> recuerdos_ = std::vector<Recuerdo>(kRecuerdos);
};

// Fills the rel32 field of a reference with the distance to its label.
void rellenar(BufferCodigo& buffer, const ListaParches::Referencia& r, const int64_t* destino) {
  if (!destino) fallar_backend("etiqueta ausente: " + std::string(buffer.parches.etiqueta(r)));
  int64_t d = 0;
  if (__builtin_sub_overflow(*destino, r.fin_campo, &d) || d < INT32_MIN || d > INT32_MAX) {
    fallar_backend("rel32 fuera de rango");
  }
  buffer.partes.escribir_le32(r.fin_campo - 4, d);
}

// The references of a buffer whose labels are in the register: those that
// keep a number need no lookup.
void rellenar_desde_registro(BufferCodigo& buffer) {
  const RegistroEtiquetas& registro = buffer.etiquetas.registro();
  const auto& referencias = buffer.parches.referencias();
  Recuerdos recuerdos;
  auto buscar = [&registro](std::string_view nombre) -> const int64_t* {
    const uint32_t i = registro.buscar(nombre);
    return i == RegistroEtiquetas::kNinguno ? nullptr : &registro.valor(i);
  };
  for (size_t i = 0; i < referencias.size(); ++i) {
    // The values of the next numbered references are brought in ahead.
    if (i + kAdelanto < referencias.size()) {
      const uint32_t k = referencias[i + kAdelanto].pista;
      if (k < registro.size()) __builtin_prefetch(&registro.valor(k));
    }
    const ListaParches::Referencia& r = referencias[i];
    const int64_t* destino = r.pista < registro.size() ? &registro.valor(r.pista)
                                                       : recuerdos.valor(buffer.parches.etiqueta(r), buscar);
    rellenar(buffer, r, destino);
  }
}

void rellenar_desde_mapas(BufferCodigo& buffer) {
  Recuerdos recuerdos;
  auto buscar = [&buffer](std::string_view nombre) -> const int64_t* {
    const auto& mapa = tabla_buffer(buffer, tabla_etiquetas, nombre);
    auto hallado = mapa.find(nombre);
    return hallado == mapa.end() ? nullptr : &hallado->second;
  };
  for (const ListaParches::Referencia& r : buffer.parches.referencias()) {
    rellenar(buffer, r, recuerdos.valor(buffer.parches.etiqueta(r), buscar));
  }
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
    RegistroEtiquetas& registro = buffer.etiquetas.registro();
    const auto [i, nueva] = registro.insertar(nombre, valor);
    if (!nueva) registro.valor(i) = valor;
    return;
  }
  tabla_buffer(buffer, tabla_etiquetas, nombre).insert_or_assign(nombre, valor);
}

void x64_etiqueta(BufferCodigo& buffer, std::string_view nombre) {
  if (buffer.etiquetas.en_registro(buffer.disperso)) {
    const auto [i, nueva] = buffer.etiquetas.registro().insertar(nombre, buffer.posicion);
    if (!nueva) fallar_backend("etiqueta duplicada: " + std::string(nombre));
    buffer.parches.ligar(nombre, i);
    return;
  }
  if (!tabla_buffer(buffer, tabla_etiquetas, nombre).try_emplace(nombre, buffer.posicion).second) {
    fallar_backend("etiqueta duplicada: " + std::string(nombre));
  }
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
  if (buffer.etiquetas.en_registro(buffer.disperso)) {
    rellenar_desde_registro(buffer);
  } else {
    rellenar_desde_mapas(buffer);
  }
  return buffer.partes.tomar();
}

}  // namespace zovezodid
