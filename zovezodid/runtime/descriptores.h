#pragma once

#include <string_view>

namespace zovezodid {

struct BufferCodigo;

// File descriptors: open, close, read, write, seek, flush.
void emitir_w15b_abrir(BufferCodigo& buffer);
void emitir_w15c_leer(BufferCodigo& buffer);
void emitir_w15d_posicionar(BufferCodigo& buffer);

}  // namespace zovezodid
