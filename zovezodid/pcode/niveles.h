#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "zovezodid/tabla_nativas.h"

namespace zovezodid {

struct FilaNivel {
  int version_menor;                 // level 1.version_menor
  uint32_t primera_nativa;           // first native the level adds
  uint32_t longitud_tabla;           // entries of aridad_nativas its loader hands on
  std::string_view mensaje_version;  // a native of this level in an older module
};

inline constexpr int NUM_NIVELES = 11;

namespace detalle {
// Levels 1.0 to 1.2 share one arity table, that of level 1.2.
constexpr FilaNivel nivel(int version_menor, std::string_view mensaje) {
  return {version_menor, primera_nativa_de_nivel(version_menor),
          primera_nativa_de_nivel(std::max(version_menor, 2) + 1), mensaje};
}
}  // namespace detalle

// The p-code levels 1.0 to 1.10, their natives taken from the native table.
// The natives of levels 1.1 and 1.2 are gated by version_menor inside
// validar_instruccion.
inline constexpr std::array<FilaNivel, NUM_NIVELES> tabla_niveles = {{
    detalle::nivel(0, "instruccion requiere una version superior de p-code"),
    detalle::nivel(1, "instruccion requiere una version superior de p-code"),
    detalle::nivel(2, "instruccion requiere una version superior de p-code"),
    detalle::nivel(3, "instruccion requiere p-code 1.3"),
    detalle::nivel(4, "instruccion requiere p-code 1.4"),
    detalle::nivel(5, "instruccion requiere p-code 1.5"),
    detalle::nivel(6, "instruccion requiere p-code 1.6"),
    detalle::nivel(7, "instruccion requiere p-code 1.7"),
    detalle::nivel(8, "instruccion requiere p-code 1.8"),
    detalle::nivel(9, "instruccion requiere p-code 1.9"),
    detalle::nivel(10, "instruccion requiere p-code 1.10"),
}};

}  // namespace zovezodid
