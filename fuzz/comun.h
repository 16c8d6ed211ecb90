#pragma once

// What the fuzz targets share: how a finding ends the run.

#include <cstdio>
#include <cstdlib>
#include <string_view>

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

}  // namespace fuzz
