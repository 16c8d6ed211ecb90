#pragma once

// Turning the launcher's configuration into the paths of one run, and
// handing the run over to the whole flow.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "servicios/flujo.h"
#include "servicios/sistema_operativo.h"
#include "servicios/valor_texto.h"

namespace servicios {

// [output-path prefix, publication directory], both directory paths as the
// user wrote them: an output under the prefix is published into the
// directory.
using ReglaPublicacion = std::array<std::string, 2>;

inline constexpr size_t kMaxReglasPublicacion = 32;
// Longest work base or publication directory, its final "/" counted.
inline constexpr size_t kMaxDirectorioConfigurado = 3700;

// The resolved paths of a run. When `codigo` is not 0 every text is "".
struct Resolucion {
  int64_t codigo = -22;     // 0, -22 for a refused value, -18 when no rule covers the output
  std::string base;         // installation root, directory form
  std::string trabajo;      // work base, directory form
  std::string publicacion;  // publication directory of the chosen rule; "" when not publishing
  std::string fuente;       // absolute source, file form
  std::string salida;       // absolute output, file form; "" when not publishing

  bool operator==(const Resolucion&) const = default;
};

Resolucion resolucion_vacia();

// Checks every path of the configuration, makes the source and the output
// absolute against the current directory and chooses the publication
// directory of the rule with the longest prefix covering the output. Reads
// nothing but its arguments.
Resolucion resolver_configuracion(ValorTexto raiz, ValorTexto directorio_actual,
                                  ValorTexto trabajo, const std::vector<ReglaPublicacion>& reglas,
                                  std::string_view accion, ValorTexto fuente, ValorTexto salida,
                                  bool windows);

// One run of the launcher: the platform, the current directory, the
// resolution, the private work base (and publication directory), then the
// whole flow.
ControlFlujo ejecutar_configurado(ValorTexto raiz, ValorTexto trabajo,
                                  const std::vector<ReglaPublicacion>& reglas,
                                  std::string_view accion, ValorTexto fuente,
                                  const std::vector<std::string>& argumentos, ValorTexto salida,
                                  const Descriptores& descriptores);

}  // namespace servicios
