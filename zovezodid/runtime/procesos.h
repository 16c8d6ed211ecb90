#pragma once

#include <string_view>

namespace zovezodid {

struct BufferCodigo;

// Child processes, pipes and signals.
void emitir_w17b_procesos(BufferCodigo& buffer);
void emitir_w17c_tuberia(BufferCodigo& buffer);
void emitir_w17d_senal(BufferCodigo& buffer);
void emitir_w110n_senal_hijo(BufferCodigo& buffer);

}  // namespace zovezodid
