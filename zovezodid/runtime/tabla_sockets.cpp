/*
 * Emits the pieces that socket routines are built from: argument checks, socket_table searches,
 * Winsock start-up, failure endings and address bytes. comprobar_socket has to run before
 * buscar_socket, which reloads the argument without checking its tag. After one successful
 * start-up, socket_init makes later calls skip it.
 */
#include "zovezodid/runtime/tabla_sockets.h"

namespace zovezodid::sistema {

using namespace x64;

namespace {

constexpr int64_t kMaxPuerto = 65535;

}  // namespace

void comprobar_socket(Rutina& r, int k) {
  exigir_etiqueta(r, k, kEntero);
  r.a.mov(rax, r.carga(k));
  r.a.cmp(rax, kMaxNumeroSocket);
  r.a.jcc(Cc::a, "fatal");
}

void buscar_socket(Rutina& r, int k, R64 socket, Salto no_abierto, std::optional<R64> indice) {
  Ensamblador& a = r.a;
  a.mov(rax, r.carga(k));
  a.sub(rax, kPrimerSocket);
  a.cmp(rax, kEntradasSocket - 1);  // numbers below 256 wrap above
  saltar_si(a, Cc::a, no_abierto);
  if (indice) a.mov(*indice, rax);
  a.lea(socket, etq(kSocketTable));
  a.mov(socket, qword[socket + rax * 8]);
  a.test(socket, socket);
  saltar_si(a, Cc::e, no_abierto);
  a.dec(socket);
}

void socket_libre(Ensamblador& a, R64 indice, Salto lleno) {
  Local bucle = a.local(), hallado = a.local();
  a.lea(rax, etq(kSocketTable));
  a.xor_(R32{indice.n}, R32{indice.n});
  a.ligar(bucle);
  a.cmp(qword[rax + indice * 8], 0);
  a.jcc(Cc::e, hallado);
  a.inc(indice);
  a.cmp(indice, kEntradasSocket);
  a.jcc(Cc::b, bucle);
  // Reached only with index 256, so this jump is then taken.
  saltar_si(a, Cc::ae, lleno);
  a.ligar(hallado);
}

void iniciar_winsock(Rutina& r, int32_t wsadata) {
  Ensamblador& a = r.a;
  Local hecho = a.local(), fallo = a.local(), version = a.local();
  a.mov(rax, qword[etq(kSocketInit)]);
  a.test(rax, rax);
  a.jcc(Cc::ne, hecho);
  a.mov(ecx, kVersionWinsock);
  a.lea(rdx, rsp + wsadata);
  a.call_iat("iat_wsastartup");
  a.test(eax, eax);
  a.jcc(Cc::ne, fallo);
  // WSAStartup can succeed yet settle on a lower version, so the one it returned is checked.
  a.movzx(eax, word[rsp + wsadata]);  // wVersion
  a.cmp(eax, kVersionWinsock);
  a.jcc(Cc::ne, version);
  a.mov(eax, 1);
  a.mov(qword[etq(kSocketInit)], rax);
  a.jmp(hecho);
  a.ligar(fallo);
  a.movsxd(rax, eax);
  a.neg(rax);
  devolver_rax_entero(r);
  a.ligar(version);
  // The start-up itself succeeded, so it is paired with a cleanup; socket_init stays 0 and the
  // next call tries again.
  a.call_iat("iat_wsacleanup");
  devolver_entero(r, kSinWinsock);
  a.ligar(hecho);
}

void codigo_winsock(Ensamblador& a) {
  // Must come straight after the failed call, since another Winsock call may replace the error.
  a.call_iat("iat_wsageterror");
  negar_codigo(a, kWinsockSinError);
}

void cola_winsock(Rutina& r, Local l) {
  r.a.ligar(l);
  codigo_winsock(r.a);
  devolver_rax_entero(r);
}

void terminar_con_cero(Rutina& r, Local no_abierto, Local winsock) {
  devolver_entero(r, 0);
  cola_no_abierto(r, no_abierto);
  cola_winsock(r, winsock);
  r.terminar();
}

void comprobar_direccion4(Rutina& r, int k_direccion, int k_puerto) {
  Ensamblador& a = r.a;
  exigir_entero_hasta(r, k_puerto, rax, kMaxPuerto);
  exigir_etiqueta(r, k_direccion, kEntero);
  a.mov(rax, r.carga(k_direccion));
  // Any bit left above the low 32 is fatal, which also catches negative numbers.
  a.shr(rax, 32);
  a.jcc(Cc::ne, "fatal");
}

void sockaddr4(Rutina& r, int k_direccion, int k_puerto, int32_t d) {
  Ensamblador& a = r.a;
  a.mov(word[rsp + d], kAfInet);
  a.mov(rax, r.carga(k_puerto));
  // Port 8080 is 0x1F90: 0x90 goes to byte 3, then 0x1F to byte 2.
  a.mov(byte[rsp + (d + 3)], al);
  a.shr(eax, 8);
  a.mov(byte[rsp + (d + 2)], al);
  a.mov(rax, r.carga(k_direccion));
  // Fills from the last byte back: 0x7F000001 is stored as 127, 0, 0, 1.
  for (int i = 3; i >= 0; --i) {
    a.mov(byte[rsp + (d + 4 + i)], al);
    if (i > 0) a.shr(eax, 8);
  }
  a.mov(qword[rsp + (d + 8)], 0);
}

void leer_red(Ensamblador& a, R64 destino, R64 aux, R64 base, int32_t desde, int n) {
  // Cleared before the first read, so destino must not be the base register; bytes 0x1F, 0x90 give
  // 8080.
  a.xor_(R32{destino.n}, R32{destino.n});
  for (int i = 0; i < n; ++i) {
    if (i > 0) a.shl(destino, 8);
    a.movzx(R32{aux.n}, byte[base + (desde + i)]);
    a.or_(destino, aux);
  }
}

}  // namespace zovezodid::sistema
