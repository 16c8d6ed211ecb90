#pragma once

// The platform the launcher runs on, and the two values every step derives
// from it.

#include <cstdint>
#include <string>
#include <string_view>

#include "servicios/valor_texto.h"

namespace lanzador {

// The selectors of w16d_sistema for the system name and the machine.
inline constexpr int64_t kNombreDelSistema = 0;
inline constexpr int64_t kMaquina = 4;

struct PlataformaCli {
  std::string nombre;           // "" when the system facts name no supported platform
  bool windows = false;         // the Windows path rules
  std::string_view extension;   // ".exe" on Windows, ".elf" on Linux
};

// The platform of the system name and machine as w16d_sistema gives them.
PlataformaCli plataforma_cli(servicios::ValorTexto sistema, servicios::ValorTexto maquina);

// The same for the running system, read through the active layer.
PlataformaCli plataforma_actual();

}  // namespace lanzador
