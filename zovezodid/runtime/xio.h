#pragma once

#include <string_view>

namespace zovezodid {

struct BufferCodigo;

// Whole-file input and output, arguments, the failure line, line input and canonical paths.
void emitir_xio_windows(BufferCodigo& buffer);
void emitir_wsys_args(BufferCodigo& buffer);
void emitir_wsys_linea_ruta(BufferCodigo& buffer);

}  // namespace zovezodid
