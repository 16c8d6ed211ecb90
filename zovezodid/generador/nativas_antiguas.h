#pragma once

#include <cstdint>
#include <string_view>

#include "zovezodid/x64/buffer.h"
#include "zovezodid/x64/enlace_realbits.h"

namespace zovezodid {

// The emission flags of the drivers of levels 1.4 to 1.6, all falso at the
// start of a translation and set while CALL_NATIVE is translated.
struct BanderasAntiguas {
  bool usa_estado = false;             // 26
  bool usa_listar = false;             // 27
  bool usa_permisos = false;           // 28
  bool usa_descriptores = false;       // 29 to 34
  bool usa_lectura_escritura = false;  // 31, 32
  bool usa_posicionar = false;         // 33, 34
};

// CALL_NATIVE a (22 <= a <= 41) as one call of its runtime routine in these
// drivers (the native table's older one where it has one); sets the flags of
// the native's uses.
void llamar_nativa_antigua(BufferCodigo& buffer, uint32_t a, BanderasAntiguas& banderas);

// The native dispatch of a driver of levels 1.4 to 1.6: natives from umbral
// on (at most NUM_NATIVAS) fail with `rechazo`, 0 to 21 go to
// nativa_linea_ruta, the others through llamar_nativa_antigua.
void traducir_nativa_antigua(BufferCodigo& buffer, uint32_t a, int64_t ip, const EnlaceRealbits& enlace,
                             BanderasAntiguas& banderas, uint32_t umbral, std::string_view rechazo);

}  // namespace zovezodid
