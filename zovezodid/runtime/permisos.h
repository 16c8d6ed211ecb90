#pragma once

#include <string_view>

namespace zovezodid {

struct BufferCodigo;

// Read-only permission natives and their import-slot symbols.
void emitir_w15a_permisos(BufferCodigo& buffer);
void emitir_w110n_permisos_ruta(BufferCodigo& buffer);
void emitir_w110n_permisos_handle(BufferCodigo& buffer);
void simbolos_iat_permisos(BufferCodigo& buffer);

}  // namespace zovezodid
