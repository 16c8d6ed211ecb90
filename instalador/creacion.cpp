/*
 * Makes the changes on disk through the active operating-system object and appends what was
 * created to lists the caller owns. The roll-back walks those lists backwards, so the order of
 * appending matters.
 */
#include "instalador/creacion.h"

#include "servicios/copia.h"
#include "servicios/sistema_operativo.h"

namespace instalador {

int64_t crear_directorio_registrado(std::string_view ruta, std::vector<std::string>& creados,
                                    bool windows) {
  servicios::SistemaOperativo& so = servicios::sistema_activo();
  if (int64_t r = so.w13_fs_22(ruta); r != 0) return r;
  // Recorded before the mode change, so that a directory whose mode could not be set is still
  // rolled back.
  creados.emplace_back(ruta);
  return windows ? 0 : so.w110n_permisos_ruta(ruta, servicios::kModoDirectorioPrivado);
}

int64_t copiar_y_verificar(std::string_view origen, std::string_view destino,
                           std::string_view huella, int64_t modo,
                           std::vector<std::string>& copiados, bool windows) {
  const servicios::ResultadoCopia c = servicios::copiar_verificado(origen, destino, huella, !windows);
  // Looked at before the code, since a copy may fail after its file came into being.
  if (c.creado) copiados.emplace_back(destino);
  if (c.codigo != 0) return c.codigo;
  return windows ? 0 : servicios::sistema_activo().w110n_permisos_ruta(destino, modo);
}

int64_t deshacer_instalacion(const std::vector<std::string>& copiados,
                             const std::vector<std::string>& creados) {
  servicios::SistemaOperativo& so = servicios::sistema_activo();
  int64_t primero = 0;
  auto anotar = [&primero](int64_t r) {
    if (primero == 0) primero = r;
  };
  for (auto it = copiados.rbegin(); it != copiados.rend(); ++it) anotar(so.w13_fs_23(*it));
  // The root was recorded first, so it is the last to go.
  for (auto it = creados.rbegin(); it != creados.rend(); ++it) anotar(so.w13_fs_24(*it));
  return primero;
}

}  // namespace instalador
