#pragma once

namespace zovezodid {

struct BufferCodigo;

// Mapas: xm_new to xm_keys, in that order.
void emitir_mapas(BufferCodigo& buffer);

}  // namespace zovezodid
