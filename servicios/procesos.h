#pragma once

// Running one child program to its end through the active operating-system
// layer, after checking its program path, arguments and standard handles
// against the limits of the layer's start operation.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "servicios/sistema_operativo.h"
#include "servicios/valor_texto.h"

namespace servicios {

// The outcome of one child run. `etapa` is "entrada" (a limit was broken,
// nothing started: pid 0, codigo -22), "iniciar" (not started: pid and codigo
// both the start's code), "esperar" (started, the wait failed and the child
// may still run: its pid, the wait's code) or "terminado" (its pid, the exit
// status 0..255).
struct ResultadoProceso {
  std::string etapa;
  int64_t pid = 0;
  int64_t codigo = 0;

  bool operator==(const ResultadoProceso&) const = default;
};

ResultadoProceso resultado_proceso(std::string_view etapa, int64_t pid, int64_t codigo);

// True for a recorded child whose wait failed: it may still run, so nothing
// it may use is to be removed.
bool proceso_en_espera(const std::optional<ResultadoProceso>& proceso);

// True for a text of at most 4,095 bytes without a 0 byte; the empty text
// only when `vacio_admitido`.
bool texto_admisible(ValorTexto valor, bool vacio_admitido);

// Starts `programa` with the arguments (each one argument of the child, the
// program path not among them) and the three handles, and waits for it
// without a time-out. Refused with "entrada" -22: a program path that is not
// admissible and non-empty; more than 64 arguments; an argument that is not
// admissible; (length + 1) summed over the path and the arguments above
// 68,608; a handle below -1 or above 2,147,483,647; a text that is not valid
// UTF-8.
ResultadoProceso ejecutar_proceso(ValorTexto programa, const std::vector<std::string>& argumentos,
                                  const Descriptores& descriptores);

}  // namespace servicios
