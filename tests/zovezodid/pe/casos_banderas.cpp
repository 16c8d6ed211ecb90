#include "tests/zovezodid/pe/casos_banderas.h"

namespace prueba_pe {

using zovezodid::BanderasUso;

std::vector<BanderasUso> banderas_validas() {
  // The socket part: none; IPv4 flags without the 1.10 tables; the 1.10
  // tables with any of their four late flags.
  std::vector<BanderasUso> sockets{BanderasUso{}};
  for (int ipv4 = 0; ipv4 < 32; ++ipv4)
    for (int recv = 0; recv < 4; ++recv) {  // none, recv, +sendto, +recvfrom
      BanderasUso b;
      b.usa_sockets = true;
      b.usa_connect = ipv4 & 1;
      b.usa_bind = ipv4 & 2;
      b.usa_listen = ipv4 & 4;
      b.usa_accept = ipv4 & 8;
      b.usa_send = ipv4 & 16;
      b.usa_recv = recv >= 1;
      b.usa_sendto = recv >= 2;
      b.usa_recvfrom = recv >= 3;
      sockets.push_back(b);
    }
  for (int tardias = 0; tardias < 16; ++tardias) {
    BanderasUso b;
    b.usa_sockets = b.usa_connect = b.usa_bind = b.usa_listen = b.usa_accept = b.usa_send =
        b.usa_recv = b.usa_sendto = b.usa_recvfrom = b.usa_sockets_110 = true;
    b.usa_espera_sockets = tardias & 1;
    b.usa_no_bloqueante = tardias & 2;
    b.usa_shutdown = tardias & 4;
    b.usa_getsockopt = tardias & 8;
    sockets.push_back(b);
  }
  std::vector<BanderasUso> todas;
  for (const BanderasUso& s : sockets)
    for (int libres = 0; libres < 32; ++libres) {
      BanderasUso b = s;
      b.usa_procesos = libres & 1;
      b.arena_128 = libres & 2;
      b.usa_tuberias = libres & 4;
      b.usa_senales = libres & 8;
      b.usa_permisos_ruta = libres & 16;
      todas.push_back(b);
    }
  return todas;
}

std::string describir(const BanderasUso& b) {
  const std::pair<bool, const char*> banderas[] = {
      {b.usa_procesos, "procesos"},        {b.arena_128, "arena_128"},
      {b.usa_tuberias, "tuberias"},        {b.usa_senales, "senales"},
      {b.usa_sockets, "sockets"},          {b.usa_connect, "connect"},
      {b.usa_bind, "bind"},                {b.usa_listen, "listen"},
      {b.usa_accept, "accept"},            {b.usa_send, "send"},
      {b.usa_recv, "recv"},                {b.usa_sendto, "sendto"},
      {b.usa_recvfrom, "recvfrom"},        {b.usa_sockets_110, "sockets_110"},
      {b.usa_espera_sockets, "espera"},    {b.usa_no_bloqueante, "no_bloqueante"},
      {b.usa_shutdown, "shutdown"},        {b.usa_getsockopt, "getsockopt"},
      {b.usa_permisos_ruta, "permisos_ruta"},
  };
  std::string s;
  for (const auto& [activa, nombre] : banderas)
    if (activa) s += std::string(s.empty() ? "" : "+") + nombre;
  return s.empty() ? "ninguna" : s;
}

std::vector<CasoBanderas> casos_representativos() {
  auto con = [](auto poner) {
    BanderasUso b;
    poner(b);
    return b;
  };
  auto ipv4 = [](BanderasUso& b) {
    b.usa_sockets = b.usa_connect = b.usa_bind = b.usa_listen = b.usa_accept = b.usa_send =
        b.usa_recv = b.usa_sendto = b.usa_recvfrom = true;
  };
  auto s110 = [ipv4](BanderasUso& b) {
    ipv4(b);
    b.usa_sockets_110 = true;
  };
  return {
      {"ninguna", BanderasUso{}},
      {"arena_128", con([](BanderasUso& b) { b.arena_128 = true; })},
      {"procesos", con([](BanderasUso& b) { b.usa_procesos = true; })},
      {"tuberias", con([](BanderasUso& b) { b.usa_tuberias = true; })},
      {"senales", con([](BanderasUso& b) { b.usa_senales = true; })},
      {"sockets", con([](BanderasUso& b) { b.usa_sockets = true; })},
      {"connect", con([](BanderasUso& b) { b.usa_sockets = b.usa_connect = true; })},
      {"bind", con([](BanderasUso& b) { b.usa_sockets = b.usa_bind = true; })},
      {"listen", con([](BanderasUso& b) { b.usa_sockets = b.usa_connect = b.usa_listen = true; })},
      {"accept", con([](BanderasUso& b) { b.usa_sockets = b.usa_accept = true; })},
      {"send", con([](BanderasUso& b) { b.usa_sockets = b.usa_send = true; })},
      {"recv", con([](BanderasUso& b) { b.usa_sockets = b.usa_recv = true; })},
      {"sendto", con([](BanderasUso& b) { b.usa_sockets = b.usa_recv = b.usa_sendto = true; })},
      {"recvfrom", con(ipv4)},
      {"sockets_110", con(s110)},
      {"espera", con([s110](BanderasUso& b) {
         s110(b);
         b.usa_espera_sockets = true;
       })},
      {"no_bloqueante", con([s110](BanderasUso& b) {
         s110(b);
         b.usa_no_bloqueante = true;
       })},
      {"shutdown", con([s110](BanderasUso& b) {
         s110(b);
         b.usa_shutdown = true;
       })},
      {"getsockopt", con([s110](BanderasUso& b) {
         s110(b);
         b.usa_getsockopt = true;
       })},
      {"permisos", con([](BanderasUso& b) { b.usa_permisos_ruta = true; })},
      {"procesos_permisos", con([](BanderasUso& b) { b.usa_procesos = b.usa_permisos_ruta = true; })},
      {"send_permisos", con([](BanderasUso& b) {
         b.usa_sockets = b.usa_send = b.usa_permisos_ruta = true;
       })},
      {"espera_permisos", con([s110](BanderasUso& b) {
         s110(b);
         b.usa_espera_sockets = b.usa_permisos_ruta = true;
       })},
      {"todo", con([s110](BanderasUso& b) {
         s110(b);
         b.usa_procesos = b.arena_128 = b.usa_tuberias = b.usa_senales = b.usa_espera_sockets =
             b.usa_no_bloqueante = b.usa_shutdown = b.usa_getsockopt = b.usa_permisos_ruta = true;
       })},
  };
}

namespace {

using Condicion = bool (*)(const BanderasUso&);

struct Fila {
  const char* dll;
  const char* funcion;
  uint32_t rva_slot;
  Condicion presente;
  uint32_t nombre;  // .idata offset of the hint/name entry; 0: moves with the flags
};

bool siempre(const BanderasUso&) { return true; }
bool sin_permisos(const BanderasUso& b) { return !b.usa_permisos_ruta; }
bool con_permisos(const BanderasUso& b) { return b.usa_permisos_ruta; }
bool con_procesos(const BanderasUso& b) {
  return b.usa_procesos || b.usa_tuberias || b.usa_senales || b.usa_sockets;
}
bool con_tuberia(const BanderasUso& b) { return b.usa_tuberias || b.usa_senales; }
bool con_senales(const BanderasUso& b) { return b.usa_senales; }
bool con_sockets(const BanderasUso& b) { return b.usa_sockets; }
bool con_connect(const BanderasUso& b) {
  return b.usa_connect || b.usa_bind || b.usa_listen || b.usa_accept || b.usa_send || b.usa_recv;
}
bool con_bind(const BanderasUso& b) {
  return b.usa_bind || b.usa_listen || b.usa_accept || b.usa_send || b.usa_recv;
}
bool con_listen(const BanderasUso& b) { return b.usa_listen || b.usa_accept || b.usa_send || b.usa_recv; }
bool con_accept(const BanderasUso& b) { return b.usa_accept || b.usa_send || b.usa_recv; }
bool con_send(const BanderasUso& b) { return b.usa_send || b.usa_recv; }
bool con_recv(const BanderasUso& b) { return b.usa_recv; }
bool con_sendto(const BanderasUso& b) { return b.usa_sendto; }
bool con_recvfrom(const BanderasUso& b) { return b.usa_recvfrom; }
bool con_s110(const BanderasUso& b) { return b.usa_sockets_110; }
bool con_wsapoll(const BanderasUso& b) {
  return b.usa_espera_sockets || b.usa_no_bloqueante || b.usa_shutdown || b.usa_getsockopt;
}
bool con_ioctlsocket(const BanderasUso& b) {
  return b.usa_no_bloqueante || b.usa_shutdown || b.usa_getsockopt;
}
bool con_shutdown(const BanderasUso& b) { return b.usa_shutdown || b.usa_getsockopt; }
bool con_getsockopt(const BanderasUso& b) { return b.usa_getsockopt; }
bool con_tuberias_110(const BanderasUso& b) { return b.usa_espera_sockets || b.usa_no_bloqueante; }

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
constexpr uint32_t kDesplazamiento110 = 0x401E00 - 0x401AA0;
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
uint32_t nombre_movil(const std::string& f, const BanderasUso& b) {
  if (f == "WSAStartup") return b.usa_recvfrom ? 3220 : 2832;
  const uint32_t s = b.usa_getsockopt ? 8 : 0;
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
  const Fila filas[] = {
      {b.usa_recv, {3056, 3068, 3076, 3088, 3100}},
      {b.usa_send, {3032, 3044, 3052, 3064, 3076}},
      {b.usa_accept, {3024, 3036, 3044, 3056, 0}},
      {b.usa_listen, {3020, 3032, 3044, 0, 0}},
      {true, {3008, 3020, 0, 0, 0}},
  };
  const char* const ipv4[] = {"connect", "bind", "listen", "accept", "send"};
  for (const Fila& fila : filas) {
    if (!fila.mas_alta) continue;
    for (int i = 0; i < 5; ++i)
      if (f == ipv4[i]) return fila.nombres[i];
    break;
  }
  return 0;
}

template <size_t N>
void agregar(std::vector<ImportacionPe>& v, const Fila (&filas)[N], const BanderasUso& b,
             uint32_t desplazamiento = 0) {
  for (const Fila& f : filas)
    if (f.presente(b)) {
      const uint32_t nombre = f.nombre ? f.nombre : nombre_movil(f.funcion, b);
      v.push_back({f.dll, f.funcion, f.rva_slot + desplazamiento, 0x401000 + nombre, true});
    }
}

}  // namespace

std::vector<ImportacionPe> importaciones_esperadas(const BanderasUso& b) {
  std::vector<ImportacionPe> v;
  agregar(v, kKernel32Base, b);
  agregar(v, kShell32Ntdll, b);
  agregar(v, kProcesos, b);
  agregar(v, kSockets, b, b.usa_sockets_110 ? kDesplazamiento110 : 0);
  agregar(v, kSockets110, b);
  agregar(v, kTuberias, b);
  agregar(v, kPermisos, b);
  return v;
}

std::vector<DescriptorPe> descriptores_esperados(const BanderasUso& b) {
  auto d = [](uint32_t busqueda, uint32_t nombre, uint32_t tabla) {
    DescriptorPe r;
    r.busqueda = 0x401000 + busqueda;
    r.nombre = 0x401000 + nombre;
    r.tabla = 0x401000 + tabla;
    return r;
  };
  std::vector<DescriptorPe> v{d(1104, 682, 208), d(1536, 696, 1040), d(1792, 1712, 1680)};
  if (con_procesos(b)) v.push_back(d(2304, 682, 2208));
  if (b.usa_sockets) {
    const uint32_t busqueda = b.usa_sockets_110 ? 3840
                              : b.usa_recvfrom  ? 3264
                              : con_connect(b)  ? 2944
                                                : 2768;
    v.push_back(d(busqueda, b.usa_recv ? 3200 : 2816, b.usa_sockets_110 ? 3584 : 2720));
  }
  if (con_tuberias_110(b)) v.push_back(d(1904, 682, 1880));
  if (b.usa_permisos_ruta) v.push_back(d(2032, 682, 2016));
  return v;
}

}  // namespace prueba_pe
