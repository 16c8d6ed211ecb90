#pragma once

// Checks of programs run under wine: the whole output and the exit status,
// and table-driven snippets that must end the program through fatal (exit
// status 1, nothing on standard output or standard error).

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

#include "tests/zovezodid/generador/programa_e2e.h"

namespace zovezodid::prueba {

// Translates the module of the text with zovezodid and runs it: standard
// output exactly `salida`, nothing on standard error, exit status `estado`.
inline ::testing::AssertionResult sale(std::string_view texto, const std::string& salida,
                                       int estado = 0, bool arena_128 = false) {
  OpcionesPrograma opciones;
  opciones.arena_128 = arena_128;
  const ResultadoPrograma r = ejecutar_texto(texto, opciones);
  if (r.traducido() && r.estado() == estado && r.salida() == salida && r.errores().empty()) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "expected status " << estado << " and output "
                                       << ::testing::PrintToString(salida) << ", got "
                                       << ::testing::PrintToString(r);
}

struct CasoFatal {
  const char* nombre;
  // Constants and globals of the module, one per line in the text form.
  const char* declaraciones;
  // Instructions of the main function (no locals) that leave one value on
  // the stack, if they return at all.
  const char* codigo;
};

inline void PrintTo(const CasoFatal& c, std::ostream* os) { *os << c.nombre; }

// The module: the snippet, a print of its value and a return.
inline std::string modulo_fatal(const CasoFatal& c) {
  return std::string("version 10\n") + c.declaraciones + "\nprincipal 0\n" + c.codigo +
         "\nCALL_NATIVE 0 1\nPOP\nPUSH_NULO\nRET\n";
}

class Fatal : public ::testing::TestWithParam<CasoFatal> {};

inline std::string nombre_caso(const ::testing::TestParamInfo<CasoFatal>& info) {
  return info.param.nombre;
}

}  // namespace zovezodid::prueba

// Instantiates the fatal checks of a table under a suite name.
#define ZV_CASOS_FATALES(suite, ...)                                                      \
  class suite : public ::zovezodid::prueba::Fatal {};                                     \
  TEST_P(suite, TerminaConEstadoUnoSinSalida) {                                           \
    ::zovezodid::prueba::esperar_fatal(                                                   \
        ::zovezodid::prueba::ejecutar_texto(::zovezodid::prueba::modulo_fatal(GetParam()))); \
  }                                                                                       \
  INSTANTIATE_TEST_SUITE_P(Casos, suite, ::testing::Values(__VA_ARGS__),                  \
                           ::zovezodid::prueba::nombre_caso)
