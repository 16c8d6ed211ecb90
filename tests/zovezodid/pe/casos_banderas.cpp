/*
 * Lists the sets of usage flags to test and works out, for a given set, the imports and
 * descriptors its image must contain. Each Fila row carries a condition on the flags;
 * importaciones_esperadas runs the row tables through agregar, which keeps the rows whose
 * condition holds and asks nombre_movil for the name offsets that depend on the flags.
 * descriptores_esperados derives the matching descriptors from the same conditions, in the same
 * DLL order. Row addresses, descriptor offsets and conditions describe one layout, so they have to
 * change together.
 */
#include "tests/zovezodid/pe/casos_banderas.h"

namespace prueba_pe {

using zovezodid::BanderasUso;
namespace uso = zovezodid::uso;

namespace {

BanderasUso si(bool condicion, BanderasUso b) { return condicion ? b : 0; }

constexpr BanderasUso kIpv4 = uso::sockets | uso::connect | uso::bind | uso::listen | uso::accept | uso::send |
                              uso::recv | uso::sendto | uso::recvfrom;
constexpr BanderasUso kS110 = kIpv4 | uso::sockets_110;

}  // namespace

// Builds the socket part first and then crosses it with the five independent flags: (1 + 32 * 4 +
// 16) * 32 = 4640 sets, without duplicates.
std::vector<BanderasUso> banderas_validas() {
  // The socket part: none; IPv4 flags without the 1.10 tables; the 1.10
  // tables with any of their four late flags.
  std::vector<BanderasUso> sockets{0};
  // The five bits of ipv4 vary freely, while recv counts steps, since sendto comes only with recv
  // and recvfrom only with sendto. For example, ipv4 = 5 and recv = 2 give sockets, connect,
  // listen, recv and sendto.
  for (int ipv4 = 0; ipv4 < 32; ++ipv4)
    for (int recv = 0; recv < 4; ++recv)  // none, recv, +sendto, +recvfrom
      sockets.push_back(uso::sockets | si(ipv4 & 1, uso::connect) | si(ipv4 & 2, uso::bind) |
                        si(ipv4 & 4, uso::listen) | si(ipv4 & 8, uso::accept) | si(ipv4 & 16, uso::send) |
                        si(recv >= 1, uso::recv) | si(recv >= 2, uso::sendto) | si(recv >= 3, uso::recvfrom));
  // The 1.10 tables come only with the complete IPv4 set, so that their slots can follow directly
  // on that of recvfrom.
  for (int tardias = 0; tardias < 16; ++tardias)
    sockets.push_back(kS110 | si(tardias & 1, uso::espera_sockets) | si(tardias & 2, uso::no_bloqueante) |
                      si(tardias & 4, uso::shutdown) | si(tardias & 8, uso::getsockopt));
  std::vector<BanderasUso> todas;
  for (BanderasUso s : sockets)
    for (int libres = 0; libres < 32; ++libres)
      todas.push_back(s | si(libres & 1, uso::procesos) | si(libres & 2, uso::arena_128) |
                      si(libres & 4, uso::tuberias) | si(libres & 8, uso::senales) | si(libres & 16, uso::permisos));
  return todas;
}

// Joins the names of the set flags with "+" in the order of kBanderasUso; an empty set becomes
// "ninguna".
std::string describir(BanderasUso b) {
  std::string s;
  for (const zovezodid::BanderaUso& f : zovezodid::kBanderasUso)
    if (tiene(b, f.bit)) s += (s.empty() ? "" : "+") + std::string(f.nombre);
  return s.empty() ? "ninguna" : s;
}

// A short selection that moves through the layouts one step at a time. Some sets leave a gap on
// purpose: "listen" has no bind flag, yet the bind slot is still expected, because con_bind also
// holds for listen.
std::vector<CasoBanderas> casos_representativos() {
  return {
      {"ninguna", 0},
      {"arena_128", uso::arena_128},
      {"procesos", uso::procesos},
      {"tuberias", uso::tuberias},
      {"senales", uso::senales},
      {"sockets", uso::sockets},
      {"connect", uso::sockets | uso::connect},
      {"bind", uso::sockets | uso::bind},
      {"listen", uso::sockets | uso::connect | uso::listen},
      {"accept", uso::sockets | uso::accept},
      {"send", uso::sockets | uso::send},
      {"recv", uso::sockets | uso::recv},
      {"sendto", uso::sockets | uso::recv | uso::sendto},
      {"recvfrom", kIpv4},
      {"sockets_110", kS110},
      {"espera", kS110 | uso::espera_sockets},
      {"no_bloqueante", kS110 | uso::no_bloqueante},
      {"shutdown", kS110 | uso::shutdown},
      {"getsockopt", kS110 | uso::getsockopt},
      {"permisos", uso::permisos},
      {"procesos_permisos", uso::procesos | uso::permisos},
      {"send_permisos", uso::sockets | uso::send | uso::permisos},
      {"espera_permisos", kS110 | uso::espera_sockets | uso::permisos},
      {"todo", kS110 | uso::procesos | uso::arena_128 | uso::tuberias | uso::senales | uso::espera_sockets |
                   uso::no_bloqueante | uso::shutdown | uso::getsockopt | uso::permisos},
  };
}

namespace {

using Condicion = bool (*)(BanderasUso);

struct Fila {
  const char* dll;
  const char* funcion;
  uint32_t rva_slot;
  Condicion presente;
  uint32_t nombre;  // .idata offset of the hint/name entry; 0: moves with the flags
};

bool siempre(BanderasUso) { return true; }
// This and con_permisos exclude each other, as they choose between two functions for the same
// slot, 0x401190.
bool sin_permisos(BanderasUso b) { return !tiene(b, uso::permisos); }
bool con_permisos(BanderasUso b) { return tiene(b, uso::permisos); }
// Pipes, signals and sockets bring in the process imports too, even when the procesos flag is not
// set.
bool con_procesos(BanderasUso b) {
  return tiene(b, uso::procesos | uso::tuberias | uso::senales | uso::sockets);
}
bool con_tuberia(BanderasUso b) { return tiene(b, uso::tuberias | uso::senales); }
bool con_senales(BanderasUso b) { return tiene(b, uso::senales); }
bool con_sockets(BanderasUso b) { return tiene(b, uso::sockets); }
// Each condition from here to con_send also accepts the flags of the later slots. A PE import
// table ends at its first zero entry, so a skipped slot would cut off those behind it. With
// sockets and recv alone, connect, bind, listen, accept and send are therefore all present as
// well.
bool con_connect(BanderasUso b) {
  return tiene(b, uso::connect | uso::bind | uso::listen | uso::accept | uso::send | uso::recv);
}
bool con_bind(BanderasUso b) {
  return tiene(b, uso::bind | uso::listen | uso::accept | uso::send | uso::recv);
}
bool con_listen(BanderasUso b) { return tiene(b, uso::listen | uso::accept | uso::send | uso::recv); }
bool con_accept(BanderasUso b) { return tiene(b, uso::accept | uso::send | uso::recv); }
bool con_send(BanderasUso b) { return tiene(b, uso::send | uso::recv); }
bool con_recv(BanderasUso b) { return tiene(b, uso::recv); }
bool con_sendto(BanderasUso b) { return tiene(b, uso::sendto); }
// Looks at its own flag only, as con_sendto does; the slots stay without gaps because valid sets
// have recvfrom only together with sendto and recv.
bool con_recvfrom(BanderasUso b) { return tiene(b, uso::recvfrom); }
bool con_s110(BanderasUso b) { return tiene(b, uso::sockets_110); }
// The late 1.10 slots follow the same scheme: getsockopt alone also brings in WSAPoll, ioctlsocket
// and shutdown.
bool con_wsapoll(BanderasUso b) {
  return tiene(b, uso::espera_sockets | uso::no_bloqueante | uso::shutdown | uso::getsockopt);
}
bool con_ioctlsocket(BanderasUso b) {
  return tiene(b, uso::no_bloqueante | uso::shutdown | uso::getsockopt);
}
bool con_shutdown(BanderasUso b) { return tiene(b, uso::shutdown | uso::getsockopt); }
bool con_getsockopt(BanderasUso b) { return tiene(b, uso::getsockopt); }
bool con_tuberias_110(BanderasUso b) { return tiene(b, uso::espera_sockets | uso::no_bloqueante); }

// The import slots that the runtime routines call through, descriptor by
// descriptor; WS2_32.dll slots are given without the 1.10 tables (0x401AA0 +
// 8i) and move to 0x401E00 + 8i with them.
constexpr Fila kKernel32Base[] = {
    {"KERNEL32.dll", "GetStdHandle", 0x4010D0, siempre, 1060},
    {"KERNEL32.dll", "WriteFile", 0x4010D8, siempre, 800},
    {"KERNEL32.dll", "ExitProcess", 0x4010E0, siempre, 816},
    {"KERNEL32.dll", "MultiByteToWideChar", 0x4010E8, siempre, 880},
    {"KERNEL32.dll", "CreateFileW", 0x4010F0, siempre, 1408},
    {"KERNEL32.dll", "CloseHandle", 0x4010F8, siempre, 1424},
    {"KERNEL32.dll", "ReadFile", 0x401100, siempre, 1568},
    {"KERNEL32.dll", "VirtualAlloc", 0x401108, siempre, 1760},
    {"KERNEL32.dll", "VirtualFree", 0x401110, siempre, 520},
    {"KERNEL32.dll", "GetCommandLineW", 0x401118, siempre, 534},
    {"KERNEL32.dll", "WideCharToMultiByte", 0x401120, siempre, 552},
    {"KERNEL32.dll", "LocalFree", 0x401128, siempre, 574},
    {"KERNEL32.dll", "GetLastError", 0x401130, siempre, 586},
    {"KERNEL32.dll", "GetFileType", 0x401138, siempre, 602},
    {"KERNEL32.dll", "GetFileSizeEx", 0x401140, siempre, 616},
    {"KERNEL32.dll", "GetFinalPathNameByHandleW", 0x401148, siempre, 632},
    {"KERNEL32.dll", "CreateDirectoryW", 0x401150, siempre, 720},
    {"KERNEL32.dll", "DeleteFileW", 0x401158, siempre, 740},
    {"KERNEL32.dll", "RemoveDirectoryW", 0x401160, siempre, 756},
    {"KERNEL32.dll", "MoveFileExW", 0x401168, siempre, 780},
    {"KERNEL32.dll", "GetFileAttributesExW", 0x401170, siempre, 80},
    {"KERNEL32.dll", "FindFirstFileW", 0x401178, siempre, 104},
    {"KERNEL32.dll", "FindNextFileW", 0x401180, siempre, 124},
    {"KERNEL32.dll", "FindClose", 0x401188, siempre, 144},
    {"KERNEL32.dll", "SetFileAttributesW", 0x401190, sin_permisos, 164},
    {"KERNEL32.dll", "GetFileInformationByHandleEx", 0x401190, con_permisos, 164},
    {"KERNEL32.dll", "SetFilePointerEx", 0x401198, siempre, 832},
    {"KERNEL32.dll", "FlushFileBuffers", 0x4011A0, siempre, 856},
    {"KERNEL32.dll", "GetSystemTimePreciseAsFileTime", 0x4011A8, siempre, 912},
    {"KERNEL32.dll", "QueryPerformanceCounter", 0x4011B0, siempre, 952},
    {"KERNEL32.dll", "QueryPerformanceFrequency", 0x4011B8, siempre, 984},
    {"KERNEL32.dll", "Sleep", 0x4011C0, siempre, 1016},
    {"KERNEL32.dll", "GetEnvironmentStringsW", 0x4011C8, siempre, 1440},
    {"KERNEL32.dll", "FreeEnvironmentStringsW", 0x4011D0, siempre, 1472},
    {"KERNEL32.dll", "GetCurrentDirectoryW", 0x4011D8, siempre, 1584},
    {"KERNEL32.dll", "SetCurrentDirectoryW", 0x4011E0, siempre, 1616},
    {"KERNEL32.dll", "GetComputerNameW", 0x4011E8, siempre, 1648},
    {"KERNEL32.dll", "GetCurrentProcessId", 0x4011F0, siempre, 1856},
};
constexpr Fila kShell32Ntdll[] = {
    {"SHELL32.dll", "CommandLineToArgvW", 0x401410, siempre, 660},
    {"ntdll.dll", "RtlGetVersion", 0x401690, siempre, 1728},
    {"ntdll.dll", "NtQueryInformationProcess", 0x401698, siempre, 1824},
};
// A second KERNEL32.dll table with its own descriptor, separate from the base slots. CreatePipe is
// kept for signals too, so that OpenProcess behind it is not left after a gap.
constexpr Fila kProcesos[] = {
    {"KERNEL32.dll", "DuplicateHandle", 0x4018A0, con_procesos, 2400},
    {"KERNEL32.dll", "InitializeProcThreadAttributeList", 0x4018A8, con_procesos, 2420},
    {"KERNEL32.dll", "UpdateProcThreadAttribute", 0x4018B0, con_procesos, 2460},
    {"KERNEL32.dll", "DeleteProcThreadAttributeList", 0x4018B8, con_procesos, 2490},
    {"KERNEL32.dll", "CreateProcessW", 0x4018C0, con_procesos, 2524},
    {"KERNEL32.dll", "WaitForSingleObject", 0x4018C8, con_procesos, 2544},
    {"KERNEL32.dll", "GetExitCodeProcess", 0x4018D0, con_procesos, 2568},
    {"KERNEL32.dll", "CreatePipe", 0x4018D8, con_tuberia, 2592},
    {"KERNEL32.dll", "OpenProcess", 0x4018E0, con_senales, 2616},
    {"KERNEL32.dll", "TerminateProcess", 0x4018E8, con_senales, 2640},
};
constexpr Fila kSockets[] = {
    {"WS2_32.dll", "WSAStartup", 0x401AA0, con_sockets, 0},
    {"WS2_32.dll", "WSASocketW", 0x401AA8, con_sockets, 2850},
    {"WS2_32.dll", "closesocket", 0x401AB0, con_sockets, 2870},
    {"WS2_32.dll", "WSAGetLastError", 0x401AB8, con_sockets, 2890},
    {"WS2_32.dll", "WSACleanup", 0x401AC0, con_sockets, 2912},
    {"WS2_32.dll", "connect", 0x401AC8, con_connect, 0},
    {"WS2_32.dll", "bind", 0x401AD0, con_bind, 0},
    {"WS2_32.dll", "listen", 0x401AD8, con_listen, 0},
    {"WS2_32.dll", "accept", 0x401AE0, con_accept, 0},
    {"WS2_32.dll", "send", 0x401AE8, con_send, 0},
    {"WS2_32.dll", "recv", 0x401AF0, con_recv, 3112},
    {"WS2_32.dll", "getpeername", 0x401AF8, con_recv, 3124},
    {"WS2_32.dll", "sendto", 0x401B00, con_sendto, 3144},
    {"WS2_32.dll", "recvfrom", 0x401B08, con_recvfrom, 3160},
};
// The shift is 0x360: WSAStartup goes from 0x401AA0 to 0x401E00, and recvfrom from 0x401B08 to
// 0x401E68.
constexpr uint32_t kDesplazamiento110 = 0x401E00 - 0x401AA0;
// These addresses are final and take no shift; getsockname at 0x401E70 comes right after the moved
// recvfrom.
constexpr Fila kSockets110[] = {
    {"WS2_32.dll", "getsockname", 0x401E70, con_s110, 3776},
    {"WS2_32.dll", "setsockopt", 0x401E78, con_s110, 3792},
    {"WS2_32.dll", "WSAPoll", 0x401E80, con_wsapoll, 0},
    {"WS2_32.dll", "ioctlsocket", 0x401E88, con_ioctlsocket, 0},
    {"WS2_32.dll", "shutdown", 0x401E90, con_shutdown, 0},
    {"WS2_32.dll", "getsockopt", 0x401E98, con_getsockopt, 0},
};
constexpr Fila kTuberias[] = {
    {"KERNEL32.dll", "PeekNamedPipe", 0x401758, con_tuberias_110, 1928},
    {"KERNEL32.dll", "SetNamedPipeHandleState", 0x401760, con_tuberias_110, 1952},
};
constexpr Fila kPermisos[] = {
    {"KERNEL32.dll", "SetFileInformationByHandle", 0x4017E0, con_permisos, 1984},
};

// Hint/name offsets that move with the flags.
uint32_t nombre_movil(const std::string& f, BanderasUso b) {
  // With recvfrom the address table at 2720 holds 14 slots and a zero slot, so it ends at 2720 +
  // 15 * 8 = 2840, past the entry's usual place at 2832.
  if (f == "WSAStartup") return tiene(b, uso::recvfrom) ? 3220 : 2832;
  // The lookup table at 3840 has up to 19 entries and a zero without getsockopt, ending at 4000.
  // With getsockopt there are 20, so it ends at 4008 and the four names behind it move by 8.
  const uint32_t s = tiene(b, uso::getsockopt) ? 8 : 0;
  if (f == "WSAPoll") return 4000 + s;
  if (f == "ioctlsocket") return 4016 + s;
  if (f == "shutdown") return 4032 + s;
  if (f == "getsockopt") return 4048 + s;
  // connect, bind, listen, accept, send: by the highest of usa_listen,
  // usa_accept, usa_send, usa_recv that holds.
  struct Fila {
    bool mas_alta;
    uint32_t nombres[5];
  };
  // Rows go from the highest flag to the lowest, and the first that holds decides. With sockets
  // and accept, "listen" takes the third row and gives 3044. A 0 marks a function that is not
  // imported at that step.
  const Fila filas[] = {
      {tiene(b, uso::recv), {3056, 3068, 3076, 3088, 3100}},
      {tiene(b, uso::send), {3032, 3044, 3052, 3064, 3076}},
      {tiene(b, uso::accept), {3024, 3036, 3044, 3056, 0}},
      {tiene(b, uso::listen), {3020, 3032, 3044, 0, 0}},
      {true, {3008, 3020, 0, 0, 0}},
  };
  const char* const ipv4[] = {"connect", "bind", "listen", "accept", "send"};
  for (const Fila& fila : filas) {
    if (!fila.mas_alta) continue;
    for (int i = 0; i < 5; ++i)
      if (f == ipv4[i]) return fila.nombres[i];
    // Lower rows may hold as well, the last one in every case, but their offsets belong to a
    // smaller layout.
    break;
  }
  // Rows that agregar keeps do not end up here or on a 0 in the table, since their conditions hold
  // only where an offset is given.
  return 0;
}

// Appends the rows of one table whose condition holds, in table order. The shift applies to the
// slot address only; name offsets do not move with it.
template <size_t N>
void agregar(std::vector<ImportacionPe>& v, const Fila (&filas)[N], BanderasUso b,
             uint32_t desplazamiento = 0) {
  for (const Fila& f : filas)
    if (f.presente(b)) {
      const uint32_t nombre = f.nombre ? f.nombre : nombre_movil(f.funcion, b);
      v.push_back({f.dll, f.funcion, f.rva_slot + desplazamiento, 0x401000 + nombre, true});
    }
}

}  // namespace

// The tables are taken in descriptor order, not by address: the pipe slots at 0x401758 come after
// the sockets at 0x401AA0.
std::vector<ImportacionPe> importaciones_esperadas(BanderasUso b) {
  std::vector<ImportacionPe> v;
  agregar(v, kKernel32Base, b);
  agregar(v, kShell32Ntdll, b);
  agregar(v, kProcesos, b);
  agregar(v, kSockets, b, tiene(b, uso::sockets_110) ? kDesplazamiento110 : 0);
  agregar(v, kSockets110, b);
  agregar(v, kTuberias, b);
  agregar(v, kPermisos, b);
  return v;
}

// The offsets count from 0x401000, so address table 208 is 0x4010D0, the first slot of
// kKernel32Base. Name 682 recurs because each separate KERNEL32.dll table has a descriptor of its
// own.
std::vector<DescriptorPe> descriptores_esperados(BanderasUso b) {
  auto d = [](uint32_t busqueda, uint32_t nombre, uint32_t tabla) {
    DescriptorPe r;
    r.busqueda = 0x401000 + busqueda;
    r.nombre = 0x401000 + nombre;
    r.tabla = 0x401000 + tabla;
    return r;
  };
  std::vector<DescriptorPe> v{d(1104, 682, 208), d(1536, 696, 1040), d(1792, 1712, 1680)};
  if (con_procesos(b)) v.push_back(d(2304, 682, 2208));
  if (tiene(b, uso::sockets)) {
    // The largest layout is tested first, because a 1.10 set also has recvfrom and connect. With
    // the five basic functions the address table ends at 2720 + 6 * 8 = 2768, just where the
    // lookup table begins; one more slot would run into it, so from connect on it lies elsewhere.
    const uint32_t busqueda = tiene(b, uso::sockets_110) ? 3840
                              : tiene(b, uso::recvfrom)  ? 3264
                              : con_connect(b)  ? 2944
                                                : 2768;
    // The DLL name moves for recv because the address table then has at least 12 slots and a zero,
    // ending at 2824, past the name's usual place at 2816.
    v.push_back(d(busqueda, tiene(b, uso::recv) ? 3200 : 2816, tiene(b, uso::sockets_110) ? 3584 : 2720));
  }
  if (con_tuberias_110(b)) v.push_back(d(1904, 682, 1880));
  if (tiene(b, uso::permisos)) v.push_back(d(2032, 682, 2016));
  return v;
}

}  // namespace prueba_pe
