#include "servicios/inicio_programa.h"

#include <csignal>
#include <new>

#include "servicios/abandono.h"
#include "servicios/fatal.h"

namespace servicios {

void iniciar_programa() {
  vigilar_abandono();
  std::set_new_handler(fatal);
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace servicios
