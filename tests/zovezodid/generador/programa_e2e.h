#pragma once

// End-to-end runs of p-code modules: the module is translated by the built
// zovezodid (a child process, with its real command line) and the executable
// runs under wine64.
//
//   #include "tests/zovezodid/generador/programa_e2e.h"
//   using namespace zovezodid::prueba;
//
//   ConstructorModulo m;
//   m.principal().op("PUSH_CONST", m.cadena("hola")).op("CALL_NATIVE", 0, 1)
//       .op("POP").op("PUSH_NULO").op("RET");
//   ResultadoPrograma r = ejecutar_programa(m);
//   esperar_programa(r, "hola\n");                // stdout, status 0, no stderr
//
//   OpcionesPrograma o;
//   o.argumentos = {"a", "b"};                    // program arguments
//   o.entrada = "linea\n";                        // standard input bytes
//   o.arena_128 = true;                           // zovezodid --arena-128
//   o.wine.directorio = dir;                      // working directory, env, time limit ...
//   r = ejecutar_texto("principal 0\n  PUSH_NULO\n  RET\n", o);
//   esperar_fatal(r);                             // status 1, nothing written
//
// CMake: a test program that uses this calls zv_pruebas_e2e(target) (from
// cmake/ZvE2E.cmake) in place of gtest_discover_tests(target).

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/comun/constructor_modulo.h"
#include "tests/comun/proceso.h"
#include "tests/wine/ejecutar_wine.h"

namespace zovezodid::prueba {

// The line zovezodid and generated programs put before a reported failure.
inline constexpr std::string_view kPrefijoFallo = "Quivrena: error de ejecucion: ";

struct OpcionesPrograma {
  std::vector<std::string> argumentos;  // after the program name
  std::string entrada;                  // standard input; empty: see wine.archivo_entrada
  bool arena_128 = false;               // translate with --arena-128
  // Working directory (empty: the temporary directory that holds the
  // executable, removed afterwards), environment, standard input from a file
  // or a pipe, time limit.
  wine::OpcionesWine wine;
};

struct ResultadoPrograma {
  ResultadoProceso traduccion;  // zovezodid's exit status and output
  std::string imagen;           // the executable, when the translation succeeded
  wine::ResultadoWine ejecucion;  // the run; estado -1 when nothing ran

  bool traducido() const { return traduccion.estado == 0 && traduccion.senal == 0 && !imagen.empty(); }
  const std::string& salida() const { return ejecucion.salida; }
  const std::string& errores() const { return ejecucion.errores; }
  int estado() const { return ejecucion.estado; }
};

// Translates .zpc bytes with build/bin/zovezodid. On success `imagen` holds
// the executable; `traduccion` always holds the child's status and output.
ResultadoPrograma traducir_zpc(const std::string& zpc, bool arena_128 = false);

// Translates and runs. When the translation fails nothing runs and
// ejecucion.fallo_arnes says so.
ResultadoPrograma ejecutar_zpc(const std::string& zpc, const OpcionesPrograma& opciones = {});
ResultadoPrograma ejecutar_programa(const ConstructorModulo& modulo, const OpcionesPrograma& opciones = {});
// The module of the builder's text form (see constructor_modulo.h).
ResultadoPrograma ejecutar_texto(std::string_view texto, const OpcionesPrograma& opciones = {});

// Translated, ran to the end, exactly this output and status.
void esperar_programa(const ResultadoPrograma& r, std::string_view salida, int estado = 0,
                      std::string_view errores = "");
// Ended through fatal after writing `salida_previa`: status 1, nothing on
// standard error.
void esperar_fatal(const ResultadoPrograma& r, std::string_view salida_previa = "");
// zovezodid refused the module: status 1, no executable, exactly this on
// standard error.
void esperar_rechazo(const ResultadoPrograma& r, std::string_view errores);

// For the SetUp of tests that run translated programs: translates the module
// of `texto` (once per distinct text) and skips the test while a runtime
// family the module needs is missing, so that nothing can be assembled; any
// other failure to translate fails the test.
void exigir_runtime(const std::string& texto = "principal 0\n PUSH_NULO\n RET\n");

// Options that run the program with `dir` as its working directory.
OpcionesPrograma en_directorio(const DirectorioTemporal& dir);

// For gtest messages.
void PrintTo(const ResultadoPrograma& r, std::ostream* os);

}  // namespace zovezodid::prueba
