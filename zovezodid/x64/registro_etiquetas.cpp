#include "zovezodid/x64/registro_etiquetas.h"

#include <charconv>

#include "zovezodid/fallo.h"

namespace zovezodid {

namespace {

// Where a name splits into a numbered label: the first decimal number right
// after a ':', written without leading zeros and below 2^32, followed by
// nothing or by a ':'. False for a plain name.
bool partir_nombre(std::string_view nombre, size_t& inicio, size_t& fin, uint32_t& numero) {
  for (size_t j = 1; j < nombre.size(); ++j) {
    if (nombre[j - 1] != ':' || nombre[j] < '0' || nombre[j] > '9') continue;
    size_t k = j;
    while (k < nombre.size() && nombre[k] >= '0' && nombre[k] <= '9') ++k;
    if (k < nombre.size() && nombre[k] != ':') return false;
    if (nombre[j] == '0' && k - j > 1) return false;
    uint64_t v = 0;
    const auto r = std::from_chars(nombre.data() + j, nombre.data() + k, v);
    if (r.ec != std::errc() || v > UINT32_MAX) return false;
    inicio = j;
    fin = k;
    numero = static_cast<uint32_t>(v);
    return true;
  }
  return false;
}

}  // namespace

uint8_t RegistroEtiquetas::familia(std::string_view prefijo, std::string_view sufijo) {
  for (size_t f = 0; f < familias_.size(); ++f) {
    if (familias_[f].prefijo == prefijo && familias_[f].sufijo == sufijo) return static_cast<uint8_t>(f);
  }
  // A family must read back as itself from its names; a handful exist.
  size_t i, j;
  uint32_t n;
  const std::string muestra = std::string(prefijo) + "1" + std::string(sufijo);
  if (familias_.size() >= kPlano || !partir_nombre(muestra, i, j, n) || i != prefijo.size() || j + sufijo.size() != muestra.size())
    fatal();
  familias_.push_back(Familia{std::string(prefijo), std::string(sufijo)});
  return static_cast<uint8_t>(familias_.size() - 1);
}

uint32_t RegistroEtiquetas::entrada_numerada(uint8_t f, uint32_t numero) {
  if (controles_.empty()) redistribuir(tamano_para(1));
  const uint32_t h = hash_numerada(f, numero);
  const size_t c = casilla(h, [&](const Entrada& x) { return x.familia == f && x.dato == numero; });
  if (controles_[c] != 0) return kMaximoIp + numeros_[c];
  return anotar(c, h, Entrada{0, numero, 0, f, false});
}

uint32_t RegistroEtiquetas::entrada_plana(std::string_view nombre) {
  if (controles_.empty()) redistribuir(tamano_para(1));
  if (nombre.size() > UINT16_MAX) fatal();
  const uint32_t h = hash_texto(nombre);
  const size_t c =
      casilla(h, [&](const Entrada& x) { return x.familia == kPlano && textos_iguales(texto_plano(x), nombre); });
  if (controles_[c] != 0) return kMaximoIp + numeros_[c];
  const auto inicio = static_cast<uint32_t>(nombres_.size());
  nombres_.agregar(nombre);
  return anotar(c, h, Entrada{0, inicio, static_cast<uint16_t>(nombre.size()), kPlano, false});
}

Etiqueta RegistroEtiquetas::leer_nombre(std::string_view nombre) {
  size_t i, j;
  uint32_t n;
  if (!partir_nombre(nombre, i, j, n)) return Etiqueta{entrada_plana(nombre)};
  return numerada(nombre.substr(0, i), n, nombre.substr(j));
}

uint32_t RegistroEtiquetas::buscar(std::string_view nombre) const {
  size_t i, j;
  uint32_t n;
  if (controles_.empty()) {
    if (!partir_nombre(nombre, i, j, n) || j != nombre.size() || nombre.substr(0, i) != "ip:" || n >= kMaximoIp)
      return kNinguno;
    return n;
  }
  if (!partir_nombre(nombre, i, j, n)) {
    const size_t c = casilla(hash_texto(nombre), [&](const Entrada& x) {
      return x.familia == kPlano && textos_iguales(texto_plano(x), nombre);
    });
    return controles_[c] == 0 ? kNinguno : kMaximoIp + numeros_[c];
  }
  const std::string_view prefijo = nombre.substr(0, i), sufijo = nombre.substr(j);
  if (sufijo.empty() && prefijo == "ip:" && n < kMaximoIp) return n;
  for (size_t f = 0; f < familias_.size(); ++f) {
    if (familias_[f].prefijo != prefijo || familias_[f].sufijo != sufijo) continue;
    const size_t c = casilla(hash_numerada(static_cast<uint8_t>(f), n),
                             [&](const Entrada& x) { return x.familia == f && x.dato == n; });
    return controles_[c] == 0 ? kNinguno : kMaximoIp + numeros_[c];
  }
  return kNinguno;
}

std::string RegistroEtiquetas::texto(Etiqueta e) const {
  if (e.id < kMaximoIp) return "ip:" + std::to_string(e.id);
  const Entrada& x = entradas_[e.id - kMaximoIp];
  if (x.familia == kPlano) return std::string(texto_plano(x));
  const Familia& f = familias_[x.familia];
  return f.prefijo + std::to_string(x.dato) + f.sufijo;
}

void RegistroEtiquetas::redistribuir(size_t tam) {
  controles_.assign(tam, 0);
  numeros_.assign(tam, 0);
  const size_t mascara = tam - 1;
  for (size_t i = 0; i < entradas_.size(); ++i) {
    const uint32_t h = hash_de(entradas_[i]);
    size_t c = h & mascara;
    while (controles_[c] != 0) c = (c + 1) & mascara;
    controles_[c] = control(h);
    numeros_[c] = static_cast<uint32_t>(i);
  }
}

}  // namespace zovezodid
