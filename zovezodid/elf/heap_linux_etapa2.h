#pragma once

namespace zovezodid {

struct BufferCodigo;

// The value runtime of a Linux stage-2 program: the routines of the Windows
// stage-2 runtime, whose bump allocator is bounded by the fin_heap word at
// r14-0x08 in place of the label arena_fin.
void runtime_heap_linux_etapa2(BufferCodigo& buffer);

}  // namespace zovezodid
