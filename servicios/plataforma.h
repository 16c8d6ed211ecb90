#pragma once

#include <string>
#include <string_view>

#include "servicios/resultado.h"
#include "servicios/valor_texto.h"

namespace servicios {

inline constexpr std::string_view kPlataformaWindows = "windows-x86_64";

// The platform of a system name and machine name (as w16d_sistema gives them
// for 0 and 4): "linux-x86_64", "linux-arm64", "windows-x86_64", or "" for
// any other pair, a value that is not a text included.
std::string plataforma_de(ValorTexto sistema, ValorTexto maquina);

// The system name and machine of the running system, as the active layer
// answers w16d_sistema for 0 and 4.
struct HechosSistema {
  Resultado<std::string> sistema;
  Resultado<std::string> maquina;
};
HechosSistema hechos_sistema();

// plataforma_de of the running system's facts.
std::string plataforma_actual();

// True exactly for "windows-x86_64": the Windows path rules apply.
bool es_windows(std::string_view plataforma);

// ".exe" for "windows-x86_64", ".elf" for any other platform.
std::string_view extension_de(std::string_view plataforma);

}  // namespace servicios
