#include "instalador/principal.h"

#include <csignal>
#include <new>
#include <vector>

#include "instalador/instalacion.h"
#include "servicios/argumentos.h"
#include "servicios/consola.h"
#include "servicios/fatal.h"

namespace instalador {

std::string mensaje_de_fallo(const ResultadoInstalador& r) {
  return "Instalacion candidata: " + r.etapa + " codigo=" + std::to_string(r.codigo) +
         " limpieza=" + std::to_string(r.limpieza);
}

void principal_instalador(int argc, const char* const* argv) {
  // Memory that cannot be had ends the run like a broken contract: status 1,
  // nothing written.
  std::set_new_handler(servicios::fatal);
  // A write into a pipe nobody reads, or past the file-size limit, fails
  // with its error code instead of ending the process by a signal: a copy is
  // then taken back, and a line that cannot be written ends with status 1.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  std::vector<std::string> args = servicios::wsys_args(argc, argv);
  if (args.size() != 4) servicios::wsys_fail(kUsoInstalador);
  ResultadoInstalador r = ejecutar_instalacion(args[0], args[1], args[2], args[3]);
  if (r.codigo != 0) servicios::wsys_fail(mensaje_de_fallo(r));
  servicios::xh_print(kLineaExito);
}

}  // namespace instalador
