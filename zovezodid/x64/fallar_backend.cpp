/*
 * Builds one prefixed message and hands it to wsys_fail to end the run.
 */
#include "zovezodid/x64/fallar_backend.h"

#include <string>

#include "zovezodid/fallo.h"

namespace zovezodid {

void fallar_backend(std::string_view mensaje) {
  std::string texto = "backend x86-64: ";
  texto += mensaje;
  wsys_fail(texto);
}

}  // namespace zovezodid
