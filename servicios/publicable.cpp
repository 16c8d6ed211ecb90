/*
 * Decides from one status query whether a path is a regular, non-empty file within the copy limit.
 */
#include "servicios/publicable.h"

#include "servicios/copia.h"
#include "servicios/sistema_operativo.h"

namespace servicios {

bool archivo_publicable(std::string_view ruta) {
  Resultado<EstadoArchivo> e = sistema_activo().w14b_estado(ruta);
  return e.ok() && (e.valor.modo & kTipoArchivo) == kTipoRegular && e.valor.tamano > 0 &&
         e.valor.tamano <= kLimiteCopia;
}

}  // namespace servicios
