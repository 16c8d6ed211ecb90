#pragma once

#include <string_view>

namespace zovezodid {

struct BufferCodigo;

// Clocks, environment, working directory, system facts and process ids.
void emitir_w16a_tiempo(BufferCodigo& buffer);
void emitir_w16b_entorno(BufferCodigo& buffer);
void emitir_w16c_directorio(BufferCodigo& buffer);
void emitir_w16d_sistema(BufferCodigo& buffer);
void emitir_w17a_pid(BufferCodigo& buffer);

}  // namespace zovezodid
