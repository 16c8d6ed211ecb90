#pragma once

#include "zovezodid/x64/buffer.h"

// The value runtimes of the bootstrap stages: the current value runtime's
// emitters with fewer routines and a collection threshold of 0x40000 bytes.
// They reach the system only through fatal, write and truth of the base
// runtime emitted into the same buffer.
namespace zovezodid {

// Stage 2: a bump allocator in r12 up to arena_fin (no headers, no
// collector), cadenas and arreglos; no mapas, no reals.
void runtime_heap_windows_etapa2(BufferCodigo& buffer);

// Stage 3: the collected heap, cadenas, arreglos and mapas; a real is fatal
// to xh_print.
void runtime_heap_etapa3(BufferCodigo& buffer);

// Stage 4: stage 3 with the real routines and xreal_print on its own. The
// threshold is the current 0x400000 for a hashed buffer, 0x40000 for a plain
// one.
void runtime_heap_etapa4(BufferCodigo& buffer);

// Stage 5: the current value runtime with the stage threshold.
void runtime_heap_etapa5(BufferCodigo& buffer);

}  // namespace zovezodid
