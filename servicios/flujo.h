#pragma once

// One whole run of the tool chain and its final clean-up.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "servicios/procesos.h"
#include "servicios/sistema_operativo.h"
#include "servicios/valor_texto.h"

namespace servicios {

// The outcome of a run.
struct ControlFlujo {
  std::string etapa;         // the step reached or failed
  int64_t codigo = 0;        // 0, a negative code, or a child's exit status
  bool publicado = false;    // the publisher ended with 0
  std::string salida;        // the published output when `publicado`
  int64_t limpieza = 0;      // 0, -16 (nothing removed), or the first clean-up failure
  std::string directorio;    // the run's reservation while it still exists
  std::string publicacion;   // the publication's reservation when it was left behind
  std::optional<ResultadoProceso> proceso;  // the child that decided `etapa` and `codigo`

  bool operator==(const ControlFlujo&) const = default;
};

ControlFlujo resultado_control(std::string_view etapa, int64_t codigo);

struct Reserva;
struct CopiaHerramientas;
struct ResultadoEtapa;

// The final clean-up of a run that holds its reservation: nothing while the
// recorded child's wait failed; else the work directory and the staged tools
// (both, whatever failed before), then the reservation when everything gave
// 0. `limpieza` keeps the first failure. Changes `control` in place.
ControlFlujo& cerrar_flujo(ControlFlujo& control, Reserva& reserva, const CopiaHerramientas& copia,
                           const ResultadoEtapa* etapa, std::string_view extension);

// One whole run of the action ("compilar", "construir", "verificar",
// "ejecutar") on the source: the tools of the installation root staged into
// a reservation of the work base, the pipeline, the publication of
// "compilar" and "construir" at the output, and the final clean-up. A run
// that fails while it is being abandoned (abandono.h) has the abandonment's
// code as its `codigo`.
ControlFlujo ejecutar_flujo(ValorTexto raiz, ValorTexto trabajo, ValorTexto publicacion,
                            std::string_view accion, ValorTexto fuente,
                            const std::vector<std::string>& argumentos, ValorTexto salida,
                            const Descriptores& descriptores);

}  // namespace servicios
