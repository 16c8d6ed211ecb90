#pragma once

// Modules and translations for the in-process tests of the current driver.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/comun/constructor_modulo.h"
#include "zovezodid/generador/traduccion_v110.h"
#include "zovezodid/pcode/cargador.h"
#include "zovezodid/tabla_nativas.h"

namespace zovezodid::prueba {

// A level-1.10 module whose main function calls each native of the list once,
// in order, with nulo arguments, and drops each result.
inline ConstructorModulo modulo_con_nativas(const std::vector<uint32_t>& nativas) {
  ConstructorModulo m;
  CuerpoFuncion& p = m.principal();
  for (uint32_t a : nativas) {
    for (uint32_t i = 0; i < aridad_nativas[a]; ++i) p.op("PUSH_NULO");
    p.op("CALL_NATIVE", a, aridad_nativas[a]).op("POP");
  }
  p.op("PUSH_NULO").op("RET");
  return m;
}

inline ModuloPcode cargar(const ConstructorModulo& m) { return cargar_modulo_v110(m.bytes()); }

inline TraduccionV110 traducir(const ConstructorModulo& m, bool arena_128 = false) {
  ModuloPcode modulo = cargar(m);
  return traducir_windows_v110(modulo, arena_128);
}

inline TraduccionV110 traducir_nativas(const std::vector<uint32_t>& nativas, bool arena_128 = false) {
  return traducir(modulo_con_nativas(nativas), arena_128);
}

// The value of a label or fixed symbol of the buffer.
inline std::optional<int64_t> valor_etiqueta(BufferCodigo& b, std::string_view nombre) {
  const MapaEtiquetas& mapa = tabla_buffer(b, tabla_etiquetas, nombre);
  auto it = mapa.find(nombre);
  if (it == mapa.end()) return std::nullopt;
  return it->second;
}

// "22 23 57" for a list of natives, for messages.
inline std::string texto_nativas(const std::vector<uint32_t>& nativas) {
  std::string s;
  for (uint32_t a : nativas) s += (s.empty() ? "" : " ") + std::to_string(a);
  return "{" + s + "}";
}

}  // namespace zovezodid::prueba
