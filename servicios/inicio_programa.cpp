/*
 * Starts the abandonment watch, then ignores SIGPIPE and SIGXFSZ so writes return errors.
 */
#include "servicios/inicio_programa.h"

#include <csignal>

#include "servicios/abandono.h"

namespace servicios {

void iniciar_programa() {
  vigilar_abandono();
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace servicios
