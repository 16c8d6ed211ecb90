/*
 * Writes the machine code of the socket natives, from opening and closing to sending, receiving,
 * local port and timeouts. A program sees a socket as a number, kPrimerSocket plus an index into
 * socket_table, whose entry holds the handle plus 1, or 0 once it is closed. The routines check
 * their arguments first, where a mistake is fatal, then fetch the handle and call Winsock. A
 * socket that is not open and a failed call come back as negative enteros through tails at the end
 * of the routine.
 */
#include "zovezodid/runtime/sockets.h"

#include "zovezodid/runtime/tabla_sockets.h"

namespace zovezodid {

using namespace x64;
using namespace sistema;

namespace {

constexpr int32_t kSockStream = 1;
constexpr int32_t kIpprotoTcp = 6;
constexpr int32_t kIpprotoUdp = 17;
constexpr int32_t kFlagNoHeredar = 0x80;  // WSA_FLAG_NO_HANDLE_INHERIT
constexpr int32_t kFlagSuperpuesto = 0x01;  // WSA_FLAG_OVERLAPPED

constexpr int32_t kSolSocket = 0xFFFF;
constexpr int32_t kSoRcvtimeo = 0x1006;
constexpr int32_t kSoSndtimeo = 0x1005;

constexpr int64_t kMaxLongitud = 2147483647;  // bytes handed to one send
constexpr int64_t kMaxRecibir = 1048576;
constexpr int32_t kBufferDatagrama = 65536;  // what recvfrom always receives into
constexpr int64_t kMaxEscucha = 2147483647;
constexpr int64_t kMaxMilisegundos = 86400000;

// Frame words of the routines, above the helpers' area.
constexpr int32_t kDireccion = kPropio;                     // sockaddr_in, 16 bytes
constexpr int32_t kLongitud = kPropio + kTamSockaddr4;      // its length, 4 bytes
// Address and length use 20 bytes; 32 keep the frame a multiple of 16.
constexpr int32_t kMarcoDireccion = kPropio + 32;

// The cadena as the result.
void devolver_cadena(Rutina& r, R64 cadena) {
  r.a.mov(rax, cadena);
  r.a.mov(edx, int{kCadena});
  r.a.jmp(r.salida());
}

}  // namespace

// Emits open and close together because they share one exit and the same failure tails.
// superpuesto decides whether new sockets are created for overlapped use.
void emitir_w18a_sockets(BufferCodigo& buffer, bool superpuesto) {
  Ensamblador a(buffer);
  Local ws = a.local(), no_abierto = a.local(), lleno = a.local();

  // w18a_abrir (kind): rsi = the kind, rbx = the free index.
  a.etiqueta("w18a_abrir");
  Rutina r(a, 1, kPropio + kTamWsadata);
  exigir_etiqueta(r, 0, kEntero);
  a.mov(rsi, r.carga(0));
  // Kind 0 wraps to the largest unsigned value, so the one comparison refuses everything but 1 and
  // 2.
  a.lea(rax, rsi - 1);
  a.cmp(rax, 1);  // 1 stream, 2 datagram
  a.jcc(Cc::a, "fatal");
  // The free entry is found before the socket exists, so a full table leaves no handle behind that
  // would need closing.
  socket_libre(a, rbx, a_local(lleno));
  iniciar_winsock(r, kPropio);
  a.mov(ecx, kAfInet);
  a.mov(edx, esi);
  // UDP is the default and the conditional move replaces it with TCP for a stream. The kind itself
  // serves as the socket type, since Winsock uses the same 1 and 2.
  a.mov(r8d, kIpprotoUdp);
  a.mov(eax, kIpprotoTcp);
  a.cmp(esi, kSockStream);
  a.cmovcc(Cc::e, r8d, eax);
  a.xor_(r9d, r9d);
  a.mov(qword[rsp + kArg5], 0);
  // The flags are 0x80, or 0x81 with superpuesto; 0x80 keeps child processes from inheriting the
  // handle.
  a.mov(qword[rsp + kArg6], kFlagNoHeredar | (superpuesto ? kFlagSuperpuesto : 0));
  a.call_iat("iat_wsasocket");
  a.cmp(rax, -1);
  a.jcc(Cc::e, ws);
  a.lea(rcx, etq(kSocketTable));
  // Storing the handle plus 1 leaves 0 free to mark an unused entry: handle 420 is kept as 421.
  a.inc(rax);
  a.mov(qword[rcx + rbx * 8], rax);
  a.lea(rax, rbx + kPrimerSocket);
  devolver_rax_entero(r);
  a.ligar(lleno);
  devolver_entero(r, kSinSocketLibre);

  // w18a_cerrar (number): below 256 the descriptor close takes the call as
  // it stands. The frame is the same as the open's, whose exit it shares.
  a.etiqueta("w18a_cerrar");
  // No frame exists yet, so the arguments are read from rsp; these are the places that become rbp
  // + 24 and rbp + 32 later. The jump to w15b_cerrar has to come before any push, because that
  // routine expects the stack as the caller left it.
  a.cmp(dword[rsp + 16], int{kEntero});
  a.jcc(Cc::ne, "fatal");
  a.cmp(qword[rsp + 8], kPrimerSocket);
  a.jcc(Cc::b, "w15b_cerrar");
  // terminar() is not called on this Rutina, so its own exit label stays unbound and the code must
  // leave through the exit of r. That works although the frames differ in size, because the exit
  // restores rsp from rbp.
  Rutina cerrar(a, 1, kMarcoBasico);
  comprobar_socket(cerrar, 0);
  buscar_socket(cerrar, 0, rcx, a_local(no_abierto), rbx);
  a.call_iat("iat_closesocket");
  a.test(eax, eax);
  // When the close fails the entry is kept, and the number goes on referring to the same handle.
  a.jcc(Cc::ne, ws);
  a.lea(rax, etq(kSocketTable));
  a.mov(qword[rax + rbx * 8], 0);
  // r is finished here and not after the open, since both routines leave through its exit.
  terminar_con_cero(r, no_abierto, ws);
}

// One body serves the Winsock functions that take a socket, an address and its length and return 0
// on success; the caller supplies the label and the import. Argument 0 is the socket, 1 and 2 make
// up the address.
void emitir_w18_direccion4(BufferCodigo& buffer, std::string_view etiqueta, std::string_view simbolo_iat) {
  Ensamblador a(buffer);
  Local ws = a.local(), no_abierto = a.local();
  a.etiqueta(etiqueta);
  Rutina r(a, 3, kMarcoDireccion);
  comprobar_direccion4(r, 1, 2);
  comprobar_socket(r, 0);
  sockaddr4(r, 1, 2, kDireccion);
  // The handle goes into rcx last, because it is the first argument of the call and the two
  // instructions in between do not touch it.
  buscar_socket(r, 0, rcx, a_local(no_abierto));
  a.lea(rdx, rsp + kDireccion);
  a.mov(r8d, kTamSockaddr4);
  a.call_iat(simbolo_iat);
  a.test(eax, eax);
  a.jcc(Cc::ne, ws);
  terminar_con_cero(r, no_abierto, ws);
}

void emitir_w18d_escuchar(BufferCodigo& buffer) {
  Ensamblador a(buffer);
  Local ws = a.local(), no_abierto = a.local();
  a.etiqueta("w18d_escuchar");
  Rutina r(a, 2, kMarcoBasico);
  exigir_entero_hasta(r, 1, rax, kMaxEscucha);
  comprobar_socket(r, 0);
  buscar_socket(r, 0, rcx, a_local(no_abierto));
  // The backlog is read again from its argument instead of being kept in rax across the helpers.
  // It was checked to fit a positive 32-bit int.
  a.mov(rdx, r.carga(1));
  a.call_iat("iat_listen");
  a.test(eax, eax);
  a.jcc(Cc::ne, ws);
  terminar_con_cero(r, no_abierto, ws);
}

// Returns the number of a new socket for the next incoming connection. The listening socket stays
// in rsi and the free index in rbx, both of which survive the call.
void emitir_w19a_aceptar(BufferCodigo& buffer) {
  Ensamblador a(buffer);
  Local ws = a.local(), no_abierto = a.local(), lleno = a.local();
  a.etiqueta("w19a_aceptar");
  Rutina r(a, 1, kMarcoBasico);
  comprobar_socket(r, 0);
  buscar_socket(r, 0, rsi, a_local(no_abierto));
  // Looking for the entry before accepting means that a full table leaves the connection waiting
  // in the queue instead of taking it and losing its handle.
  socket_libre(a, rbx, a_local(lleno));
  a.mov(rcx, rsi);
  // Null pointers for address and length: the peer's address is not asked for.
  a.xor_(edx, edx);
  a.xor_(r8d, r8d);
  a.call_iat("iat_accept");
  a.cmp(rax, -1);
  a.jcc(Cc::e, ws);
  a.lea(rcx, etq(kSocketTable));
  a.inc(rax);
  a.mov(qword[rcx + rbx * 8], rax);
  a.lea(rax, rbx + kPrimerSocket);
  devolver_rax_entero(r);
  a.ligar(lleno);
  devolver_entero(r, kSinSocketLibre);
  cola_no_abierto(r, no_abierto);
  cola_winsock(r, ws);
  r.terminar();
}

// Returns the number of bytes that Winsock took, which can be less than the length of the cadena;
// sending the rest is up to the caller.
void emitir_w19b_enviar(BufferCodigo& buffer) {
  Ensamblador a(buffer);
  Local ws = a.local(), no_abierto = a.local();
  a.etiqueta("w19b_enviar");
  Rutina r(a, 2, kMarcoBasico);
  exigir_etiqueta(r, 1, kCadena);
  comprobar_socket(r, 0);
  a.mov(rsi, r.carga(1));
  // send takes its length as a 32-bit int, so the limit guarantees that the low half read below is
  // the whole length.
  a.cmp(qword[rsi], kMaxLongitud);
  a.jcc(Cc::a, "fatal");
  buscar_socket(r, 0, rcx, a_local(no_abierto));
  a.lea(rdx, rsi + 8);
  a.mov(r8d, dword[rsi]);
  a.xor_(r9d, r9d);
  a.call_iat("iat_send");
  a.cmp(eax, -1);
  a.jcc(Cc::e, ws);
  a.movsxd(rax, eax);
  devolver_rax_entero(r);
  cola_no_abierto(r, no_abierto);
  cola_winsock(r, ws);
  r.terminar();
}

// Returns up to the maximum of bytes as a cadena. On a stream, an empty one for a maximum above 0
// means that the peer has closed its side.
void emitir_w19c_recibir(BufferCodigo& buffer) {
  Ensamblador a(buffer);
  Local no_abierto = a.local(), error = a.local(), listo = a.local(), otro = a.local();
  a.etiqueta("w19c_recibir");
  // rsi = the maximum, rdi = the socket, rbx = the result cadena.
  Rutina r(a, 2, kMarcoDireccion);
  exigir_entero_hasta(r, 1, rsi, kMaxRecibir);
  comprobar_socket(r, 0);
  // The handle waits in rbx because rdi carries the size for xh_alloc; after the allocation it
  // moves to rdi and rbx takes the cadena.
  buscar_socket(r, 0, rbx, a_local(no_abierto));
  a.lea(rdi, rsi + 9);
  a.call("xh_alloc");
  a.mov(rdi, rbx);
  a.mov(rbx, rax);
  // The length stays 0 until the count is known, so the record is valid even when the call fails.
  a.mov(qword[rbx], 0);
  a.mov(rcx, rdi);
  a.lea(rdx, rbx + 8);
  a.mov(r8d, esi);
  a.xor_(r9d, r9d);
  a.call_iat("iat_recv");
  a.cmp(eax, -1);
  a.jcc(Cc::e, error);
  a.movsxd(rax, eax);
  // The unsigned comparison refuses a negative count as well as one above the maximum, either of
  // which would put the final byte outside the record.
  a.cmp(rax, rsi);
  a.jcc(Cc::a, "fatal");
  // rax = the count.
  a.ligar(listo);
  a.mov(qword[rbx], rax);
  // With a maximum of 10 and 4 bytes received, the length is 4 and this byte goes to rbx + 12; at
  // the full 10 it takes the last of the 19 bytes allocated.
  a.mov(byte[rbx + rax + 8], 0x0A);
  devolver_cadena(r, rbx);

  // A datagram longer than the maximum gives its first bytes; with a
  // maximum of 0 a connected stream answers WSAEINVAL, which getpeername
  // tells apart from a socket that cannot receive.
  a.ligar(error);
  a.call_iat("iat_wsageterror");
  a.cmp(eax, kWsaEmsgsize);
  // The buffer was filled completely, so the count is the maximum. A conditional move leaves the
  // flags alone, and the jump after it still uses the same comparison.
  a.cmovcc(Cc::e, rax, rsi);
  a.jcc(Cc::e, listo);
  a.cmp(eax, kWsaEinval);
  a.jcc(Cc::ne, otro);
  a.test(rsi, rsi);
  a.jcc(Cc::ne, otro);
  a.mov(dword[rsp + kLongitud], kTamSockaddr4);
  a.mov(rcx, rdi);
  a.lea(rdx, rsp + kDireccion);
  a.lea(r8, rsp + kLongitud);
  a.call_iat("iat_getpeername");
  a.test(eax, eax);
  // mov keeps the flags, so the jump still sees the result of getpeername while eax already holds
  // a count of 0. An xor here would destroy that result.
  a.mov(eax, 0);
  a.jcc(Cc::e, listo);
  // getpeername has overwritten eax, so the error of the receive is put back before it is negated.
  a.mov(eax, kWsaEinval);
  a.ligar(otro);
  negar_codigo(a, kWinsockSinError);
  devolver_rax_entero(r);
  cola_no_abierto(r, no_abierto);
  r.terminar();
}

// Arguments are the socket, the cadena and the two parts of the destination address. The address
// is built in the routine's own part of the frame, above the words that the helpers and the stack
// arguments use.
void emitir_w19d_enviar_a(BufferCodigo& buffer) {
  Ensamblador a(buffer);
  Local ws = a.local(), no_abierto = a.local();
  a.etiqueta("w19d_enviar_a");
  Rutina r(a, 4, kMarcoDireccion);
  comprobar_direccion4(r, 2, 3);
  exigir_etiqueta(r, 1, kCadena);
  comprobar_socket(r, 0);
  sockaddr4(r, 2, 3, kDireccion);
  a.mov(rsi, r.carga(1));
  a.cmp(qword[rsi], kMaxLongitud);
  a.jcc(Cc::a, "fatal");
  buscar_socket(r, 0, rcx, a_local(no_abierto));
  a.lea(rdx, rsi + 8);
  a.mov(r8d, dword[rsi]);
  a.xor_(r9d, r9d);
  a.lea(rax, rsp + kDireccion);
  a.mov(qword[rsp + kArg5], rax);
  a.mov(qword[rsp + kArg6], kTamSockaddr4);
  a.call_iat("iat_sendto");
  a.cmp(eax, -1);
  a.jcc(Cc::e, ws);
  a.movsxd(rax, eax);
  devolver_rax_entero(r);
  cola_no_abierto(r, no_abierto);
  cola_winsock(r, ws);
  r.terminar();
}

// Returns an arreglo of the bytes, the sender's address and its port. Receiving into 65536 bytes
// whatever the maximum avoids the error for an oversized datagram; the shortening is done here
// instead.
void emitir_w110a_recibir_de(BufferCodigo& buffer) {
  Ensamblador a(buffer);
  Local ws = a.local(), no_abierto = a.local(), ajena = a.local();
  a.etiqueta("w110a_recibir_de");
  // rsi = the maximum, rdi = the socket, rbx = the received cadena.
  Rutina r(a, 2, kMarcoDireccion);
  exigir_entero_hasta(r, 1, rsi, kMaxRecibir);
  comprobar_socket(r, 0);
  buscar_socket(r, 0, rbx, a_local(no_abierto));
  a.mov(edi, kBufferDatagrama + 9);
  a.call("xh_alloc");
  a.mov(rdi, rbx);
  a.mov(rbx, rax);
  a.mov(qword[rbx], 0);
  // Clearing the address first means that fields Winsock does not fill read as 0, and a family of
  // 0 is then turned away below.
  a.mov(qword[rsp + kDireccion], 0);
  a.mov(qword[rsp + (kDireccion + 8)], 0);
  a.mov(dword[rsp + kLongitud], kTamSockaddr4);
  a.mov(rcx, rdi);
  a.lea(rdx, rbx + 8);
  a.mov(r8d, kBufferDatagrama);
  a.xor_(r9d, r9d);
  a.lea(rax, rsp + kDireccion);
  a.mov(qword[rsp + kArg5], rax);
  a.lea(rax, rsp + kLongitud);
  a.mov(qword[rsp + kArg6], rax);
  a.call_iat("iat_recvfrom");
  a.cmp(eax, -1);
  a.jcc(Cc::e, ws);
  a.movsxd(rax, eax);
  a.cmp(rax, kBufferDatagrama);
  a.jcc(Cc::a, "fatal");
  // Length and family must both be those of IPv4 before the fields are read; otherwise the result
  // is the code for a foreign family and the datagram is gone.
  a.cmp(dword[rsp + kLongitud], kTamSockaddr4);
  a.jcc(Cc::ne, ajena);
  a.movzx(ecx, word[rsp + kDireccion]);
  a.cmp(ecx, kAfInet);
  a.jcc(Cc::ne, ajena);
  a.cmp(rax, rsi);
  // Takes the smaller of the two: 1500 bytes received with a maximum of 512 give a cadena of 512,
  // and the rest of the datagram is lost.
  a.cmovcc(Cc::a, rax, rsi);
  a.mov(qword[rbx], rax);
  a.mov(byte[rbx + rax + 8], 0x0A);
  // The triple: an arreglo of three inline slots.
  valores::emitir_arreglo_fijo(a, 3, rax, rcx);
  valores::guardar_slot(a, rax, 0, rbx, kCadena);
  // A sockaddr_in has its port at offset 2 and its address at offset 4, both in network byte
  // order. rax holds the arreglo throughout, so only rcx and rdx are handed over as working
  // registers.
  leer_red(a, rcx, rdx, rsp, kDireccion + 4, 4);
  valores::guardar_slot(a, rax, 1, rcx, kEntero);
  leer_red(a, rcx, rdx, rsp, kDireccion + 2, 2);
  valores::guardar_slot(a, rax, 2, rcx, kEntero);
  a.mov(edx, int{kArreglo});
  a.jmp(r.salida());
  a.ligar(ajena);
  devolver_entero(r, kFamiliaAjena);
  cola_no_abierto(r, no_abierto);
  cola_winsock(r, ws);
  r.terminar();
}

// Mostly of use after binding to port 0, when the system has chosen the port. Only IPv4 sockets
// are answered with a port.
void emitir_w110b_puerto_local(BufferCodigo& buffer) {
  Ensamblador a(buffer);
  Local ws = a.local(), no_abierto = a.local(), ajena = a.local();
  a.etiqueta("w110b_puerto_local");
  Rutina r(a, 1, kMarcoDireccion);
  comprobar_socket(r, 0);
  buscar_socket(r, 0, rcx, a_local(no_abierto));
  a.mov(qword[rsp + kDireccion], 0);
  a.mov(qword[rsp + (kDireccion + 8)], 0);
  a.mov(dword[rsp + kLongitud], kTamSockaddr4);
  a.lea(rdx, rsp + kDireccion);
  a.lea(r8, rsp + kLongitud);
  a.call_iat("iat_getsockname");
  a.test(eax, eax);
  a.jcc(Cc::ne, ws);
  a.cmp(dword[rsp + kLongitud], kTamSockaddr4);
  a.jcc(Cc::ne, ajena);
  a.movzx(eax, word[rsp + kDireccion]);
  a.cmp(eax, kAfInet);
  a.jcc(Cc::ne, ajena);
  leer_red(a, rax, rcx, rsp, kDireccion + 2, 2);
  devolver_rax_entero(r);
  a.ligar(ajena);
  devolver_entero(r, kFamiliaAjena);
  cola_no_abierto(r, no_abierto);
  cola_winsock(r, ws);
  r.terminar();
}

// Sets the same limit in milliseconds for receiving and for sending; 0 means waiting without
// limit.
void emitir_w110b_tiempo_socket(BufferCodigo& buffer) {
  Ensamblador a(buffer);
  Local ws = a.local(), no_abierto = a.local();
  a.etiqueta("w110b_tiempo_socket");
  Rutina r(a, 2, kMarcoDireccion);
  exigir_entero_hasta(r, 1, rax, kMaxMilisegundos);
  comprobar_socket(r, 0);
  buscar_socket(r, 0, rbx, a_local(no_abierto));
  a.mov(rax, r.carga(1));
  // No address is needed here, so its place in the frame holds the 4-byte option value.
  a.mov(dword[rsp + kDireccion], eax);
  for (int32_t opcion : {kSoRcvtimeo, kSoSndtimeo}) {
    // The argument registers do not survive a Windows call, so each round loads them again, with
    // the handle from rbx.
    a.mov(rcx, rbx);
    a.mov(edx, kSolSocket);
    a.mov(r8d, opcion);
    a.lea(r9, rsp + kDireccion);
    a.mov(qword[rsp + kArg5], 4);
    a.call_iat("iat_setsockopt");
    a.test(eax, eax);
    // If the second option fails, the receive limit set in the first round stays in force.
    a.jcc(Cc::ne, ws);
  }
  terminar_con_cero(r, no_abierto, ws);
}

}  // namespace zovezodid
