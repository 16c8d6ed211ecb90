/*
 * Ends the process through _exit, skipping exit handlers and stdio flushing.
 */
#include "servicios/fatal.h"

#include <unistd.h>

namespace servicios {

void fatal() { _exit(1); }

}  // namespace servicios
