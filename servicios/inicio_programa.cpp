#include "servicios/inicio_programa.h"

#include <csignal>
#include <new>

#include "servicios/fatal.h"

namespace servicios {

void iniciar_programa() {
  std::set_new_handler(fatal);
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace servicios
