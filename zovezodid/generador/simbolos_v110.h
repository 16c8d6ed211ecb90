#pragma once

#include <cstdint>
#include <string_view>

#include "zovezodid/x64/buffer.h"

namespace zovezodid {

// Fixed symbols of an image: import slots and arena objects. A symbol's value
// is the RVA of its object minus 0x1000 (the RVA of the first code byte).

// 0x4000000 with the 128 MiB heap, else 0: added to every arena object above
// the heap.
int64_t ampliacion_arena(bool arena_128);

// KERNEL32.dll slots desde to hasta (both included) of the first import
// table, iat_get (0) to iat_pid (36).
void plantar_kernel32(BufferCodigo& buffer, int desde, int hasta);
// The symbol of slot i of that table.
std::string_view nombre_slot_kernel32(int slot);
// The slots of the second KERNEL32.dll table, desde to hasta (0 iat_duplicate
// to 9 iat_terminateproc).
void plantar_kernel32_procesos(BufferCodigo& buffer, int desde, int hasta);
// WS2_32.dll slot `slot` (0 iat_wsastartup to 19 iat_getsockopt) of the table
// at .idata offset `tabla`.
void plantar_ws2(BufferCodigo& buffer, int64_t tabla, int slot);

// The SHELL32.dll and ntdll.dll slots.
void plantar_iat_argv(BufferCodigo& buffer);
void plantar_iat_rtlversion(BufferCodigo& buffer);
void plantar_iat_ppid(BufferCodigo& buffer);

// Arena objects.
void plantar_heap(BufferCodigo& buffer, int64_t ampliacion);  // gc_meta, arena_inicio, arena_fin, path_scratch
void plantar_fd_table(BufferCodigo& buffer, int64_t ampliacion);
void plantar_proc_table(BufferCodigo& buffer, int64_t ampliacion);
void plantar_socket_table(BufferCodigo& buffer, int64_t ampliacion);  // socket_table, socket_init
void plantar_socket_refused(BufferCodigo& buffer, int64_t ampliacion);

}  // namespace zovezodid
