#pragma once

// The command-line grammar of the launcher: one argument list becomes one
// plan. Pure: it reads no file, no environment and no current directory, and
// checks only positions, counts and name endings.

#include <string>
#include <string_view>
#include <vector>

namespace lanzador {

// What a command line asks for. The four that run the tool chain are named
// by the keyword that asks for them, which is also the action's text for the
// services library.
enum class Accion { repl, ayuda, version, ejecutar, compilar, construir, verificar, error };

// "repl", "ayuda", "version", "ejecutar", "compilar", "construir",
// "verificar" or "error".
std::string_view nombre_accion(Accion accion);

// What the command line asks for, field by field in key order.
struct PlanCli {
  Accion accion = Accion::error;
  // The source as written; "" for "repl", "ayuda", "version" and "error"
  // until preparar_plan fills in the REPL source.
  std::string fuente;
  // The output of "compilar" and "construir", given or default; else "".
  std::string salida;
  // The built program's arguments for "ejecutar", none or "--sin-prompt" for
  // "repl", empty otherwise.
  std::vector<std::string> argumentos;
  // The message of an "error" plan; "" otherwise.
  std::string error;
  // Not set by the grammar: preparar_plan adds it.
  std::string mensaje;

  bool operator==(const PlanCli&) const = default;
};

// True when the last bytes of `texto` are `sufijo`, byte for byte.
bool termina_con(std::string_view texto, std::string_view sufijo);

PlanCli crear_plan(Accion accion, std::string fuente, std::string salida,
                   std::vector<std::string> argumentos, std::string error);

// An "error" plan carrying the message.
PlanCli plan_error(std::string mensaje);

// The plan of the arguments (the program name left out) for a platform whose
// executables end with `extension` (".exe" or ".elf"). Never fails itself: a
// command line that does not parse gives an "error" plan.
PlanCli analizar_argumentos(const std::vector<std::string>& argumentos, std::string_view extension);

}  // namespace lanzador
