#include "zovezodid/x64/buffer.h"

#include <algorithm>
#include <array>
#include <string>

namespace zovezodid {

namespace {

constexpr int kCubetas = 256;
constexpr size_t kRecuerdos = 512;
constexpr size_t kAdelanto = 16;

template <class Mapa>
Mapa& mapa_de(std::vector<Mapa>& tabla, bool disperso, std::string_view clave) {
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

// The entry at the place a reference keeps, if there is one.
const std::pair<std::string, int64_t>* entrada_de_pista(const BufferCodigo& buffer, uint32_t pista) {
  if (pista == ListaParches::kSinPista) return nullptr;
  const size_t cubeta = pista >> 24;
  const size_t entrada = pista & 0xFFFFFF;
  if (cubeta >= buffer.etiquetas.size()) return nullptr;
  const MapaEtiquetas& mapa = buffer.etiquetas[cubeta];
  if (entrada >= mapa.size()) return nullptr;
  return &*(mapa.begin() + static_cast<std::ptrdiff_t>(entrada));
}

// The position of the label at the place a reference keeps, if that entry
// still holds the name.
const int64_t* segun_pista(const BufferCodigo& buffer, uint32_t pista, std::string_view nombre) {
  const auto* e = entrada_de_pista(buffer, pista);
  return e && textos_iguales(e->first, nombre) ? &e->second : nullptr;
}

}  // namespace

void ListaParches::ligar(std::string_view nombre, size_t cubeta, size_t entrada, bool disperso) {
  if (cubeta > 0xFF || entrada > 0xFFFFFF) return;
  const uint64_t h = huella(nombre);
  for (Pendiente& p : pendientes_[conjunto(h)]) {
    if (p.huella != h) continue;
    Referencia& r = referencias_[p.referencia];
    if (!textos_iguales(etiqueta(r), nombre)) continue;
    p.huella = kLibre;
    r.pista = static_cast<uint32_t>(cubeta << 24 | entrada);
    const Forma forma = disperso ? kDispersa : kPlana;
    forma_pistas_ = forma_pistas_ == kSinPistas || forma_pistas_ == forma ? forma : kMezcla;
  }
}

const std::vector<ParcheRel32>& ListaParches::registros() const {
  while (registros_.size() < referencias_.size()) {
    const Referencia& r = referencias_[registros_.size()];
    registros_.push_back(ParcheRel32{r.indice_parte, r.fin_campo, std::string(etiqueta(r))});
  }
  return registros_;
}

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

// h = (h * 31 + byte) AND 255 over the length and the last m bytes, last
// byte first, written as the sum of each term times its power of 31.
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
  tabla_buffer(buffer, tabla_etiquetas, nombre).insert_or_assign(nombre, valor);
}

void x64_etiqueta(BufferCodigo& buffer, std::string_view nombre) {
  auto& mapa = tabla_buffer(buffer, tabla_etiquetas, nombre);
  const auto [entrada, nueva] = mapa.try_emplace(nombre, buffer.posicion);
  if (!nueva) fallar_backend("etiqueta duplicada: " + std::string(nombre));
  buffer.parches.ligar(nombre, static_cast<size_t>(&mapa - buffer.etiquetas.data()),
                       static_cast<size_t>(entrada - mapa.begin()), buffer.disperso);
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
  // The last lookups by hash: the routines that every instruction calls
  // are looked up once.
  struct Recuerdo {
    std::string_view nombre;
    const int64_t* destino = nullptr;  // null: absent
    uint32_t hash = 0;
    bool lleno = false;
  };
  std::vector<Recuerdo> recuerdos(kRecuerdos);
  const bool pistas = buffer.parches.pistas_de(buffer.disperso);
  const std::vector<ListaParches::Referencia>& referencias = buffer.parches.referencias();
  for (size_t i = 0; i < referencias.size(); ++i) {
    const ListaParches::Referencia& r = referencias[i];
    // The entries that the next references keep are brought in ahead, then
    // the names of those entries.
    if (pistas && i + 2 * kAdelanto < referencias.size()) {
      if (const auto* e = entrada_de_pista(buffer, referencias[i + 2 * kAdelanto].pista)) __builtin_prefetch(e);
      if (const auto* e = entrada_de_pista(buffer, referencias[i + kAdelanto].pista)) __builtin_prefetch(e->first.data());
    }
    const std::string_view nombre = buffer.parches.etiqueta(r);
    const int64_t* destino = pistas ? segun_pista(buffer, r.pista, nombre) : nullptr;
    if (!destino) {
      const uint32_t h = hash_texto(nombre);
      Recuerdo& m = recuerdos[h % kRecuerdos];
      if (!m.lleno || m.hash != h || !textos_iguales(m.nombre, nombre)) {
        const auto& mapa = tabla_buffer(buffer, tabla_etiquetas, nombre);
        auto hallado = mapa.find(nombre, h);
        m = Recuerdo{nombre, hallado == mapa.end() ? nullptr : &hallado->second, h, true};
      }
      destino = m.destino;
    }
    if (!destino) fallar_backend("etiqueta ausente: " + std::string(nombre));
    int64_t d = 0;
    if (__builtin_sub_overflow(*destino, r.fin_campo, &d) || d < INT32_MIN || d > INT32_MAX) {
      fallar_backend("rel32 fuera de rango");
    }
    buffer.partes.escribir_le32(r.fin_campo - 4, d);
  }
  return buffer.partes.tomar();
}

}  // namespace zovezodid
