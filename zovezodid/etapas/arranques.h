#pragma once

#include <cstdint>

#include "zovezodid/x64/buffer.h"

// Start-ups of the bootstrap stages: nulo globals, call of fn:0, exit status
// 0 through win_exit, with the stack limit 0x80000 bytes below the entry rsp.
namespace zovezodid {

// Stages 1 and 2: r14 holds the stack limit itself; no runtime context, r12
// untouched. 26 bytes plus 4 per global.
void arranque_windows_etapa1(BufferCodigo& buffer, int64_t globales);

// Stage 2: lea r12,[rip+arena_inicio], the bump pointer, then the stage-1
// start-up.
void arranque_windows_etapa2(BufferCodigo& buffer, int64_t globales);

// Stages 3 to 5d: the current start-up with the smaller reserve (runtime
// context below gc_meta, heap from arena_inicio to arena_fin). 63 bytes plus
// 4 per global.
void arranque_windows_etapa3(BufferCodigo& buffer, int64_t globales);

}  // namespace zovezodid
