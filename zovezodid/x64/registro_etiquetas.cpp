/*
 * Turns label names into numbers and back. A name that splits into prefix, number and suffix goes
 * through numerada to its family; one that does not, or whose number is too large, goes to
 * entrada, a linear-probing hash table. Label numbers are built from positions in familias_ and
 * entradas_, so neither may be reordered.
 */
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
    // The first digit after a ':' decides alone: "a:1x:2" is a plain name, despite its ":2".
    if (k < nombre.size() && nombre[k] != ':') return false;
    // A leading zero would be lost when texto rebuilds the name, so "ip:07" stays apart from
    // "ip:7".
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

uint32_t RegistroEtiquetas::familia(std::string_view prefijo, std::string_view sufijo) {
  for (size_t f = 0; f < familias_.size(); ++f) {
    if (textos_iguales(familias_[f].prefijo, prefijo) && textos_iguales(familias_[f].sufijo, sufijo))
      return static_cast<uint32_t>(f);
  }
  // A family must read back as itself from its names; a handful exist.
  size_t i, j;
  uint32_t n;
  const std::string muestra = std::string(prefijo) + "1" + std::string(sufijo);
  // A prefix with a number of its own fails here: "a:1:" gives "a:1:1", which splits at 2, not at
  // 4.
  if (familias_.size() >= kMaximoFamilias || !partir_nombre(muestra, i, j, n) || i != prefijo.size() ||
      j + sufijo.size() != muestra.size())
    fatal();
  familias_.push_back(Familia{std::string(prefijo), std::string(sufijo), {}, 0, {}});
  return static_cast<uint32_t>(familias_.size() - 1);
}

uint32_t RegistroEtiquetas::entrada(std::string_view nombre) {
  if (nombre.size() > UINT16_MAX) fatal();
  // Keeps a fifth of the slots empty so that the probing in casilla ends: 64 slots take 51 names,
  // and the 52nd doubles them.
  if (5 * (entradas_.size() + 1) > 4 * controles_.size()) {
    size_t tam = 64;
    while (5 * (entradas_.size() + 1) > 4 * tam) tam *= 2;
    redistribuir(tam);
  }
  const uint32_t h = hash_texto(nombre);
  const size_t c = casilla(nombre, h);
  if (controles_[c] != 0) return kPrimerNombre + numeros_[c];
  const auto i = static_cast<uint32_t>(entradas_.size());
  entradas_.push_back(Entrada{0, static_cast<uint32_t>(nombres_.size()), static_cast<uint16_t>(nombre.size()), false});
  nombres_.agregar(nombre);
  controles_[c] = control(h);
  numeros_[c] = i;
  return kPrimerNombre + i;
}

Etiqueta RegistroEtiquetas::leer_nombre(std::string_view nombre) {
  size_t i, j;
  uint32_t n;
  // From 2^21 on, a number would run into the next family's range.
  if (!partir_nombre(nombre, i, j, n) || n >= kMaximoIp) return Etiqueta{entrada(nombre)};
  return numerada(nombre.substr(0, i), n, nombre.substr(j));
}

std::string RegistroEtiquetas::texto(Etiqueta e) const {
  if (e.id >= kPrimerNombre) return std::string(texto_plano(entradas_[e.id - kPrimerNombre]));
  // Label 2097155 is 1 * 2^21 + 3, thus "fn:3".
  const Familia& f = familias_[e.id / kMaximoIp];
  return f.prefijo + std::to_string(e.id % kMaximoIp) + f.sufijo;
}

void RegistroEtiquetas::redistribuir(size_t tam) {
  controles_.assign(tam, 0);
  numeros_.assign(tam, 0);
  const size_t mascara = tam - 1;
  for (size_t i = 0; i < entradas_.size(); ++i) {
    const uint32_t h = hash_texto(texto_plano(entradas_[i]));
    // The entries are distinct, so the first empty slot will do without comparing texts.
    size_t c = h & mascara;
    while (controles_[c] != 0) c = (c + 1) & mascara;
    controles_[c] = control(h);
    numeros_[c] = static_cast<uint32_t>(i);
  }
}

}  // namespace zovezodid
