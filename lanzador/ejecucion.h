#pragma once

// Carrying out a plan: the command line is parsed again into a plan with a
// `mensaje`, and every action but "ayuda", "version" and "error" becomes one
// run of the services library. "repl" runs the installation's REPL source as
// "ejecutar" runs a user's.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lanzador/gramatica.h"
#include "servicios/configuracion.h"
#include "servicios/flujo.h"
#include "servicios/sistema_operativo.h"
#include "servicios/valor_texto.h"

namespace lanzador {

// The outcome of a command line, field by field in key order.
struct EjecucionCli {
  PlanCli plan;                                    // as preparar_plan made it
  std::optional<servicios::ControlFlujo> control;  // the run; none when no run took place
  // 0 when no run was due, -22 for an "error" plan; after a run the run's
  // `codigo`, or its `limpieza` when that `codigo` is 0.
  int64_t codigo = 0;
};

// The plan of the arguments on the platform of the system facts, with its
// `mensaje`; for "repl" the source is "herramientas/repl.quir" under the
// root. Every failure is an "error" plan. The arguments are texts as
// wsys_args gives them, their bytes checked there.
PlanCli preparar_plan(const std::vector<std::string>& argumentos, servicios::ValorTexto sistema,
                      servicios::ValorTexto maquina, servicios::ValorTexto raiz);

// Runs every action but "repl"; a "repl" plan comes back unrun.
EjecucionCli ejecutar_plan(servicios::ValorTexto base, servicios::ValorTexto trabajo,
                           const std::vector<servicios::ReglaPublicacion>& reglas,
                           const std::vector<std::string>& argumentos,
                           const servicios::Descriptores& descriptores);

// ejecutar_plan, and for "repl" the run of the REPL program.
EjecucionCli ejecutar_cli(servicios::ValorTexto base, servicios::ValorTexto trabajo,
                          const std::vector<servicios::ReglaPublicacion>& reglas,
                          const std::vector<std::string>& argumentos,
                          const servicios::Descriptores& descriptores);

}  // namespace lanzador
