/*
 * Puts the common prefix before a message and ends the process through wsys_fail.
 */
#include "zovezodid/pcode/fallar_pcode.h"

#include <string>

#include "zovezodid/fallo.h"

namespace zovezodid {

void fallar_pcode(std::string_view mensaje) {
  std::string texto = "p-code invalido: ";
  texto += mensaje;
  wsys_fail(texto);
}

}  // namespace zovezodid
