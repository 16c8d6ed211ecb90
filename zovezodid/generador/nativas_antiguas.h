#pragma once

#include <cstdint>
#include <string_view>

#include "zovezodid/tabla_nativas.h"
#include "zovezodid/x64/buffer.h"
#include "zovezodid/x64/enlace_realbits.h"

namespace zovezodid {

// CALL_NATIVE a at ip in a driver of levels 1.0 to 1.6 that knows the natives
// below `umbral`: natives 22 to umbral - 1 become one call of their runtime
// routine (the native table's older one where it has one) and add their uses
// to `usos`; natives from umbral on fail with `rechazo`, or when it is empty
// go to nativa_linea_ruta as natives 0 to 21 do (which fails with its own
// message for a native it does not know).
void traducir_nativa_antigua(BufferCodigo& buffer, uint32_t a, int64_t ip, const EnlaceRealbits& enlace,
                             Usos& usos, uint32_t umbral, std::string_view rechazo);

}  // namespace zovezodid
