#pragma once

#include <ostream>
#include <string>
#include <utility>
#include <vector>

// Runs Windows executables under wine64 in the private prefixes that the CTest
// fixture "zv_wine" prepares (see cmake/ZvWine.cmake).
namespace wine {

struct OpcionesWine {
  // Working directory of the program; empty: the caller's.
  std::string directorio;
  // Variables added to the program's environment (replacing one of the same
  // name). The program otherwise sees only PATH, HOME, USER, LOGNAME, TMPDIR,
  // LC_ALL=C.UTF-8 and the WINE* variables of the prefix.
  std::vector<std::pair<std::string, std::string>> entorno;
  // Standard input when no input bytes are given: a file to read, or else
  // /dev/null; with entrada_tuberia an empty pipe instead.
  std::string archivo_entrada;
  bool entrada_tuberia = false;
  // After this many seconds the program and everything it started are killed.
  int segundos_limite = 60;
};

struct ResultadoWine {
  std::string salida;   // standard output, byte for byte
  std::string errores;  // standard error, byte for byte
  // Exit status as a Unix parent sees it: code & 0xFF, except that a non-zero
  // code whose low byte is 0 gives 1. -1 when the process did not exit by
  // itself (signal, time limit, or a failure of the harness).
  int estado = -1;
  int senal = 0;                // signal that ended it, or 0
  bool tiempo_agotado = false;  // killed at segundos_limite
  std::string fallo_arnes;      // why the harness could not run it, or empty
  // The log of this run that ZV_WINE_DEPURACION kept (tests/wine/depuracion_wine.h),
  // or empty.
  std::string registro_wine;
};

// Runs `exe` (a Unix path, or the bare name of a program of the prefix such as
// "cmd.exe") with `argumentos` under wine64. With non-empty
// `entrada` standard input is a pipe that receives those bytes and then end of
// file. Output goes through pipes, never a terminal, so it arrives unchanged.
// The program runs in its own process group, pinned to the CPU of the prefix
// slot it got and without address randomisation (which it passes on to the
// processes it starts); whatever it leaves running when it exits is killed.
ResultadoWine ejecutar_en_wine(const std::string& exe, const std::vector<std::string>& argumentos,
                               const std::string& entrada = {}, const OpcionesWine& opciones = {});

// Writes `imagen` to programa.exe in a new temporary directory, runs it there
// (or in opciones.directorio) like ejecutar_en_wine and removes the directory.
ResultadoWine ejecutar_imagen_en_wine(const std::string& imagen,
                                      const std::vector<std::string>& argumentos = {},
                                      const std::string& entrada = {},
                                      const OpcionesWine& opciones = {});

// For gtest messages: status, signal, time-out and both outputs, escaped.
void PrintTo(const ResultadoWine& r, std::ostream* os);

}  // namespace wine
