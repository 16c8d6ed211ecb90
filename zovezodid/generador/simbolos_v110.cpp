#include "zovezodid/generador/simbolos_v110.h"

#include <array>
#include <string_view>

namespace zovezodid {

namespace {

// .idata starts at RVA 0x401000, .arena at 0x402000.
constexpr int64_t kIdata = 0x400000;
constexpr int64_t kArena = 0x401000;

constexpr int64_t kKernel32 = kIdata + 0xD0;
constexpr int64_t kKernel32Procesos = kIdata + 0x8A0;
constexpr int64_t kShell32 = kIdata + 0x410;
constexpr int64_t kNtdll = kIdata + 0x690;

constexpr int64_t kGcMeta = kArena + 64;
constexpr int64_t kFinHeap = kArena + 0x4000000;
constexpr int64_t kFdTable = kFinHeap + 0x2000;
constexpr int64_t kProcTable = kFdTable + 2048;
constexpr int64_t kSocketTable = kFdTable + 0x2000;
constexpr int64_t kSocketInit = kSocketTable + 2048;
constexpr int64_t kSocketRefused = kSocketTable + 2064;

// First KERNEL32.dll table, by slot.
constexpr std::array<std::string_view, 37> kSlotsKernel32 = {
    "iat_get",      "iat_write",        "iat_exit",      "iat_utf",      "iat_open",
    "iat_close",    "iat_read",         "iat_alloc",     "iat_free",     "iat_cmd",
    "iat_wide",     "iat_localfree",    "iat_lasterror", "iat_filetype", "iat_filesize",
    "iat_finalpath", "iat_mkdir",       "iat_delete",    "iat_rmdir",    "iat_move",
    "iat_estado",   "iat_findfirst",    "iat_findnext",  "iat_findclose", "iat_setattr",
    "iat_seek",     "iat_flush",        "iat_clock",     "iat_qpc",      "iat_qpf",
    "iat_sleep",    "iat_env",          "iat_freeenv",   "iat_cwd",      "iat_chdir",
    "iat_computername", "iat_pid",
};

// Second KERNEL32.dll table, by slot.
constexpr std::array<std::string_view, 10> kSlotsKernel32Procesos = {
    "iat_duplicate", "iat_attrinit", "iat_attrupdate", "iat_attrdelete", "iat_createproc",
    "iat_waitproc",  "iat_exitcode", "iat_pipe",       "iat_openproc",   "iat_terminateproc",
};

// WS2_32.dll table, by slot.
constexpr std::array<std::string_view, 20> kSlotsWs2 = {
    "iat_wsastartup", "iat_wsasocket", "iat_closesocket", "iat_wsageterror", "iat_wsacleanup",
    "iat_connect",    "iat_bind",      "iat_listen",      "iat_accept",      "iat_send",
    "iat_recv",       "iat_getpeername", "iat_sendto",    "iat_recvfrom",    "iat_getsockname",
    "iat_setsockopt", "iat_wsapoll",   "iat_ioctlsocket", "iat_shutdown",    "iat_getsockopt",
};

template <size_t N>
void plantar_tabla(BufferCodigo& buffer, const std::array<std::string_view, N>& nombres, int64_t base,
                   int desde, int hasta) {
  for (int i = desde; i <= hasta; ++i) plantar_simbolo(buffer, nombres.at(i), base + 8 * i);
}

}  // namespace

int64_t ampliacion_arena(bool arena_128) { return arena_128 ? 0x4000000 : 0; }

void plantar_kernel32(BufferCodigo& buffer, int desde, int hasta) {
  plantar_tabla(buffer, kSlotsKernel32, kKernel32, desde, hasta);
}

std::string_view nombre_slot_kernel32(int slot) { return kSlotsKernel32.at(static_cast<size_t>(slot)); }

void plantar_kernel32_procesos(BufferCodigo& buffer, int desde, int hasta) {
  plantar_tabla(buffer, kSlotsKernel32Procesos, kKernel32Procesos, desde, hasta);
}

void plantar_ws2(BufferCodigo& buffer, int64_t tabla, int slot) {
  plantar_tabla(buffer, kSlotsWs2, kIdata + tabla, slot, slot);
}

void plantar_iat_argv(BufferCodigo& buffer) { plantar_simbolo(buffer, "iat_argv", kShell32); }
void plantar_iat_rtlversion(BufferCodigo& buffer) { plantar_simbolo(buffer, "iat_rtlversion", kNtdll); }
void plantar_iat_ppid(BufferCodigo& buffer) { plantar_simbolo(buffer, "iat_ppid", kNtdll + 8); }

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
