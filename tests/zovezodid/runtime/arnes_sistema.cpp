/*
 * Sets up the harness that runs the emitted Windows routines with C++ functions in place of the
 * system calls. The options name the import slots, emit the routine families into one buffer and
 * size the tables and heap; the base class takes them before the constructor body hangs default
 * handlers on five of the slots. The two text conversions report failure by returning 0 and
 * leaving a code in ultimo_error, which the iat_lasterror handler reads back. Handlers of a test
 * can set that same field.
 */
#include "tests/zovezodid/runtime/arnes_sistema.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "zovezodid/runtime/archivos.h"
#include "zovezodid/runtime/sistema.h"
#include "zovezodid/runtime/xio.h"

using namespace zovezodid;

namespace prueba_sistema {

namespace {

// The import slots of every family.
OpcionesArnes opciones(const std::function<void(BufferCodigo&)>& extra) {
  OpcionesArnes o;
  o.slots = {
    "iat_get",      "iat_write",    "iat_utf",       "iat_open",      "iat_close",      "iat_read",
    "iat_alloc",    "iat_free",     "iat_cmd",       "iat_argv",      "iat_wide",       "iat_localfree",
    "iat_lasterror", "iat_filetype", "iat_filesize", "iat_finalpath", "iat_mkdir",      "iat_delete",
    "iat_rmdir",    "iat_move",     "iat_estado",    "iat_findfirst", "iat_findnext",   "iat_findclose",
    "iat_clock",    "iat_qpc",      "iat_qpf",       "iat_sleep",     "iat_env",        "iat_freeenv",
    "iat_cwd",      "iat_chdir",    "iat_computername", "iat_pid",    "iat_rtlversion", "iat_ppid",
    "iat_seek",     "iat_flush",
    "iat_wsastartup", "iat_wsasocket", "iat_closesocket", "iat_wsageterror", "iat_wsacleanup", "iat_connect",
    "iat_bind",     "iat_listen",   "iat_accept",    "iat_send",      "iat_recv",       "iat_getpeername",
    "iat_sendto",   "iat_recvfrom", "iat_getsockname", "iat_setsockopt", "iat_wsapoll",  "iat_ioctlsocket",
    "iat_shutdown", "iat_getsockopt",
  };
  // extra is captured by value, so the stored function does not depend on the constructor's
  // argument staying alive.
  o.rutinas = [extra](BufferCodigo& b) {
    emitir_xio_windows(b);
    emitir_wsys_args(b);
    emitir_wsys_linea_ruta(b);
    emitir_w13_fs(b);
    emitir_w14a_rename(b);
    emitir_w14b_estado(b);
    emitir_w14c_listar(b);
    emitir_w16a_tiempo(b);
    emitir_w16b_entorno(b);
    emitir_w16c_directorio(b);
    emitir_w16d_sistema(b);
    emitir_w17a_pid(b);
    // The default extra is empty, and calling an empty std::function would throw.
    if (extra) extra(b);
  };
  // socket_init and socket_refused lie 2048 and 2064 bytes after
  // socket_table, as in the arena.
  o.tablas = {{"path_scratch", 8192}, {"fd_table", 2048},   {"socket_table", 2048},
              {"socket_init", 16},    {"socket_refused", 256}};
  o.heap = size_t{96} << 20;
  return o;
}

}  // namespace

ArnesSistema::ArnesSistema(const std::function<void(BufferCodigo&)>& extra) : NucleoArnes(opciones(extra)) {
  en("iat_lasterror", [this](const Llamada&) { return uint64_t{ultimo_error}; });
  // The source length is taken as an explicit 32-bit byte count, so -1 does not mean a terminated
  // string here.
  en("iat_utf", [this](const Llamada& c) -> uint64_t {
    EXPECT_EQ(c.a[0], 65001u);
    std::u16string w;
    const std::string_view s(reinterpret_cast<const char*>(c.a[2]), static_cast<uint32_t>(c.a[3]));
    if (!decodificar_utf8(s, w)) {
      ultimo_error = 1113;
      return 0;
    }
    const auto cap = static_cast<uint32_t>(c.a[5]);
    // Capacity 0 only asks for the size: the four UTF-8 bytes of "año" give 3 units. A call with
    // room for them gets 6 bytes and no terminator.
    if (cap == 0) return w.size();
    if (w.size() > cap) {
      ultimo_error = 122;
      return 0;
    }
    std::memcpy(reinterpret_cast<void*>(c.a[4]), w.data(), 2 * w.size());
    return w.size();
  });
  en("iat_wide", [this](const Llamada& c) -> uint64_t {
    EXPECT_EQ(c.a[0], 65001u);
    EXPECT_EQ(static_cast<int32_t>(c.a[3]), -1);
    std::string s;
    if (!codificar_utf8(texto16(c.a[2]), s)) {
      ultimo_error = 1113;
      return 0;
    }
    // With a source length of -1 the terminator is part of the result, so "dir" counts as 4 bytes.
    s.push_back('\0');
    const auto cap = static_cast<uint32_t>(c.a[5]);
    if (cap == 0) return s.size();
    if (s.size() > cap) {
      ultimo_error = 122;
      return 0;
    }
    std::memcpy(reinterpret_cast<void*>(c.a[4]), s.data(), s.size());
    return s.size();
  });
  en("iat_alloc", [this](const Llamada& c) -> uint64_t {
    EXPECT_EQ(c.a[0], 0u);
    EXPECT_EQ(c.a[1], 16777217u);
    EXPECT_EQ(static_cast<uint32_t>(c.a[2]), 0x3000u);
    EXPECT_EQ(static_cast<uint32_t>(c.a[3]), 4u);
    ++buffers_vivos;
    // The memory is zeroed, as VirtualAlloc gives it; 16777217 bytes are 16 MiB plus one.
    return reinterpret_cast<uint64_t>(std::calloc(1, c.a[1]));
  });
  en("iat_free", [this](const Llamada& c) -> uint64_t {
    // VirtualFree requires size 0 when it releases a region.
    EXPECT_EQ(c.a[1], 0u);
    EXPECT_EQ(static_cast<uint32_t>(c.a[2]), 0x8000u);
    --buffers_vivos;
    std::free(reinterpret_cast<void*>(c.a[0]));
    return 1;
  });
}

char16_t* ArnesSistema::path_scratch() const { return reinterpret_cast<char16_t*>(direccion("path_scratch")); }
uint64_t* ArnesSistema::fd_table() const { return reinterpret_cast<uint64_t*>(direccion("fd_table")); }
uint64_t* ArnesSistema::socket_table() const { return reinterpret_cast<uint64_t*>(direccion("socket_table")); }
uint64_t* ArnesSistema::socket_init() const { return reinterpret_cast<uint64_t*>(direccion("socket_init")); }
uint8_t* ArnesSistema::socket_refused() const { return reinterpret_cast<uint8_t*>(direccion("socket_refused")); }

}  // namespace prueba_sistema
