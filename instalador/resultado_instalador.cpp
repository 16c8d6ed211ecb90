/*
 * Builds the outcome record, moving the stage text into it rather than copying it.
 */
#include "instalador/resultado_instalador.h"

#include <utility>

namespace instalador {

ResultadoInstalador resultado_instalador(std::string etapa, int64_t codigo, int64_t limpieza) {
  return {.etapa = std::move(etapa), .codigo = codigo, .limpieza = limpieza};
}

}  // namespace instalador
