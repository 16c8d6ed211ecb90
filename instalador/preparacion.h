#pragma once

// Everything the installer does before it creates anything: the platform,
// the two paths and their overlap, the digest arguments, the parent of the
// destination, the lists of the platform and every source file against its
// digest.

#include <optional>
#include <string>
#include <vector>

#include "instalador/listas.h"
#include "instalador/resultado_instalador.h"
#include "servicios/valor_texto.h"

namespace instalador {

// What the checks hand to the creation.
struct PlanInstalacion {
  bool windows = false;
  std::string origen;   // normalised ORIGEN, ending with "/"
  std::string destino;  // normalised DESTINO, ending with "/"
  std::vector<std::string> directorios;
  std::vector<EntradaCopia> copias;
};

// The checks in order; the first that fails gives its result (limpieza 0,
// nothing touched). nullopt when every check passed and `plan` is filled.
std::optional<ResultadoInstalador> preparar_instalacion(servicios::ValorTexto origen,
                                                        servicios::ValorTexto destino,
                                                        servicios::ValorTexto huella_lanzador,
                                                        servicios::ValorTexto huella_repl,
                                                        PlanInstalacion& plan);

}  // namespace instalador
