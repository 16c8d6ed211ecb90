/*
 * Builds fixed-size records and padded pieces as new strings. A piece that does not fit its space
 * stops the run instead of being cut, so later offsets stay right.
 */
#include "zovezodid/pe/disposicion.h"

#include "zovezodid/fallo.h"
#include "zovezodid/x64/bytes_le.h"

namespace zovezodid {

namespace {

// Signed, so that differences with int64_t offsets can go below zero instead of wrapping.
int64_t longitud(std::string_view s) { return static_cast<int64_t>(s.size()); }

}  // namespace

std::string pe_ceros(int64_t n) {
  if (n <= 0) return std::string();
  return std::string(static_cast<size_t>(n), '\0');
}

bool pe_son_ceros(std::string_view s, int64_t desde, int64_t hasta) {
  // An empty range counts as zeros, and substr clips a range that reaches past the end of s.
  return s.substr(static_cast<size_t>(desde), static_cast<size_t>(hasta - desde)).find_first_not_of('\0') ==
         std::string_view::npos;
}

std::string pe_rellenar(std::string_view s, int64_t n) {
  // Must come before resize, which would silently cut a longer string; a negative n stops here
  // too.
  if (longitud(s) > n) wsys_fail("PE: desborde de layout");
  std::string r(s);
  r.resize(static_cast<size_t>(n), '\0');
  return r;
}

std::string pe_unir(std::initializer_list<std::pair<std::string_view, int64_t>> piezas) {
  int64_t total = 0;
  // Checking every piece first keeps the subtraction in the second loop from going negative.
  for (const auto& [bytes, n] : piezas) {
    if (longitud(bytes) > n) wsys_fail("PE: desborde de layout");
    total += n;
  }
  std::string r;
  r.reserve(static_cast<size_t>(total));
  for (const auto& [bytes, n] : piezas) {
    r += bytes;
    r.resize(r.size() + static_cast<size_t>(n - longitud(bytes)), '\0');
  }
  return r;
}

std::string pe_ajustar(std::string_view s, int64_t n) {
  if (longitud(s) > n) wsys_fail("PE: solapamiento");
  return std::string(s) + pe_ceros(n - longitud(s));
}

std::string pe_sustituir(std::string_view s, int64_t o, std::string_view r) {
  // With 8 bytes in s and 3 in r the last valid offset is 5; an r longer than s makes the limit
  // negative, so every offset fails.
  if (o < 0 || o > longitud(s) - longitud(r)) wsys_fail("PE: rango");
  std::string resultado(s);
  resultado.replace(static_cast<size_t>(o), r.size(), r);
  return resultado;
}

std::string pe_directorio(int64_t rva, int64_t tamano) { return bytes_le32(rva) + bytes_le32(tamano); }

std::string pe_seccion(std::string_view nombre, int64_t tamano_virtual, int64_t direccion_virtual,
                       int64_t tamano_crudo, int64_t puntero_crudo, int64_t caracteristicas) {
  // The 12 zeros are the relocation and line-number pointers and counts, 4 + 4 + 2 + 2 bytes.
  return pe_rellenar(nombre, 8) + bytes_le32(tamano_virtual) + bytes_le32(direccion_virtual) +
         bytes_le32(tamano_crudo) + bytes_le32(puntero_crudo) + pe_ceros(12) +
         bytes_le32(caracteristicas);
}

std::string pe_descriptor_importacion(int64_t rva_busqueda, int64_t rva_nombre, int64_t rva_iat) {
  return bytes_le32(rva_busqueda) + bytes_le32(0) + bytes_le32(0) + bytes_le32(rva_nombre) +
         bytes_le32(rva_iat);
}

}  // namespace zovezodid
