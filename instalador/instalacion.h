#pragma once

#include <string_view>

#include "instalador/preparacion.h"
#include "instalador/resultado_instalador.h"

namespace instalador {

// Creates the root and the directories of the plan, copies and verifies
// every file, checks the finished installation, and on any failure removes
// what it created, last first: ("completo", 0, 0), or the step ("crear",
// "copiar", "verificar"), its code and the outcome of the roll-back.
ResultadoInstalador crear_instalacion(const PlanInstalacion& plan);

// One installation from the four command-line arguments, in their order.
ResultadoInstalador ejecutar_instalacion(std::string_view origen, std::string_view destino,
                                         std::string_view huella_lanzador,
                                         std::string_view huella_repl);

}  // namespace instalador
