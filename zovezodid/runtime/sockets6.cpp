/*
 * Emits the x64 machine code of the runtime's IPv6 socket routines for Windows. Each public
 * function wraps its buffer in an Ensamblador and hands over to an emitter of the anonymous
 * namespace, so the checks written here run later, in the generated program. Those that take a
 * socket number check their arguments, find the Winsock handle through the socket table, pass
 * addresses through one sockaddr_in6 in their frame and call Winsock through the import table. Bad
 * arguments jump to the label fatal; a socket that is not open or a Winsock failure comes back as
 * an integer code.
 */
#include "zovezodid/runtime/sockets6.h"

#include "zovezodid/runtime/sistema_comun.h"
#include "zovezodid/runtime/tabla_sockets.h"
#include "zovezodid/x64/buffer.h"

namespace zovezodid {

using namespace x64;
using namespace sistema;

namespace {

constexpr int32_t kAfInet6 = 23;
constexpr int32_t kIpprotoTcp = 6;
constexpr int32_t kIpprotoUdp = 17;
constexpr int32_t kIpprotoIpv6 = 41;
constexpr int32_t kIpv6V6only = 27;
constexpr int32_t kFlagsSocket = 0x81;  // WSA_FLAG_NO_HANDLE_INHERIT | WSA_FLAG_OVERLAPPED
// Family 2, port 2, flow 4, address 16 and scope 4 bytes. The routines clear 32 because they write
// whole quadwords.
constexpr int32_t kTamSockaddr6 = 28;
constexpr int32_t kTamRecepcion = 65536;
constexpr int64_t kMaxRecibir = 0x100000;
constexpr int64_t kMaxDatos = 0x7FFFFFFF;
constexpr int64_t kMaxPuerto = 65535;

// The sockaddr_in6 of a routine, 32 bytes of its own area; the WSADATA of
// the start-up at the same place.
constexpr int32_t kSockaddr = kPropio;
constexpr int32_t kMarcoDireccion = kPropio + 32;
constexpr int32_t kMarcoApertura = kPropio + kTamWsadata;

// Argument k: a cadena of 16 or 20 bytes.
void exigir_direccion6(Rutina& r, int k) {
  Ensamblador& a = r.a;
  Local bien = a.local();
  exigir_etiqueta(r, k, kCadena);
  a.mov(rax, r.carga(k));
  a.mov(rax, qword[rax]);
  a.cmp(rax, 16);
  a.jcc(Cc::e, bien);
  // 20 bytes are the 16 of the address and 4 of the scope. Any other length, 0 included, ends at
  // fatal.
  a.cmp(rax, 20);
  a.jcc(Cc::ne, "fatal");
  a.ligar(bien);
}

// The sockaddr_in6 at [rsp + kSockaddr] from the address (argument
// `direccion`) and the port (argument `puerto`). Changes rax, rcx, rdx.
void armar_sockaddr6(Rutina& r, int direccion, int puerto) {
  Ensamblador& a = r.a;
  a.xor_(eax, eax);
  // Flow and scope are cleared too, so a 16-byte address goes out with scope 0.
  for (int32_t d = 0; d < 32; d += 8) a.mov(qword[rsp + (kSockaddr + d)], rax);
  a.mov(word[rsp + kSockaddr], kAfInet6);
  a.mov(rax, r.carga(puerto));
  // Winsock wants the port most significant byte first: 8080 is 0x1F90, ecx becomes 0x1F, eax
  // 0x1F9000, and ax ends as 0x901F, which lies in memory as 1F 90.
  a.mov(ecx, eax);
  a.shr(ecx, 8);
  a.shl(eax, 8);
  a.or_(eax, ecx);
  a.mov(word[rsp + (kSockaddr + 2)], ax);
  a.mov(rcx, r.carga(direccion));
  a.mov(rax, qword[rcx + 8]);
  a.mov(qword[rsp + (kSockaddr + 8)], rax);
  a.mov(rax, qword[rcx + 16]);
  a.mov(qword[rsp + (kSockaddr + 16)], rax);
  Local sin_ambito = a.local();
  a.cmp(qword[rcx], 20);
  a.jcc(Cc::ne, sin_ambito);
  leer_red(a, rax, rdx, rcx, 24, 4);  // the scope, most significant byte first
  a.mov(dword[rsp + (kSockaddr + 24)], eax);
  a.ligar(sin_ambito);
}

// rax = the port of the sockaddr_in6 at [rsp + kSockaddr] as a number.
void leer_puerto6(Ensamblador& a) { leer_red(a, rax, rcx, rsp, kSockaddr + 2, 2); }

// The address a Winsock call gave back at [rsp + kSockaddr], with its length
// at [rsp + kTemp0], must be a 28-byte AF_INET6 one; else `ajena`.
void exigir_sockaddr6(Ensamblador& a, Local ajena) {
  // An IPv4 address is 16 bytes long, so it already fails on the length.
  a.cmp(dword[rsp + kTemp0], kTamSockaddr6);
  a.jcc(Cc::ne, ajena);
  a.movzx(eax, word[rsp + kSockaddr]);
  a.cmp(eax, kAfInet6);
  a.jcc(Cc::ne, ajena);
}

// The places every socket routine returns from: -6, and the Winsock code.
struct Salidas {
  Local no_abierto;
  Local winsock;
};

Salidas salidas(Ensamblador& a) { return Salidas{a.local(), a.local()}; }

// Goes after the last normal return of a routine. Both labels must be bound there, or the jumps to
// them have no target.
void ligar_salidas(Rutina& r, const Salidas& s) {
  cola_no_abierto(r, s.no_abierto);
  cola_winsock(r, s.winsock);
}

// Argument 0 is the socket type, 1 for TCP or 2 for UDP. rbx keeps the free table index, rsi the
// type and rdi the handle across the calls. The table entry is written last, so a failing path
// leaves none behind.
void emitir_abrir6(Ensamblador& a) {
  a.etiqueta("w110h_abrir6");
  Rutina r(a, 1, kMarcoApertura);
  Local winsock = a.local();
  exigir_etiqueta(r, 0, kEntero);
  a.mov(rsi, r.carga(0));
  // Subtracting 1 first lets one unsigned compare refuse 0 as well, since 0 wraps to the largest
  // value.
  a.lea(rax, rsi - 1);
  a.cmp(rax, 1);
  a.jcc(Cc::a, "fatal");

  Local lleno = a.local();
  // Looked for before the socket is made, so a full table returns with no handle to close.
  socket_libre(a, rbx, a_local(lleno));
  iniciar_winsock(r, kPropio);
  Local udp = a.local(), crear = a.local();
  a.mov(ecx, kAfInet6);
  a.mov(edx, esi);
  a.cmp(esi, 2);
  a.jcc(Cc::e, udp);
  a.mov(r8d, kIpprotoTcp);
  a.jmp(crear);
  a.ligar(udp);
  a.mov(r8d, kIpprotoUdp);
  a.ligar(crear);
  a.xor_(r9d, r9d);
  a.mov(qword[rsp + kArg5], 0);
  a.mov(qword[rsp + kArg6], kFlagsSocket);
  a.call_iat("iat_wsasocket");
  // INVALID_SOCKET is a 64-bit -1, hence rax here and eax for the calls that return an int.
  a.cmp(rax, -1);
  a.jcc(Cc::e, winsock);
  a.mov(rdi, rax);

  Local opcion_fallida = a.local();
  // The option value is a 32-bit 1, passed by address with its size, 4. It limits the socket to
  // IPv6, without IPv4-mapped addresses.
  a.mov(dword[rsp + kTemp0], 1);
  a.mov(rcx, rdi);
  a.mov(edx, kIpprotoIpv6);
  a.mov(r8d, kIpv6V6only);
  a.lea(r9, rsp + kTemp0);
  a.mov(qword[rsp + kArg5], 4);
  a.call_iat("iat_setsockopt");
  a.test(eax, eax);
  a.jcc(Cc::ne, opcion_fallida);
  // The table keeps the handle plus 1, so that 0 can mean a free entry. The caller gets the index
  // plus kPrimerSocket, not the handle.
  a.lea(rax, rdi + 1);
  a.lea(rcx, etq(kSocketTable));
  a.mov(qword[rcx + rbx * 8], rax);
  a.lea(rax, rbx + kPrimerSocket);
  devolver_rax_entero(r);

  // The code first, then the socket is closed; no entry is taken.
  a.ligar(opcion_fallida);
  // closesocket can replace the last Winsock error, so the code waits in rsi meanwhile.
  codigo_winsock(a);
  a.mov(rsi, rax);
  a.mov(rcx, rdi);
  a.call_iat("iat_closesocket");
  a.mov(rax, rsi);
  devolver_rax_entero(r);

  a.ligar(lleno);
  devolver_entero(r, kSinSocketLibre);
  cola_winsock(r, winsock);
  r.terminar();
}

// Connect (which clears the refusal mark first) and bind: socket, address,
// port.
void emitir_direccion6(Ensamblador& a, std::string_view etiqueta, std::string_view iat, bool rechazo) {
  // Both calls take handle, address and length and give 0 on success, so one body serves them. The
  // arguments are checked before the lookup: a bad port is fatal even when the socket is not open.
  a.etiqueta(etiqueta);
  Rutina r(a, 3, kMarcoDireccion);
  Salidas s = salidas(a);
  exigir_entero_hasta(r, 2, kMaxPuerto);
  exigir_direccion6(r, 1);
  comprobar_socket(r, 0);
  buscar_socket(r, 0, rdi, a_local(s.no_abierto), rbx);
  if (rechazo) {
    // Lets w110g_error_socket report a refusal of this new attempt. The mark stays cleared even if
    // the call below fails.
    a.lea(rax, etq(kSocketRefused));
    a.mov(byte[rax + rbx], 0);
  }
  armar_sockaddr6(r, 1, 2);
  a.mov(rcx, rdi);
  a.lea(rdx, rsp + kSockaddr);
  a.mov(r8d, kTamSockaddr6);
  a.call_iat(iat);
  a.test(eax, eax);
  a.jcc(Cc::ne, s.winsock);
  devolver_entero(r, 0);
  ligar_salidas(r, s);
  r.terminar();
}

// Arguments: socket, data, address, port. The result is the byte count sendto gives back.
void emitir_enviar6(Ensamblador& a) {
  a.etiqueta("w110k_enviar6");
  Rutina r(a, 4, kMarcoDireccion);
  Salidas s = salidas(a);
  exigir_entero_hasta(r, 3, kMaxPuerto);
  exigir_direccion6(r, 2);
  exigir_etiqueta(r, 1, kCadena);
  a.mov(rsi, r.carga(1));
  // sendto takes an int length. This limit is what allows the 32-bit load of the length further
  // down.
  a.cmp(qword[rsi], kMaxDatos);
  a.jcc(Cc::a, "fatal");
  comprobar_socket(r, 0);
  buscar_socket(r, 0, rdi, a_local(s.no_abierto), rbx);
  armar_sockaddr6(r, 2, 3);
  a.mov(rcx, rdi);
  a.lea(rdx, rsi + 8);
  a.mov(r8d, dword[rsi]);
  a.xor_(r9d, r9d);
  a.lea(rax, rsp + kSockaddr);
  a.mov(qword[rsp + kArg5], rax);
  a.mov(qword[rsp + kArg6], kTamSockaddr6);
  a.call_iat("iat_sendto");
  a.cmp(eax, -1);
  a.jcc(Cc::e, s.winsock);
  // Writing eax clears the upper half of rax, which an int result leaves undefined.
  a.mov(eax, eax);
  devolver_rax_entero(r);
  ligar_salidas(r, s);
  r.terminar();
}

// Receives the datagram whole, then cuts it to the limit in argument 1; the rest is lost. The
// result is an arreglo of data, sender address, port and scope.
void emitir_recibir6(Ensamblador& a) {
  a.etiqueta("w110l_recibir6");
  Rutina r(a, 2, kMarcoDireccion);
  Salidas s = salidas(a);
  Local ajena = a.local();
  exigir_entero_hasta(r, 1, kMaxRecibir);
  comprobar_socket(r, 0);
  buscar_socket(r, 0, rbx, a_local(s.no_abierto));
  // rsi: the data cadena, allocated for the largest datagram.
  a.mov(edi, kTamRecepcion + 9);
  // The 9 extra bytes are the 8 of the length in front and the 0x0A after the data.
  a.call("xh_alloc");
  a.mov(qword[rax], 0);
  a.mov(rsi, rax);
  a.xor_(eax, eax);
  for (int32_t d = 0; d < 32; d += 8) a.mov(qword[rsp + (kSockaddr + d)], rax);
  // In: the room for the address. Out: the length Winsock wrote, which exigir_sockaddr6 checks.
  a.mov(dword[rsp + kTemp0], kTamSockaddr6);
  a.mov(rcx, rbx);
  a.lea(rdx, rsi + 8);
  // The full buffer size, not the caller's limit: with a shorter buffer Winsock fails on a longer
  // datagram instead of cutting it quietly.
  a.mov(r8d, kTamRecepcion);
  a.xor_(r9d, r9d);
  a.lea(rax, rsp + kSockaddr);
  a.mov(qword[rsp + kArg5], rax);
  a.lea(rax, rsp + kTemp0);
  a.mov(qword[rsp + kArg6], rax);
  a.call_iat("iat_recvfrom");
  a.cmp(eax, -1);
  a.jcc(Cc::e, s.winsock);
  a.movsxd(rax, eax);
  a.cmp(rax, kTamRecepcion);
  a.jcc(Cc::a, "fatal");
  a.mov(rbx, rax);
  exigir_sockaddr6(a, ajena);
  // A datagram of 1500 bytes with limit 512 gives length 512; with limit 4096 it stays 1500.
  a.mov(rcx, r.carga(1));
  a.cmp(rbx, rcx);
  a.cmovcc(Cc::a, rbx, rcx);
  a.mov(qword[rsi], rbx);
  a.mov(byte[rsi + rbx + 8], 0x0A);

  // rbx: the address cadena.
  a.mov(edi, 25);
  a.call("xh_alloc");
  a.mov(qword[rax], 16);
  a.mov(rcx, qword[rsp + (kSockaddr + 8)]);
  a.mov(qword[rax + 8], rcx);
  a.mov(rcx, qword[rsp + (kSockaddr + 16)]);
  a.mov(qword[rax + 16], rcx);
  a.mov(byte[rax + 24], 0x0A);
  a.mov(rbx, rax);

  valores::emitir_arreglo_fijo(a, 4, rax, rcx);
  valores::guardar_slot(a, rax, 0, rsi, kCadena);
  valores::guardar_slot(a, rax, 1, rbx, kCadena);
  // leer_puerto6 changes rax and rcx, so the arreglo moves to rdx.
  a.mov(rdx, rax);
  leer_puerto6(a);
  valores::guardar_slot(a, rdx, 2, rax, kEntero);
  // The scope is an integer of its own here, while w110k_enviar6 takes it as the last 4 bytes of a
  // 20-byte address, most significant first.
  a.mov(eax, dword[rsp + (kSockaddr + 24)]);
  valores::guardar_slot(a, rdx, 3, rax, kEntero);
  a.mov(rax, rdx);
  a.mov(edx, int{kArreglo});
  a.jmp(r.salida());

  a.ligar(ajena);
  devolver_entero(r, kFamiliaAjena);
  ligar_salidas(r, s);
  r.terminar();
}

// Asks getsockname for the bound address and returns its port. A socket not yet bound gets the
// Winsock code instead.
void emitir_puerto6(Ensamblador& a) {
  a.etiqueta("w110m_puerto6");
  Rutina r(a, 1, kMarcoDireccion);
  Salidas s = salidas(a);
  Local ajena = a.local();
  comprobar_socket(r, 0);
  buscar_socket(r, 0, rbx, a_local(s.no_abierto));
  a.xor_(eax, eax);
  for (int32_t d = 0; d < 32; d += 8) a.mov(qword[rsp + (kSockaddr + d)], rax);
  a.mov(dword[rsp + kTemp0], kTamSockaddr6);
  a.mov(rcx, rbx);
  a.lea(rdx, rsp + kSockaddr);
  a.lea(r8, rsp + kTemp0);
  a.call_iat("iat_getsockname");
  a.test(eax, eax);
  a.jcc(Cc::ne, s.winsock);
  exigir_sockaddr6(a, ajena);
  leer_puerto6(a);
  devolver_rax_entero(r);
  a.ligar(ajena);
  devolver_entero(r, kFamiliaAjena);
  ligar_salidas(r, s);
  r.terminar();
}

}  // namespace

void emitir_w110h_abrir6(BufferCodigo& buffer) {
  Ensamblador a(buffer);
  emitir_abrir6(a);
}

void emitir_w110i_conectar6(BufferCodigo& buffer) {
  Ensamblador a(buffer);
  emitir_direccion6(a, "w110i_conectar6", "iat_connect", true);
}

void emitir_w110j_vincular6(BufferCodigo& buffer) {
  Ensamblador a(buffer);
  emitir_direccion6(a, "w110j_vincular6", "iat_bind", false);
}

void emitir_w110k_enviar6(BufferCodigo& buffer) {
  Ensamblador a(buffer);
  emitir_enviar6(a);
}

void emitir_w110l_recibir6(BufferCodigo& buffer) {
  Ensamblador a(buffer);
  emitir_recibir6(a);
}

void emitir_w110m_puerto6(BufferCodigo& buffer) {
  Ensamblador a(buffer);
  emitir_puerto6(a);
}

}  // namespace zovezodid
