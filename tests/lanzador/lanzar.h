#pragma once

// The built launcher as a child process.

#include <string>
#include <vector>

#include "tests/comun/proceso.h"

namespace prueba_lanzador {

// Runs quivrena-candidato with exactly these arguments and, whatever the
// options say, exactly this environment.
inline zovezodid::prueba::ResultadoProceso lanzar(
    const std::vector<std::string>& argumentos, const std::vector<std::string>& entorno,
    zovezodid::prueba::OpcionesProceso opciones = {}) {
  std::vector<std::string> argv = {QUIVRENA_CANDIDATO};
  argv.insert(argv.end(), argumentos.begin(), argumentos.end());
  opciones.entorno = entorno;
  return zovezodid::prueba::ejecutar(argv, opciones);
}

}  // namespace prueba_lanzador
