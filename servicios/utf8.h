#pragma once

#include "comun/utf8.h"

namespace servicios {

// True when the bytes are well-formed UTF-8 (comun/utf8.h).
using comun::utf8_valido;

}  // namespace servicios
