/*
 * Turns a system name and machine into the platform name, the path rules and the executable
 * ending. plataforma_actual only fetches the two facts from the active layer; the choice is made
 * in plataforma_cli.
 */
#include "lanzador/plataforma_cli.h"

#include "servicios/plataforma.h"
#include "servicios/sistema_operativo.h"

namespace lanzador {

PlataformaCli plataforma_cli(servicios::ValorTexto sistema, servicios::ValorTexto maquina) {
  // The Linux values are the defaults, so an unsupported pair gives an empty name with ".elf" and
  // windows false.
  PlataformaCli p{.nombre = servicios::plataforma_de(sistema, maquina), .windows = false,
                  .extension = ".elf"};
  if (p.nombre == "windows-x86_64") {
    p.windows = true;
    p.extension = ".exe";
  }
  return p;
}

PlataformaCli plataforma_actual() {
  auto& so = servicios::sistema_activo();
  const auto sistema = so.w16d_sistema(kNombreDelSistema);
  const auto maquina = so.w16d_sistema(kMaquina);
  return plataforma_cli(servicios::texto_de(sistema), servicios::texto_de(maquina));
}

}  // namespace lanzador
