#include "zovezodid/elf/xio_linux.h"

#include <string>

#include "zovezodid/elf/llamadas_linux.h"
#include "zovezodid/runtime/valores_runtime.h"
#include "zovezodid/x64/buffer.h"
#include "zovezodid/x64/ensamblador.h"

// Frame of both routines, 0x1020 bytes below the return address:
//
//   rsp + 0x1018   xio_write: bytes still to write  | xio_read: the result cadena
//   rsp + 0x1010   xio_write: length of the data    | xio_read: bytes read so far
//   rsp + 0x1008   xio_write: next byte to write    | xio_read: the read buffer
//   rsp + 0x1000   file descriptor
//   rsp + 0x0000   the path, 4096 bytes with its terminating 0
//
// The arguments lie above the return address, at rsp + kMarco + 8 on.

namespace zovezodid {

using namespace x64;
using namespace std::string_literals;

namespace {

constexpr int kMarco = 0x1020;
constexpr int kDescriptor = 0x1000;
constexpr int kPalabra1 = 0x1008;
constexpr int kPalabra2 = 0x1010;
constexpr int kPalabra3 = 0x1018;
// The frame, the call of xh_alloc and the registers it saves.
constexpr int kPilaNecesaria = kMarco + 0x40;

constexpr int kMaxRuta = 4095;
constexpr int kMaxArchivo = 0x1000000;
constexpr int kLecturaMaxima = kMaxArchivo + 1;
constexpr int kBufferLectura = 0x1001000;  // 16 MiB and one page

// Arguments of the system calls.
constexpr int kAtFdcwd = -100;
constexpr int kCrearTruncar = 0x241;  // O_WRONLY | O_CREAT | O_TRUNC
constexpr int kModoNuevo = 0666;

// The call is made again from `otra_vez` when it was interrupted.
void repetir_si_interrumpida(Ensamblador& a, Local otra_vez) {
  a.cmp(rax, kEintr);
  a.jcc(Cc::e, otra_vez);
}

// Argument i of n above the frame.
Mem<64> argumento(int n, int i) { return qword[rsp + (kMarco + 8 + 16 * (n - 1 - i))]; }

// Fatal unless the stack holds the frame and what it calls above r14; then
// the frame.
void abrir_marco(Ensamblador& a) {
  a.lea(rax, rsp - kPilaNecesaria);
  a.cmp(rax, r14);
  a.jcc(Cc::b, "fatal");
  a.sub(rsp, kMarco);
}

// rax = openat(AT_FDCWD, the path, flags, mode), repeated while interrupted;
// a failure is fatal. The descriptor is kept in the frame.
void abrir(Ensamblador& a, int flags, int modo) {
  Local otra_vez = a.local();
  a.ligar(otra_vez);
  a.mov(edi, kAtFdcwd);
  a.mov(rsi, rsp);
  a.mov(edx, flags);
  a.mov(r10d, modo);
  llamada_sistema(a, kSysOpenat);
  repetir_si_interrumpida(a, otra_vez);
  a.test(rax, rax);
  a.jcc(Cc::s, "fatal");
  a.mov(qword[rsp + kDescriptor], rax);
}

// close(the descriptor); any failure, an interruption too, is fatal.
void cerrar(Ensamblador& a) {
  a.mov(rdi, qword[rsp + kDescriptor]);
  llamada_sistema(a, kSysClose);
  a.test(rax, rax);
  a.jcc(Cc::s, "fatal");
}

// rax = a cadena, rdi = a buffer of 4096 bytes: its bytes and a 0 byte.
// Fatal for an empty path, one longer than 4095 bytes or one with a 0 byte.
// Changes rax, rcx, rsi, rdi.
void emitir_copiar_ruta(Ensamblador& a, Local copiar_ruta) {
  Local bucle = a.local();
  a.ligar(copiar_ruta);
  a.mov(rcx, qword[rax]);
  a.test(rcx, rcx);
  a.jcc(Cc::e, "fatal");
  a.cmp(rcx, kMaxRuta);
  a.jcc(Cc::a, "fatal");
  a.lea(rsi, rax + 8);
  a.ligar(bucle);
  a.mov(al, byte[rsi]);
  a.test(al, al);
  a.jcc(Cc::e, "fatal");
  a.mov(byte[rdi], al);
  a.inc(rsi);
  a.inc(rdi);
  a.dec(rcx);
  a.jcc(Cc::ne, bucle);
  a.mov(byte[rdi], 0);
  a.ret();
}

// (ruta, datos) -> entero: the file created or truncated, all of datos
// written, closed; the length of datos.
void emitir_xio_write(Ensamblador& a, Local copiar_ruta) {
  Local escribir = a.local(), cerrar_archivo = a.local();
  a.etiqueta("xio_write");
  valores::exigir_etiqueta(a, 2, 1, valores::kCadena);
  valores::exigir_etiqueta(a, 2, 0, valores::kCadena);
  abrir_marco(a);
  a.mov(rax, argumento(2, 1));
  a.mov(rcx, qword[rax]);
  a.mov(qword[rsp + kPalabra2], rcx);
  a.mov(qword[rsp + kPalabra3], rcx);
  a.add(rax, 8);
  a.mov(qword[rsp + kPalabra1], rax);
  a.mov(rax, argumento(2, 0));
  a.mov(rdi, rsp);
  a.call(copiar_ruta);
  abrir(a, kCrearTruncar, kModoNuevo);

  a.ligar(escribir);
  a.mov(rdx, qword[rsp + kPalabra3]);
  a.test(rdx, rdx);
  a.jcc(Cc::e, cerrar_archivo);
  a.mov(rdi, qword[rsp + kDescriptor]);
  a.mov(rsi, qword[rsp + kPalabra1]);
  llamada_sistema(a, kSysWrite);
  repetir_si_interrumpida(a, escribir);
  a.test(rax, rax);
  a.jcc(Cc::le, "fatal");
  a.cmp(rax, qword[rsp + kPalabra3]);
  a.jcc(Cc::a, "fatal");
  a.add(qword[rsp + kPalabra1], rax);
  a.sub(qword[rsp + kPalabra3], rax);
  a.jmp(escribir);

  a.ligar(cerrar_archivo);
  cerrar(a);
  a.mov(rax, qword[rsp + kPalabra2]);
  a.mov(edx, valores::kEntero);
  a.add(rsp, kMarco);
  a.ret();
}

// (ruta) -> cadena: the whole file, at most 16 MiB.
void emitir_xio_read(Ensamblador& a, Local copiar_ruta) {
  Local leer = a.local(), leido = a.local();
  a.etiqueta("xio_read");
  valores::exigir_etiqueta(a, 1, 0, valores::kCadena);
  abrir_marco(a);
  a.mov(rax, argumento(1, 0));
  a.mov(rdi, rsp);
  a.call(copiar_ruta);
  abrir(a, 0, 0);

  mapear_anonima(a, kBufferLectura);
  a.mov(qword[rsp + kPalabra1], rax);
  a.mov(qword[rsp + kPalabra2], 0);

  // One byte more than a file may hold is room enough to see it is too long.
  a.ligar(leer);
  a.mov(rdi, qword[rsp + kDescriptor]);
  a.mov(rsi, qword[rsp + kPalabra1]);
  a.add(rsi, qword[rsp + kPalabra2]);
  a.mov(edx, kLecturaMaxima);
  a.sub(rdx, qword[rsp + kPalabra2]);
  llamada_sistema(a, kSysRead);
  repetir_si_interrumpida(a, leer);
  a.test(rax, rax);
  a.jcc(Cc::s, "fatal");
  a.jcc(Cc::e, leido);
  a.add(rax, qword[rsp + kPalabra2]);
  a.mov(qword[rsp + kPalabra2], rax);
  a.cmp(rax, kMaxArchivo);
  a.jcc(Cc::a, "fatal");
  a.jmp(leer);

  a.ligar(leido);
  cerrar(a);
  a.mov(rdi, qword[rsp + kPalabra2]);
  a.add(rdi, 9);
  a.call("xh_alloc");
  a.mov(qword[rsp + kPalabra3], rax);
  a.mov(rcx, qword[rsp + kPalabra2]);
  a.mov(qword[rax], rcx);
  a.lea(rdi, rax + 8);
  a.mov(rsi, qword[rsp + kPalabra1]);
  a.rep_movsb();
  a.mov(byte[rdi], 0x0A);
  a.mov(rdi, qword[rsp + kPalabra1]);
  a.mov(esi, kBufferLectura);
  llamada_sistema(a, kSysMunmap);
  a.test(rax, rax);
  a.jcc(Cc::s, "fatal");
  a.mov(rax, qword[rsp + kPalabra3]);
  a.mov(edx, valores::kCadena);
  a.add(rsp, kMarco);
  a.ret();
}

}  // namespace

void emitir_xio_linux(BufferCodigo& buffer) {
  Ensamblador a(buffer);
  Local copiar_ruta = a.local();
  emitir_copiar_ruta(a, copiar_ruta);
  emitir_xio_write(a, copiar_ruta);
  emitir_xio_read(a, copiar_ruta);
}

}  // namespace zovezodid
