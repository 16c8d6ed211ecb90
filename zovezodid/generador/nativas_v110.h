#pragma once

#include <cstdint>

#include "zovezodid/usos.h"
#include "zovezodid/x64/buffer.h"
#include "zovezodid/x64/enlace_realbits.h"

namespace zovezodid {

// CALL_NATIVE a at instruction ip: natives 22 to 69 become one call of their
// runtime routine of the native table (and add their emission uses to
// `usos`), 0 to 21 go to the native translation chain; 70 and above fail with
// "Windows 1.10M: primitiva no soportada".
void traducir_nativa_v110(BufferCodigo& buffer, uint32_t a, int64_t ip, const EnlaceRealbits& enlace, Usos& usos);

}  // namespace zovezodid
