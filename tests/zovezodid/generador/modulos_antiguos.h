#pragma once

// Modules and helpers for the in-process tests of the drivers of p-code
// levels 1.0 to 1.6.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/zovezodid/generador/modulos_v110.h"
#include "zovezodid/generador/traduccion_antigua.h"

namespace zovezodid::prueba {

// A module of level 1.`version` whose main function calls each native of the
// list once (see modulo_con_nativas). Loaded by the newest loader and only
// then given its level, so natives above the level's own get through; a
// native of 70 or above is loaded as 69 and then rewritten.
inline ModuloPcode modulo_antiguo(int version, const std::vector<uint32_t>& nativas) {
  std::vector<uint32_t> validas = nativas;
  for (uint32_t& a : validas) a = std::min<uint32_t>(a, 69);
  ModuloPcode m = cargar(modulo_con_nativas(validas));
  m.version_menor = version;
  size_t k = 0;
  for (uint32_t ip = 0; ip < m.num_instrucciones && k < nativas.size(); ++ip) {
    if (decodificar_instruccion(m, ip).opcode != 33) continue;
    m.instrucciones.replace(13 * static_cast<size_t>(ip) + 1, 4, bytes_le32(nativas[k++]));
  }
  return m;
}

// The finished code of a translation.
inline std::string codigo_de(TraduccionAntigua& t) { return x64_ensamblar(t.buffer); }

inline const char* nombre_imagen(ImagenAntigua i) {
  static const char* const nombres[] = {"etapa5e", "v13", "v14a", "v14b", "v14c", "v15a",
                                        "v15c",    "v15d", "v16a", "v16b", "v16c", "v16d"};
  return nombres[static_cast<int>(i)];
}

inline std::string fallo_backend(const std::string& mensaje) {
  return "^Quivrena: error de ejecucion: backend x86-64: " + mensaje + "\n$";
}

}  // namespace zovezodid::prueba
