#pragma once

#include <cstdint>

#include "zovezodid/x64/buffer.h"

namespace zovezodid {

// The start-ups of Linux programs. Each maps a 1 MiB stack of its own (r14 =
// its start + 4 KiB, the stack limit; rsp = its end), sets r13 = 0, pushes
// one nulo slot per global (r15 = the last), calls fn:0 and ends through
// exit with status 0. A failed mapping jumps to fatal. They reference fatal,
// fn:0 and exit and define no label.

// Stage 1: 76 + 4 bytes per global.
void arranque_linux(BufferCodigo& buffer, int64_t globales);
// Stage 2: also maps the 16 MiB heap: r12 = its start, fin_heap (r14-0x08) =
// its end. 133 + 4 per global.
void arranque_linux_etapa2(BufferCodigo& buffer, int64_t globales);
// Stages 3 to 5b: base_pila (r14-0x10) = the stack top before the globals,
// then the heap as in stage 2 with inicio_heap (r14-0x18) too. 141 + 4 per
// global.
void arranque_linux_etapa3(BufferCodigo& buffer, int64_t globales);

}  // namespace zovezodid
