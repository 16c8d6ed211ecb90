#pragma once

namespace zovezodid {

struct BufferCodigo;

// Reals and text conversion: xreal_bin to xtext_join, in that order.
void emitir_reales_texto(BufferCodigo& buffer);
// Reals without text conversion: xreal_bin to xreal_to_int, then xreal_print
// on its own.
void emitir_reales_impresion(BufferCodigo& buffer);

}  // namespace zovezodid
