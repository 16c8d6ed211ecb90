#pragma once

namespace zovezodid {

struct BufferCodigo;

// Reals and text conversion: xreal_bin to xtext_join, in that order.
void emitir_reales_texto(BufferCodigo& buffer);

}  // namespace zovezodid
