#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace zovezodid {

struct FilaNivel {
  int version_menor;                 // level 1.version_menor
  uint32_t primera_nativa;           // first native the level adds
  uint32_t longitud_tabla;           // entries of aridad_nativas its loader hands on
  std::string_view mensaje_version;  // a native of this level in an older module
};

inline constexpr int NUM_NIVELES = 11;

// The p-code levels 1.0 to 1.10. Levels 1.0 to 1.2 share one 22-entry arity
// table; their natives are gated by version_menor inside validar_instruccion.
inline constexpr std::array<FilaNivel, NUM_NIVELES> tabla_niveles = {{
    {0, 0, 22, "instruccion requiere una version superior de p-code"},
    {1, 16, 22, "instruccion requiere una version superior de p-code"},
    {2, 21, 22, "instruccion requiere una version superior de p-code"},
    {3, 22, 25, "instruccion requiere p-code 1.3"},
    {4, 25, 28, "instruccion requiere p-code 1.4"},
    {5, 28, 35, "instruccion requiere p-code 1.5"},
    {6, 35, 42, "instruccion requiere p-code 1.6"},
    {7, 42, 48, "instruccion requiere p-code 1.7"},
    {8, 48, 59, "instruccion requiere p-code 1.8"},
    {9, 59, 64, "instruccion requiere p-code 1.9"},
    {10, 64, 70, "instruccion requiere p-code 1.10"},
}};

}  // namespace zovezodid
