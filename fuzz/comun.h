#pragma once

// What the fuzz targets share: how a finding ends the run, and how the
// fuzzer's bytes become the texts of one call.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// A broken property: said on standard error, then abort(), so that libFuzzer
// records the input.
[[noreturn]] inline void hallazgo(std::string_view que, std::string_view detalle = "") {
  std::fprintf(stderr, "hallazgo: %.*s %.*s\n", static_cast<int>(que.size()), que.data(),
               static_cast<int>(detalle.size()), detalle.data());
  std::abort();
}

inline void exigir(bool propiedad, std::string_view que, std::string_view detalle = "") {
  if (!propiedad) hallazgo(que, detalle);
}

// The first byte holds flags; the rest are texts separated by NUL bytes, so
// that a mutation adding or dropping a NUL adds or drops a text. No byte
// after the flags: no text; k NULs: k + 1 texts.
struct Entrada {
  uint8_t banderas = 0;
  std::vector<std::string> textos;

  bool bandera(int bit) const { return (banderas >> bit) & 1; }
  // Text i, or "" when there are fewer.
  std::string texto(size_t i) const { return i < textos.size() ? textos[i] : ""; }
};

inline Entrada leer_entrada(const uint8_t* datos, size_t largo) {
  Entrada e;
  if (largo == 0) return e;
  e.banderas = datos[0];
  const std::string_view resto(reinterpret_cast<const char*>(datos) + 1, largo - 1);
  if (resto.empty()) return e;
  for (size_t inicio = 0;;) {
    const size_t fin = resto.find('\0', inicio);
    e.textos.emplace_back(resto.substr(inicio, fin - inicio));
    if (fin == std::string_view::npos) break;
    inicio = fin + 1;
  }
  return e;
}

}  // namespace fuzz
