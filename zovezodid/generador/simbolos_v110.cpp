#include "zovezodid/generador/simbolos_v110.h"

#include <string_view>

#include "zovezodid/fallo.h"
#include "zovezodid/tabla_importaciones.h"

namespace zovezodid {

namespace {

// .idata starts at RVA 0x401000, .arena at 0x402000.
constexpr int64_t kArena = 0x401000;

constexpr int64_t kGcMeta = kArena + 64;
constexpr int64_t kFinHeap = kArena + 0x4000000;
constexpr int64_t kFdTable = kFinHeap + 0x2000;
constexpr int64_t kProcTable = kFdTable + 2048;
constexpr int64_t kSocketTable = kFdTable + 0x2000;
constexpr int64_t kSocketInit = kSocketTable + 2048;
constexpr int64_t kSocketRefused = kSocketTable + 2064;

// Slots desde to hasta (both included) of an address table at .idata offset
// `tabla`.
void plantar_tabla(BufferCodigo& buffer, TablaIat t, int64_t tabla, int desde, int hasta) {
  const FilasTabla filas = filas_tabla(t);
  for (int i = desde; i <= hasta; ++i) {
    const auto slot = static_cast<size_t>(i);
    if (slot >= filas.size()) fatal();
    plantar_simbolo(buffer, filas[slot].simbolo, valor_iat(tabla, slot));
  }
}

void plantar_tabla(BufferCodigo& buffer, TablaIat t, int desde, int hasta) {
  plantar_tabla(buffer, t, desplazamiento_tabla_iat(t), desde, hasta);
}

}  // namespace

int64_t ampliacion_arena(bool arena_128) { return arena_128 ? 0x4000000 : 0; }

void plantar_kernel32(BufferCodigo& buffer, int desde, int hasta) {
  plantar_tabla(buffer, TablaIat::kernel32, desde, hasta);
}

std::string_view nombre_slot_kernel32(int slot) {
  const FilasTabla filas = filas_tabla(TablaIat::kernel32);
  const auto i = static_cast<size_t>(slot);
  if (i >= filas.size()) fatal();
  return filas[i].simbolo;
}

void plantar_kernel32_procesos(BufferCodigo& buffer, int desde, int hasta) {
  plantar_tabla(buffer, TablaIat::kernel32_procesos, desde, hasta);
}

void plantar_ws2(BufferCodigo& buffer, int64_t tabla, int slot) {
  plantar_tabla(buffer, TablaIat::ws2, tabla, slot, slot);
}

void plantar_iat_argv(BufferCodigo& buffer) { plantar_simbolo(buffer, "iat_argv", valor_iat("iat_argv")); }
void plantar_iat_rtlversion(BufferCodigo& buffer) {
  plantar_simbolo(buffer, "iat_rtlversion", valor_iat("iat_rtlversion"));
}
void plantar_iat_ppid(BufferCodigo& buffer) { plantar_simbolo(buffer, "iat_ppid", valor_iat("iat_ppid")); }

void plantar_heap(BufferCodigo& buffer, int64_t ampliacion) {
  plantar_simbolo(buffer, "gc_meta", kGcMeta);
  plantar_simbolo(buffer, "arena_inicio", kGcMeta);
  plantar_simbolo(buffer, "arena_fin", kFinHeap + ampliacion);
  plantar_simbolo(buffer, "path_scratch", kFinHeap + ampliacion);
}

void plantar_fd_table(BufferCodigo& buffer, int64_t ampliacion) {
  plantar_simbolo(buffer, "fd_table", kFdTable + ampliacion);
}

void plantar_proc_table(BufferCodigo& buffer, int64_t ampliacion) {
  plantar_simbolo(buffer, "proc_table", kProcTable + ampliacion);
}

void plantar_socket_table(BufferCodigo& buffer, int64_t ampliacion) {
  plantar_simbolo(buffer, "socket_table", kSocketTable + ampliacion);
  plantar_simbolo(buffer, "socket_init", kSocketInit + ampliacion);
}

void plantar_socket_refused(BufferCodigo& buffer, int64_t ampliacion) {
  plantar_simbolo(buffer, "socket_refused", kSocketRefused + ampliacion);
}

}  // namespace zovezodid
