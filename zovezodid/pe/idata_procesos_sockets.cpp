#include <array>
#include <vector>

#include "zovezodid/pe/disposicion.h"
#include "zovezodid/pe/elementos.h"
#include "zovezodid/pe/idata.h"
#include "zovezodid/pe/imagen_windows_v110.h"
#include "zovezodid/pe/piezas_importacion.h"
#include "zovezodid/tabla_importaciones.h"

namespace zovezodid {

int64_t pe_iat_sockets(bool con_tablas_110) { return con_tablas_110 ? kIatWs2Tablas110 : kIatWs2; }

}  // namespace zovezodid

namespace zovezodid::pe {

namespace {

// When an import is present, as a condition on the flags for se_cumple: one
// of its uses holds, or it names none (always). A socket flag brings its own
// import and those of the lower slots, so most conditions run from a flag up.
constexpr Usos kSiempre = 0;
constexpr Usos kTuberiasOSenales = uso::tuberias | uso::senales;
constexpr Usos kDesdeSend = uso::send | uso::recv;
constexpr Usos kDesdeAccept = uso::accept | kDesdeSend;
constexpr Usos kDesdeListen = uso::listen | kDesdeAccept;
constexpr Usos kDesdeBind = uso::bind | kDesdeListen;
constexpr Usos kDesdeConnect = uso::connect | kDesdeBind;
constexpr Usos kDesdeShutdown = uso::shutdown | uso::getsockopt;
constexpr Usos kDesdeNoBloqueante = uso::no_bloqueante | kDesdeShutdown;
constexpr Usos kDesdeEspera = uso::espera_sockets | kDesdeNoBloqueante;

// One slot of an address table: when it is present and where its hint/name
// entry lies; the function is the one of that slot in the import table. The
// present slots of a table are always its first ones.
struct Importacion {
  Usos presente;
  int64_t nombre;  // offset of its hint/name entry; 0: chosen by the flags
};

constexpr FilasTabla kFilasProcesos = filas_tabla(TablaIat::kernel32_procesos);
constexpr FilasTabla kFilasWs2 = filas_tabla(TablaIat::ws2);

// Second KERNEL32.dll descriptor: address table at 2208, lookup table at 2304.
constexpr int64_t kTablaProcesos = desplazamiento_tabla_iat(TablaIat::kernel32_procesos);
constexpr int64_t kBusquedaProcesos = 2304;
constexpr Importacion kProcesos[] = {
    {kSiempre, 2400},  // DuplicateHandle
    {kSiempre, 2420},  // InitializeProcThreadAttributeList
    {kSiempre, 2460},  // UpdateProcThreadAttribute
    {kSiempre, 2490},  // DeleteProcThreadAttributeList
    {kSiempre, 2524},  // CreateProcessW
    {kSiempre, 2544},  // WaitForSingleObject
    {kSiempre, 2568},  // GetExitCodeProcess
    {kTuberiasOSenales, 2592},  // CreatePipe
    {uso::senales, 2616},  // OpenProcess
    {uso::senales, 2640},  // TerminateProcess
};

// WS2_32.dll slots 0 to 13. The hint/names of WSAStartup and of slots 5 to 9
// move with the flags.
constexpr Importacion kSockets[] = {
    {kSiempre, 0},  // WSAStartup
    {kSiempre, 2850},  // WSASocketW
    {kSiempre, 2870},  // closesocket
    {kSiempre, 2890},  // WSAGetLastError
    {kSiempre, 2912},  // WSACleanup
    {kDesdeConnect, 0},  // connect
    {kDesdeBind, 0},  // bind
    {kDesdeListen, 0},  // listen
    {kDesdeAccept, 0},  // accept
    {kDesdeSend, 0},  // send
    {uso::recv, 3112},  // recv
    {uso::recv, 3124},  // getpeername
    {uso::sendto, 3144},  // sendto
    {uso::recvfrom, 3160},  // recvfrom
};
constexpr int64_t kPrimerSlotIpv4 = 5;
static_assert(std::size(kProcesos) == kFilasProcesos.size());

// Hint/name offsets of connect, bind, listen, accept and send, by the
// highest of usa_listen, usa_accept, usa_send, usa_recv that holds (the
// first row whose condition holds).
struct NombresIpv4 {
  Usos mas_alta;
  std::array<int64_t, 5> nombres;  // 0: absent
};
constexpr NombresIpv4 kNombresIpv4[] = {
    {uso::recv, {3056, 3068, 3076, 3088, 3100}},
    {uso::send, {3032, 3044, 3052, 3064, 3076}},
    {uso::accept, {3024, 3036, 3044, 3056, 0}},
    {uso::listen, {3020, 3032, 3044, 0, 0}},
    {kSiempre, {3008, 3020, 0, 0, 0}},
};

// Imports that only the 1.10 socket tables carry, after slot 13. The hint/
// names of the movable ones lie 8 bytes further on with usa_getsockopt.
struct ImportacionTardia {
  Importacion importacion;
  bool desplazable;
};
constexpr ImportacionTardia kSockets110[] = {
    {{kSiempre, 3776}, false},  // getsockname
    {{kSiempre, 3792}, false},  // setsockopt
    {{kDesdeEspera, 4000}, true},  // WSAPoll
    {{kDesdeNoBloqueante, 4016}, true},  // ioctlsocket
    {{kDesdeShutdown, 4032}, true},  // shutdown
    {{uso::getsockopt, 4048}, true},  // getsockopt
};
static_assert(std::size(kSockets) + std::size(kSockets110) == kFilasWs2.size());

// Offset of the lookup copy of the IPv4 socket table (the first row that holds).
struct Ubicacion {
  Usos condicion;
  int64_t desplazamiento;
};
constexpr Ubicacion kBusquedaSockets[] = {
    {uso::recvfrom, 3264},
    {kDesdeConnect, 2944},
    {kSiempre, 2768},
};

constexpr int64_t kDirectorioExtendido = 2048;
constexpr int64_t kBusquedaSockets110 = 3840;
constexpr int64_t kIatInicio = 208;  // the KERNEL32.dll address table, RVA 0x4010D0

int64_t elegir(BanderasUso b, const Ubicacion* filas) {
  for (;; ++filas)
    if (se_cumple(filas->condicion, b)) return filas->desplazamiento;
}

int64_t nombre_wsastartup(BanderasUso b) { return b & uso::recvfrom ? 3220 : 2832; }
int64_t nombre_ws2_32(BanderasUso b) { return b & uso::recv ? 3200 : 2816; }

// Hint/name offset of WS2_32.dll slot i under the flags.
int64_t nombre_socket(BanderasUso b, size_t i) {
  if (i == 0) return nombre_wsastartup(b);
  if (kSockets[i].nombre != 0) return kSockets[i].nombre;
  for (const NombresIpv4& fila : kNombresIpv4)
    if (se_cumple(fila.mas_alta, b)) return fila.nombres[i - kPrimerSlotIpv4];
  return 0;
}

int64_t longitud(const std::string& s) { return static_cast<int64_t>(s.size()); }

// The extended directory and the second KERNEL32.dll table.
EstadoIdata directorio_extendido(EstadoIdata e, BanderasUso b) {
  std::string directorio = e.idata.substr(0, 60);
  directorio += pe_descriptor_importacion(kRvaIdata + kBusquedaProcesos, kRvaIdata + kNombreKernel32,
                                          kRvaIdata + kTablaProcesos);
  if (b & uso::sockets) {
    const bool tablas_110 = b & uso::sockets_110;
    const int64_t busqueda = tablas_110 ? kBusquedaSockets110 : elegir(b, kBusquedaSockets);
    directorio += pe_descriptor_importacion(kRvaIdata + busqueda, kRvaIdata + nombre_ws2_32(b),
                                            kRvaIdata + pe_iat_sockets(tablas_110));
  }
  directorio += pe_ceros(20);

  std::vector<Elemento> elementos{{kDirectorioExtendido, directorio}};
  std::vector<int64_t> nombres;
  for (const Importacion& f : kProcesos) {
    if (!se_cumple(f.presente, b)) continue;
    nombres.push_back(f.nombre);
    elementos.push_back({f.nombre, entrada_nombre(kFilasProcesos[static_cast<size_t>(&f - kProcesos)].funcion)});
  }
  const std::string tabla = tabla_importacion(nombres);
  elementos.push_back({kTablaProcesos, tabla});
  elementos.push_back({kBusquedaProcesos, tabla});

  e.idata = colocar_elementos(std::move(e.idata), std::move(elementos));
  anotar_ranuras(e, TablaIat::kernel32_procesos, kTablaProcesos, nombres.size());
  e.tamano_crudo = 3072;
  e.rva_directorio = kRvaIdata + kDirectorioExtendido;
  e.tamano_directorio = 100;
  e.tamano_iat = kTablaProcesos + longitud(tabla) - kIatInicio;
  return e;
}

// Hint/name offsets of the present WS2_32.dll slots 0 to 13, in slot order,
// with their items.
std::vector<int64_t> nombres_sockets(BanderasUso b, std::vector<Elemento>& elementos) {
  std::vector<int64_t> nombres;
  for (size_t i = 0; i < std::size(kSockets); ++i) {
    if (!se_cumple(kSockets[i].presente, b)) continue;
    const int64_t nombre = nombre_socket(b, i);
    nombres.push_back(nombre);
    elementos.push_back({nombre, entrada_nombre(kFilasWs2[i].funcion)});
  }
  return nombres;
}

// The IPv4 WS2_32.dll socket table.
EstadoIdata tabla_sockets(EstadoIdata e, BanderasUso b) {
  std::vector<Elemento> elementos;
  const std::vector<int64_t> nombres = nombres_sockets(b, elementos);
  const std::string tabla = tabla_importacion(nombres);
  const int64_t direccion = pe_iat_sockets(false);
  elementos.push_back({direccion, tabla});
  elementos.push_back({elegir(b, kBusquedaSockets), tabla});
  elementos.push_back({nombre_ws2_32(b), nombre_dll(kFilasWs2[0].dll)});

  e.idata = colocar_elementos(std::move(e.idata), std::move(elementos));
  anotar_ranuras(e, TablaIat::ws2, direccion, nombres.size());
  e.tamano_crudo = b & kDesdeSend ? 3584 : 3072;
  e.tamano_directorio = 120;
  e.tamano_iat = direccion + longitud(tabla) - kIatInicio;
  return e;
}

// The 1.10 socket tables: slots 0 to 13 again and the late imports.
EstadoIdata tablas_sockets_110(EstadoIdata e, BanderasUso b) {
  std::vector<Elemento> elementos;
  std::vector<Elemento> ya_escritos;  // hint/names of slots 0 to 13, already placed
  std::vector<int64_t> nombres = nombres_sockets(b, ya_escritos);
  const int64_t desplazamiento = b & uso::getsockopt ? 8 : 0;
  for (const ImportacionTardia& t : kSockets110) {
    if (!se_cumple(t.importacion.presente, b)) continue;
    const int64_t nombre = t.importacion.nombre + (t.desplazable ? desplazamiento : 0);
    nombres.push_back(nombre);
    elementos.push_back({nombre, entrada_nombre(kFilasWs2[std::size(kSockets) + static_cast<size_t>(&t - kSockets110)].funcion)});
  }
  const std::string tabla = tabla_importacion(nombres);
  const int64_t direccion = pe_iat_sockets(true);
  elementos.push_back({direccion, tabla});
  elementos.push_back({kBusquedaSockets110, tabla});

  e.idata = colocar_elementos(std::move(e.idata), std::move(elementos));
  anotar_ranuras(e, TablaIat::ws2, direccion, nombres.size());
  e.tamano_crudo = 4096;
  e.tamano_iat = direccion + longitud(tabla) - kIatInicio;
  return e;
}

}  // namespace

EstadoIdata idata_procesos_sockets(EstadoIdata estado, BanderasUso b) {
  if (!(b & (uso::procesos | uso::tuberias | uso::senales | uso::sockets))) return estado;
  estado = directorio_extendido(std::move(estado), b);
  if (!(b & uso::sockets)) return estado;
  estado = tabla_sockets(std::move(estado), b);
  if (!(b & uso::sockets_110)) return estado;
  return tablas_sockets_110(std::move(estado), b);
}

}  // namespace zovezodid::pe
