#pragma once

namespace zovezodid {

struct BufferCodigo;

// Cadenas, arreglos and printing: xh_array to xh_print, in that order.
void emitir_cadenas_arreglos(BufferCodigo& buffer);

}  // namespace zovezodid
