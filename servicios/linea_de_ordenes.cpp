#include "servicios/linea_de_ordenes.h"

namespace servicios {

namespace {

int64_t unidades_entrecomillado(std::string_view t) {
  int64_t unidades = 2;  // the enclosing quotes
  int64_t barras = 0;    // backslashes in the current run
  for (unsigned char b : t) {
    if (b < 0x80 || b >= 0xC0) ++unidades;  // one unit per code point
    if (b >= 0xF0) ++unidades;              // and a second one above U+FFFF
    if (b == '\\') {
      ++barras;
      continue;
    }
    if (b == '"') unidades += barras + 1;
    barras = 0;
  }
  return unidades + barras;
}

}  // namespace

int64_t unidades_linea_de_ordenes(std::string_view programa,
                                  const std::vector<std::string>& argumentos) {
  int64_t total = unidades_entrecomillado(programa);
  for (const auto& a : argumentos) total += 1 + unidades_entrecomillado(a);
  return total;
}

}  // namespace servicios
