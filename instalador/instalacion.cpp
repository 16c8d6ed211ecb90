/*
 * Carries an installation from its arguments to its result. Preparation fills a plan, and creation
 * then takes it through three stages that share one code: the first nonzero value skips the
 * remaining work and leads to the roll-back.
 */
#include "instalador/instalacion.h"

#include <string>
#include <vector>

#include "instalador/comprobaciones.h"
#include "instalador/creacion.h"
#include "servicios/codigos.h"
#include "servicios/instalacion.h"

namespace instalador {

ResultadoInstalador crear_instalacion(const PlanInstalacion& plan) {
  std::vector<std::string> creados;
  std::vector<std::string> copiados;

  int64_t r = crear_directorio_registrado(raiz_instalacion(plan.destino), creados, plan.windows);
  // Names the stage last entered, which is the one reported on failure.
  std::string etapa = "crear";
  for (const std::string& x : plan.directorios) {
    if (r != 0) break;
    r = crear_directorio_registrado(plan.destino + x, creados, plan.windows);
  }

  if (r == 0) {
    etapa = "copiar";
    for (const EntradaCopia& e : plan.copias) {
      if (r != 0) break;
      r = copiar_y_verificar(plan.origen + e.ruta, plan.destino + e.ruta, e.huella, e.modo,
                             copiados, plan.windows);
    }
  }

  if (r == 0) {
    etapa = "verificar";
    servicios::ResultadoInstalacion v = servicios::verificar_instalacion(plan.destino);
    r = v.codigo;
    // A negative verdict with code 0 would otherwise pass for "completo".
    if (!v.ok && r == 0) r = servicios::kEntradaInvalida;
  }

  if (r == 0) return resultado_instalador("completo", 0, 0);
  // If the root itself could not be created, both lists are empty and the clean-up code is 0.
  return resultado_instalador(etapa, r, deshacer_instalacion(copiados, creados));
}

ResultadoInstalador ejecutar_instalacion(std::string_view origen, std::string_view destino,
                                         std::string_view huella_lanzador,
                                         std::string_view huella_repl) {
  PlanInstalacion plan;
  if (auto fallo = preparar_instalacion(origen, destino, huella_lanzador, huella_repl, plan))
    return *fallo;
  return crear_instalacion(plan);
}

}  // namespace instalador
