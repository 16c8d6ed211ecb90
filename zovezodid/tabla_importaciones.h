#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "zovezodid/usos.h"

// The imports of generated programs: one row per import slot (DLL, function,
// symbol, the uses that bind the symbol), grouped by address table in slot
// order. The image writers take the DLLs and functions of their tables from
// here, the code generators and the runtime emitters the symbols.
namespace zovezodid {

enum class TablaIat {
  kernel32,           // .idata offset 208 (RVA 0x4010D0)
  shell32,            // 1040
  ntdll,              // 1680
  kernel32_procesos,  // 2208, second KERNEL32.dll descriptor
  ws2,                // 2720, or 3584 with the 1.10 socket tables
  tuberia,            // 1880, the pipe patch's own descriptor
  permisos_lectura,   // 400: KERNEL32.dll slot 24 as the permission patch leaves it
  permisos_escritura, // 2016, the permission patch's own descriptor
};

struct FilaImportacion {
  TablaIat tabla;
  std::string_view dll;
  std::string_view funcion;
  std::string_view simbolo;
  // The uses whose routines call through the slot: the current driver binds
  // the symbol when the program has one of them, and in every program when
  // there are none.
  Usos liga = 0;
};

inline constexpr FilaImportacion kImportaciones[] = {
    {TablaIat::kernel32, "KERNEL32.dll", "GetStdHandle", "iat_get"},
    {TablaIat::kernel32, "KERNEL32.dll", "WriteFile", "iat_write"},
    {TablaIat::kernel32, "KERNEL32.dll", "ExitProcess", "iat_exit"},
    {TablaIat::kernel32, "KERNEL32.dll", "MultiByteToWideChar", "iat_utf"},
    {TablaIat::kernel32, "KERNEL32.dll", "CreateFileW", "iat_open"},
    {TablaIat::kernel32, "KERNEL32.dll", "CloseHandle", "iat_close"},
    {TablaIat::kernel32, "KERNEL32.dll", "ReadFile", "iat_read"},
    {TablaIat::kernel32, "KERNEL32.dll", "VirtualAlloc", "iat_alloc"},
    {TablaIat::kernel32, "KERNEL32.dll", "VirtualFree", "iat_free"},
    {TablaIat::kernel32, "KERNEL32.dll", "GetCommandLineW", "iat_cmd"},
    {TablaIat::kernel32, "KERNEL32.dll", "WideCharToMultiByte", "iat_wide"},
    {TablaIat::kernel32, "KERNEL32.dll", "LocalFree", "iat_localfree"},
    {TablaIat::kernel32, "KERNEL32.dll", "GetLastError", "iat_lasterror"},
    {TablaIat::kernel32, "KERNEL32.dll", "GetFileType", "iat_filetype"},
    {TablaIat::kernel32, "KERNEL32.dll", "GetFileSizeEx", "iat_filesize"},
    {TablaIat::kernel32, "KERNEL32.dll", "GetFinalPathNameByHandleW", "iat_finalpath"},
    {TablaIat::kernel32, "KERNEL32.dll", "CreateDirectoryW", "iat_mkdir"},
    {TablaIat::kernel32, "KERNEL32.dll", "DeleteFileW", "iat_delete"},
    {TablaIat::kernel32, "KERNEL32.dll", "RemoveDirectoryW", "iat_rmdir"},
    {TablaIat::kernel32, "KERNEL32.dll", "MoveFileExW", "iat_move"},
    {TablaIat::kernel32, "KERNEL32.dll", "GetFileAttributesExW", "iat_estado"},
    {TablaIat::kernel32, "KERNEL32.dll", "FindFirstFileW", "iat_findfirst"},
    {TablaIat::kernel32, "KERNEL32.dll", "FindNextFileW", "iat_findnext"},
    {TablaIat::kernel32, "KERNEL32.dll", "FindClose", "iat_findclose"},
    {TablaIat::kernel32, "KERNEL32.dll", "SetFileAttributesW", "iat_setattr"},
    {TablaIat::kernel32, "KERNEL32.dll", "SetFilePointerEx", "iat_seek"},
    {TablaIat::kernel32, "KERNEL32.dll", "FlushFileBuffers", "iat_flush"},
    {TablaIat::kernel32, "KERNEL32.dll", "GetSystemTimePreciseAsFileTime", "iat_clock"},
    {TablaIat::kernel32, "KERNEL32.dll", "QueryPerformanceCounter", "iat_qpc"},
    {TablaIat::kernel32, "KERNEL32.dll", "QueryPerformanceFrequency", "iat_qpf"},
    {TablaIat::kernel32, "KERNEL32.dll", "Sleep", "iat_sleep"},
    {TablaIat::kernel32, "KERNEL32.dll", "GetEnvironmentStringsW", "iat_env"},
    {TablaIat::kernel32, "KERNEL32.dll", "FreeEnvironmentStringsW", "iat_freeenv"},
    {TablaIat::kernel32, "KERNEL32.dll", "GetCurrentDirectoryW", "iat_cwd"},
    {TablaIat::kernel32, "KERNEL32.dll", "SetCurrentDirectoryW", "iat_chdir"},
    {TablaIat::kernel32, "KERNEL32.dll", "GetComputerNameW", "iat_computername"},
    {TablaIat::kernel32, "KERNEL32.dll", "GetCurrentProcessId", "iat_pid"},
    {TablaIat::shell32, "SHELL32.dll", "CommandLineToArgvW", "iat_argv"},
    {TablaIat::ntdll, "ntdll.dll", "RtlGetVersion", "iat_rtlversion"},
    {TablaIat::ntdll, "ntdll.dll", "NtQueryInformationProcess", "iat_ppid"},
    {TablaIat::kernel32_procesos, "KERNEL32.dll", "DuplicateHandle", "iat_duplicate", uso::procesos},
    {TablaIat::kernel32_procesos, "KERNEL32.dll", "InitializeProcThreadAttributeList", "iat_attrinit", uso::procesos},
    {TablaIat::kernel32_procesos, "KERNEL32.dll", "UpdateProcThreadAttribute", "iat_attrupdate", uso::procesos},
    {TablaIat::kernel32_procesos, "KERNEL32.dll", "DeleteProcThreadAttributeList", "iat_attrdelete", uso::procesos},
    {TablaIat::kernel32_procesos, "KERNEL32.dll", "CreateProcessW", "iat_createproc", uso::procesos},
    {TablaIat::kernel32_procesos, "KERNEL32.dll", "WaitForSingleObject", "iat_waitproc", uso::procesos},
    {TablaIat::kernel32_procesos, "KERNEL32.dll", "GetExitCodeProcess", "iat_exitcode", uso::procesos},
    {TablaIat::kernel32_procesos, "KERNEL32.dll", "CreatePipe", "iat_pipe", uso::tuberias},
    {TablaIat::kernel32_procesos, "KERNEL32.dll", "OpenProcess", "iat_openproc", uso::senales},
    {TablaIat::kernel32_procesos, "KERNEL32.dll", "TerminateProcess", "iat_terminateproc", uso::senales},
    {TablaIat::ws2, "WS2_32.dll", "WSAStartup", "iat_wsastartup", uso::sockets},
    {TablaIat::ws2, "WS2_32.dll", "WSASocketW", "iat_wsasocket", uso::sockets},
    {TablaIat::ws2, "WS2_32.dll", "closesocket", "iat_closesocket", uso::sockets},
    {TablaIat::ws2, "WS2_32.dll", "WSAGetLastError", "iat_wsageterror", uso::sockets},
    {TablaIat::ws2, "WS2_32.dll", "WSACleanup", "iat_wsacleanup", uso::sockets},
    {TablaIat::ws2, "WS2_32.dll", "connect", "iat_connect", uso::connect},
    {TablaIat::ws2, "WS2_32.dll", "bind", "iat_bind", uso::bind},
    {TablaIat::ws2, "WS2_32.dll", "listen", "iat_listen", uso::listen},
    {TablaIat::ws2, "WS2_32.dll", "accept", "iat_accept", uso::accept},
    {TablaIat::ws2, "WS2_32.dll", "send", "iat_send", uso::send},
    {TablaIat::ws2, "WS2_32.dll", "recv", "iat_recv", uso::recv},
    {TablaIat::ws2, "WS2_32.dll", "getpeername", "iat_getpeername", uso::recv},
    {TablaIat::ws2, "WS2_32.dll", "sendto", "iat_sendto", uso::sendto},
    {TablaIat::ws2, "WS2_32.dll", "recvfrom", "iat_recvfrom", uso::recvfrom},
    {TablaIat::ws2, "WS2_32.dll", "getsockname", "iat_getsockname", uso::sockets_110},
    {TablaIat::ws2, "WS2_32.dll", "setsockopt", "iat_setsockopt", uso::sockets_110},
    {TablaIat::ws2, "WS2_32.dll", "WSAPoll", "iat_wsapoll", uso::espera_sockets},
    {TablaIat::ws2, "WS2_32.dll", "ioctlsocket", "iat_ioctlsocket", uso::no_bloqueante},
    {TablaIat::ws2, "WS2_32.dll", "shutdown", "iat_shutdown", uso::shutdown},
    {TablaIat::ws2, "WS2_32.dll", "getsockopt", "iat_getsockopt", uso::getsockopt},
    {TablaIat::tuberia, "KERNEL32.dll", "PeekNamedPipe", "iat_peekpipe",
     uso::espera_sockets | uso::no_bloqueante},
    {TablaIat::tuberia, "KERNEL32.dll", "SetNamedPipeHandleState", "iat_setpipestate",
     uso::espera_sockets | uso::no_bloqueante},
    {TablaIat::permisos_lectura, "KERNEL32.dll", "GetFileInformationByHandleEx", "iat_getbasic", uso::permisos},
    {TablaIat::permisos_escritura, "KERNEL32.dll", "SetFileInformationByHandle", "iat_setbasic", uso::permisos},
};

inline constexpr size_t kNumImportaciones = std::size(kImportaciones);

// Position of a row in kImportaciones.
constexpr size_t indice_importacion(const FilaImportacion& f) { return static_cast<size_t>(&f - kImportaciones); }

// .idata offset of the WS2_32.dll address table.
inline constexpr int64_t kIatWs2 = 2720;
inline constexpr int64_t kIatWs2Tablas110 = 3584;

// .idata offset of an address table (the WS2_32.dll one without the 1.10
// socket tables).
constexpr int64_t desplazamiento_tabla_iat(TablaIat t) {
  switch (t) {
    case TablaIat::kernel32: return 208;
    case TablaIat::shell32: return 1040;
    case TablaIat::ntdll: return 1680;
    case TablaIat::kernel32_procesos: return 2208;
    case TablaIat::ws2: return kIatWs2;
    case TablaIat::tuberia: return 1880;
    case TablaIat::permisos_lectura: return 400;
    case TablaIat::permisos_escritura: return 2016;
  }
  return 0;
}

// The rows of one address table, in slot order.
struct FilasTabla {
  const FilaImportacion* primera;
  size_t cuenta;
  constexpr const FilaImportacion* begin() const { return primera; }
  constexpr const FilaImportacion* end() const { return primera + cuenta; }
  constexpr size_t size() const { return cuenta; }
  constexpr const FilaImportacion& operator[](size_t slot) const { return primera[slot]; }
};

constexpr FilasTabla filas_tabla(TablaIat t) {
  size_t i = 0;
  while (i < std::size(kImportaciones) && kImportaciones[i].tabla != t) ++i;
  size_t n = 0;
  while (i + n < std::size(kImportaciones) && kImportaciones[i + n].tabla == t) ++n;
  return FilasTabla{kImportaciones + i, n};
}

// Slot of a symbol in its table (a compile-time error if there is none).
constexpr size_t slot_iat(std::string_view simbolo) {
  for (size_t i = 0; i < std::size(kImportaciones); ++i) {
    if (kImportaciones[i].simbolo != simbolo) continue;
    size_t primera = i;
    while (primera > 0 && kImportaciones[primera - 1].tabla == kImportaciones[i].tabla) --primera;
    return i - primera;
  }
  throw "simbolo de importacion desconocido";
}

constexpr TablaIat tabla_de(std::string_view simbolo) {
  for (const FilaImportacion& f : kImportaciones)
    if (f.simbolo == simbolo) return f.tabla;
  throw "simbolo de importacion desconocido";
}

// Value of an import-slot symbol: the slot's RVA (.idata at RVA 0x401000)
// minus 0x1000, for a table at .idata offset `tabla`.
constexpr int64_t valor_iat(int64_t tabla, size_t slot) { return 0x400000 + tabla + 8 * static_cast<int64_t>(slot); }

// The value of a symbol whose table lies at its usual offset.
constexpr int64_t valor_iat(std::string_view simbolo) {
  return valor_iat(desplazamiento_tabla_iat(tabla_de(simbolo)), slot_iat(simbolo));
}

static_assert(filas_tabla(TablaIat::kernel32).size() == 37);
static_assert(valor_iat("iat_getbasic") == 0x400000 + 400 && valor_iat("iat_setbasic") == 0x400000 + 2016);
static_assert(valor_iat("iat_peekpipe") == 0x400000 + 1880 && valor_iat("iat_setpipestate") == 0x400000 + 1888);
static_assert(valor_iat("iat_setattr") == valor_iat("iat_getbasic"), "the permission patch reuses slot 24");

}  // namespace zovezodid
