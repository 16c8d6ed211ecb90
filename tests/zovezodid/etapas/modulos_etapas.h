#pragma once

// Modules for the tests of the stage drivers, from the text form of the
// module builder.

#include <string>
#include <string_view>

#include "tests/comun/constructor_modulo.h"
#include "zovezodid/etapas/tabla_etapas.h"
#include "zovezodid/pcode/cargador.h"

namespace zovezodid::prueba {

// The module of a text, loaded by the newest loader and then given the level
// `version` (so natives above the level's own get through).
inline ModuloPcode modulo_etapa(std::string_view texto, int version = 0) {
  ModuloPcode m = cargar_modulo_v110(modulo_de_texto(texto));
  m.version_menor = version;
  return m;
}

// A main function with `locales` slots and the given body, ending in
// PUSH_NULO; RET; constants and functions before it.
inline std::string programa(const std::string& antes, const std::string& cuerpo, int locales = 0) {
  return antes + "principal " + std::to_string(locales) + "\n" + cuerpo + " PUSH_NULO\n RET\n";
}

// The image of a program text under a stage row.
inline std::string imagen_etapa(std::string_view etapa, std::string_view texto, int version = 0) {
  ModuloPcode m = modulo_etapa(texto, version);
  return generar_etapa(fila_etapa(etapa), m);
}

inline std::string fallo_backend(const std::string& mensaje) {
  return "^Quivrena: error de ejecucion: backend x86-64: " + mensaje + "\n$";
}

}  // namespace zovezodid::prueba
