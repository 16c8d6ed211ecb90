#pragma once

// The straight module of the whole-process benchmark, which bench_cargador
// loads too: global j % 1024 gets constant j % 7 added, 9,998 times, five
// instructions each, then PUSH_NULO, RET (49,992 instructions).

#include <cstdint>
#include <string>
#include <vector>

#include "tests/comun/constructor_modulo.h"

namespace bench {

inline constexpr uint32_t kGlobales = 1024;
inline constexpr uint32_t kSentencias = 9998;

inline zovezodid::prueba::ConstructorModulo modulo_recto() {
  zovezodid::prueba::ConstructorModulo m;
  for (uint32_t g = 0; g < kGlobales; ++g) m.global("g" + std::to_string(g));
  std::vector<uint32_t> constantes;
  for (int c = 1; c <= 7; ++c) constantes.push_back(m.entero(c));
  zovezodid::prueba::CuerpoFuncion& p = m.principal();
  for (uint32_t j = 0; j < kSentencias; ++j) {
    const uint32_t g = j % kGlobales;
    p.op("LOAD_GLOBAL", g).op("PUSH_CONST", constantes[j % 7]).op("ADD").op("STORE_GLOBAL", g).op("POP");
  }
  p.op("PUSH_NULO").op("RET");
  return m;
}

}  // namespace bench
