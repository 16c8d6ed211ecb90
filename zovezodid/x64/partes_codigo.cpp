/*
 * Gives the code's bytes, once the patch list, if any, has run sacar_de_campos.
 */
#include "zovezodid/x64/partes_codigo.h"

#include "zovezodid/x64/lista_parches.h"

namespace zovezodid {

std::string_view PartesCodigo::bytes() const {
  if (parches_ != nullptr) parches_->sacar_de_campos();
  return codigo_.bytes();
}

}  // namespace zovezodid
