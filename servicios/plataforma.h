#pragma once

#include <string>

#include "servicios/valor_texto.h"

namespace servicios {

// The platform of a system name and machine name (as w16d_sistema gives them
// for 0 and 4): "linux-x86_64", "linux-arm64", "windows-x86_64", or "" for
// any other pair, a value that is not a text included.
std::string plataforma_de(ValorTexto sistema, ValorTexto maquina);

}  // namespace servicios
