/*
 * Delegates reading to the common reader and turns its refusal into the end of the process.
 */
#include "servicios/argumentos.h"

#include "comun/argumentos.h"
#include "servicios/fatal.h"

namespace servicios {

std::vector<std::string> wsys_args(int argc, const char* const* argv) {
  std::vector<std::string> args;
  if (!comun::leer_argumentos(argc, argv, args)) fatal();
  return args;
}

}  // namespace servicios
