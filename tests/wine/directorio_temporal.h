#pragma once

// The wine harness's name for the common temporary directory of the tests.

#include "tests/comun/proceso.h"

namespace wine {

using DirectorioTemporal = zovezodid::prueba::DirectorioTemporal;

}  // namespace wine
