#pragma once

// Socket numbers of the system natives: 256 to 511 name the entries 0 to 255
// of socket_table, each the Winsock SOCKET plus 1, or 0 when free. What the
// socket routines share: the checks and the lookup of a socket argument, the
// free-entry scan, the one-time Winsock start-up, the Winsock failure code
// and IPv4 address structures (sockaddr_in) in the routine's frame.
//
//   Rutina r(a, 2, kMarcoBasico);
//   Local ws = a.local(), no_abierto = a.local();
//   comprobar_socket(r, 0);                            // fatal checks first
//   buscar_socket(r, 0, rcx, a_local(no_abierto));    // rcx = the SOCKET
//   ...
//   a.call_iat("iat_listen");
//   a.test(eax, eax);
//   a.jcc(Cc::ne, ws);
//   devolver_entero(r, 0);
//   a.ligar(no_abierto);
//   devolver_entero(r, kNoAbierto);                   // -6
//   cola_winsock(r, ws);                              // -WSAGetLastError()
//   r.terminar();

#include <cstdint>
#include <optional>
#include <string_view>

#include "zovezodid/runtime/sistema_comun.h"

namespace zovezodid::sistema {

// Table symbols bound by the code generator.
inline constexpr std::string_view kSocketTable = "socket_table";
inline constexpr std::string_view kSocketInit = "socket_init";
inline constexpr std::string_view kSocketRefused = "socket_refused";

inline constexpr int64_t kPrimerSocket = 256;  // the number of entry 0
inline constexpr int64_t kEntradasSocket = 256;
inline constexpr int64_t kMaxNumeroSocket = 2147483647;

// Winsock constants.
inline constexpr int32_t kVersionWinsock = 0x0202;
inline constexpr int32_t kAfInet = 2;
inline constexpr int32_t kTamSockaddr4 = 16;
inline constexpr int32_t kTamWsadata = 416;  // the x64 WSADATA (408 bytes), rounded to 16
inline constexpr int32_t kWsaEmsgsize = 10040;
inline constexpr int32_t kWsaEinval = 10022;

// Argument k must be an entero not above 2147483647 as an unsigned number;
// otherwise fatal. Changes rax.
void comprobar_socket(Rutina& r, int k);

// The lookup of argument k, after comprobar_socket: a number outside
// 256..511 or a free entry goes to `no_abierto`; otherwise `socket` = the
// entry minus 1 and `indice` (when given) = the number minus 256. Neither
// may be rax, which changes.
void buscar_socket(Rutina& r, int k, x64::R64 socket, Salto no_abierto, std::optional<x64::R64> indice = {});

// `indice` = the lowest index whose socket_table entry is 0, or the code
// goes to `lleno` when every entry is taken. Changes rax.
void socket_libre(x64::Ensamblador& a, x64::R64 indice, Salto lleno);

// When socket_init is 0: WSAStartup(2.2, the WSADATA at [rsp + wsadata]);
// a non-zero return r ends the routine with -r, a version other than 2.2
// with WSACleanup and -10092; otherwise socket_init := 1. The volatile
// registers change.
void iniciar_winsock(Rutina& r, int32_t wsadata);

// rax = minus WSAGetLastError(), or -10022 when it gives 0.
void codigo_winsock(x64::Ensamblador& a);

// The failure tail of a routine: binds `l`; the result is the Winsock code.
void cola_winsock(Rutina& r, x64::Local l);

// The end of a routine whose success is 0: returns the entero 0, then the
// tails of a socket not open and of a Winsock failure, and the exit.
void terminar_con_cero(Rutina& r, x64::Local no_abierto, x64::Local winsock);

// The port (argument k_puerto) must be an entero 0..65535, then the address
// (k_direccion) an entero 0..4294967295; otherwise fatal. Changes rax.
void comprobar_direccion4(Rutina& r, int k_direccion, int k_puerto);

// The 16-byte sockaddr_in at [rsp + desplazamiento]: AF_INET, the port and
// the address in network order, 8 zero bytes. Changes rax.
void sockaddr4(Rutina& r, int k_direccion, int k_puerto, int32_t desplazamiento);

// `destino` = the n bytes at [base + desde] read as a number in network
// order (most significant first); `aux` changes.
void leer_red(x64::Ensamblador& a, x64::R64 destino, x64::R64 aux, x64::R64 base, int32_t desde, int n);

}  // namespace zovezodid::sistema
