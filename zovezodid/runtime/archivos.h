#pragma once

#include <string_view>

namespace zovezodid {

struct BufferCodigo;

// File-system natives: directories, delete, rename, status and listing.
void emitir_w13_fs(BufferCodigo& buffer);
void emitir_w14a_rename(BufferCodigo& buffer);
void emitir_w14b_estado(BufferCodigo& buffer);
void emitir_w14c_listar(BufferCodigo& buffer);

}  // namespace zovezodid
