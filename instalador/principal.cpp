/*
 * Connects the command line to one installation and turns its result into an output line or a
 * failure exit.
 */
#include "instalador/principal.h"

#include <vector>

#include "instalador/instalacion.h"
#include "servicios/argumentos.h"
#include "servicios/consola.h"
#include "servicios/inicio_programa.h"

namespace instalador {

std::string mensaje_de_fallo(const ResultadoInstalador& r) {
  return "Instalacion candidata: " + r.etapa + " codigo=" + std::to_string(r.codigo) +
         " limpieza=" + std::to_string(r.limpieza);
}

void principal_instalador(int argc, const char* const* argv) {
  servicios::iniciar_programa();
  std::vector<std::string> args = servicios::wsys_args(argc, argv);
  // wsys_fail does not come back, so the four indexed reads below are within range.
  if (args.size() != 4) servicios::wsys_fail(kUsoInstalador);
  ResultadoInstalador r = ejecutar_instalacion(args[0], args[1], args[2], args[3]);
  // The code alone decides, as a clean-up code arises only after a failure.
  if (r.codigo != 0) servicios::wsys_fail(mensaje_de_fallo(r));
  servicios::xh_print(kLineaExito);
}

}  // namespace instalador
