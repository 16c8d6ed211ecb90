#include "zovezodid/elf/runtime_linux.h"

#include <string>

#include "zovezodid/elf/llamadas_linux.h"
#include "zovezodid/x64/buffer.h"
#include "zovezodid/x64/ensamblador.h"
#include "zovezodid/x64/valor.h"
#include "zovezodid/x64/valores.h"

// The block is position-independent: every jump, call and address inside it
// reaches a local label of the block (short jumps where they fit, as the
// layout below needs), so it adds no fixup and no data record. Offsets from
// its first byte:
//
//   0x000 fatal      -                        does not return (status 1)
//   0x01F exit       edi = status             does not return
//   0x028 truth      rax/rdx = value          rax = a cadena's length, else payload
//   0x031 cmpstr     rcx, rax = cadenas       rax = -1, 0, 1; rdx rsi rdi r8 r9
//   0x079 print      rax/rdx = value          rax rcx rdx rsi rdi r11 (+ print_int)
//   0x0B2 print_int  rax = entero             rax rbx rcx rdx rsi rdi r8 r10 r11
//   0x100 write      rsi = bytes, rdx = n     rax rcx rdx rsi rdi r11
//   0x132 the fatal message, then the records of "verdadero", "falso" and
//         "nulo" at 0x156, 0x168 and 0x176; 387 bytes in all.

namespace zovezodid {

namespace {

using namespace x64;

constexpr int kSalidaErrores = 2;
constexpr int kSalidaEstandar = 1;
constexpr int kEstadoFatal = 1;

const std::string kMensaje = "Quivrena: error de ejecucion x86-64\n";

// The labels of the block, for the jumps between its routines and to its
// texts.
struct Bloque {
  Local fatal, exit, print_int, write, mensaje, verdadero, falso, nulo;
  explicit Bloque(Ensamblador& a)
      : fatal(a.local()), exit(a.local()), print_int(a.local()), write(a.local()), mensaje(a.local()),
        verdadero(a.local()), falso(a.local()), nulo(a.local()) {}
};

// The message to standard error, its result ignored, then status 1.
void emitir_fatal(Ensamblador& a, const Bloque& k) {
  a.etiqueta("fatal");
  a.ligar(k.fatal);
  a.mov(edi, kSalidaErrores);
  a.lea(rsi, rip + k.mensaje);
  a.mov(edx, static_cast<int64_t>(kMensaje.size()));
  llamada_sistema(a, kSysWrite);
  a.mov(edi, kEstadoFatal);
  a.jmp(corto(k.exit));
}

void emitir_exit(Ensamblador& a, const Bloque& k) {
  a.etiqueta("exit");
  a.ligar(k.exit);
  llamada_sistema(a, kSysExit);
  a.ud2();
}

void emitir_truth(Ensamblador& a) {
  Local fin = a.local();
  a.etiqueta("truth");
  a.cmp(edx, valores::kCadena);
  a.jcc(Cc::ne, corto(fin));
  a.mov(rax, qword[rax]);
  a.ligar(fin);
  a.ret();
}

// Byte by byte, unsigned; the side that runs out first is the smaller.
void emitir_cmpstr(Ensamblador& a) {
  Local bucle = a.local(), izquierda_agotada = a.local(), menor = a.local(), mayor = a.local();
  a.etiqueta("cmpstr");
  a.mov(r8, qword[rcx]);
  a.mov(r9, qword[rax]);
  a.lea(rsi, rcx + 8);
  a.lea(rdi, rax + 8);
  a.ligar(bucle);
  a.test(r8, r8);
  a.jcc(Cc::e, corto(izquierda_agotada));
  a.test(r9, r9);
  a.jcc(Cc::e, corto(mayor));
  a.movzx(edx, byte[rsi]);
  a.movzx(eax, byte[rdi]);
  a.cmp(edx, eax);
  a.jcc(Cc::b, corto(menor));
  a.jcc(Cc::a, corto(mayor));
  a.inc(rsi);
  a.inc(rdi);
  a.dec(r8);
  a.dec(r9);
  a.jmp(corto(bucle));
  a.ligar(izquierda_agotada);
  a.test(r9, r9);
  a.jcc(Cc::ne, corto(menor));
  a.xor_(eax, eax);
  a.ret();
  a.ligar(menor);
  a.mov(rax, -1);
  a.ret();
  a.ligar(mayor);
  a.mov(eax, 1);
  a.ret();
}

// An entero to print_int; any other value as a cadena record with the byte
// after its bytes (the newline), the booleans and nulo through their records.
void emitir_print(Ensamblador& a, const Bloque& k) {
  Local cadena = a.local(), falso = a.local(), nulo = a.local();
  a.etiqueta("print");
  a.cmp(edx, valores::kEntero);
  a.jcc(Cc::e, corto(k.print_int));
  a.cmp(edx, valores::kCadena);
  a.jcc(Cc::e, corto(cadena));
  a.cmp(edx, valores::kNulo);
  a.jcc(Cc::e, corto(nulo));
  a.test(rax, rax);
  a.jcc(Cc::e, corto(falso));
  a.lea(rax, rip + k.verdadero);
  a.jmp(corto(cadena));
  a.ligar(falso);
  a.lea(rax, rip + k.falso);
  a.jmp(corto(cadena));
  a.ligar(nulo);
  a.lea(rax, rip + k.nulo);
  a.ligar(cadena);
  a.mov(rdx, qword[rax]);
  a.inc(rdx);
  a.lea(rsi, rax + 8);
  a.jmp(corto(k.write));
}

// The decimal text and a newline, built downwards in 32 bytes of stack; the
// magnitude by unsigned division, so the most negative entero prints exactly.
void emitir_print_int(Ensamblador& a, const Bloque& k) {
  Local digito = a.local(), escribir = a.local();
  a.etiqueta("print_int");
  a.ligar(k.print_int);
  a.sub(rsp, 0x20);
  a.mov(r8, rax);
  a.lea(rsi, rsp + 0x1F);
  a.lea(r10, rsp + 0x20);
  a.mov(byte[rsi], '\n');
  a.mov(ebx, 10);
  a.test(rax, rax);
  a.jcc(Cc::ns, corto(digito));
  a.neg(rax);
  a.ligar(digito);
  a.xor_(edx, edx);
  a.div(rbx);
  a.add(dl, '0');
  a.dec(rsi);
  a.mov(byte[rsi], dl);
  a.test(rax, rax);
  a.jcc(Cc::ne, corto(digito));
  a.test(r8, r8);
  a.jcc(Cc::ns, corto(escribir));
  a.dec(rsi);
  a.mov(byte[rsi], '-');
  a.ligar(escribir);
  a.mov(rdx, r10);
  a.sub(rdx, rsi);
  a.call(k.write);
  a.add(rsp, 0x20);
  a.ret();
}

// Standard output until the count is written; an interrupted call is
// repeated, an error or an impossible count is fatal.
void emitir_write(Ensamblador& a, const Bloque& k) {
  Local fin = a.local();
  a.etiqueta("write");
  a.ligar(k.write);
  a.test(rdx, rdx);
  a.jcc(Cc::e, corto(fin));
  a.mov(edi, kSalidaEstandar);
  llamada_sistema(a, kSysWrite);
  a.cmp(rax, kEintr);
  a.jcc(Cc::e, corto(k.write));
  a.test(rax, rax);
  a.jcc(Cc::le, k.fatal);
  a.cmp(rax, rdx);
  a.jcc(Cc::a, k.fatal);
  a.add(rsi, rax);
  a.sub(rdx, rax);
  a.jmp(corto(k.write));
  a.ligar(fin);
  a.ret();
}

// The message, then the three cadena records.
void emitir_textos(Ensamblador& a, const Bloque& k) {
  a.ligar(k.mensaje);
  a.bytes(kMensaje);
  a.ligar(k.verdadero);
  a.bytes(registro_literal("verdadero"));
  a.ligar(k.falso);
  a.bytes(registro_literal("falso"));
  a.ligar(k.nulo);
  a.bytes(registro_literal("nulo"));
}

}  // namespace

void runtime_linux(BufferCodigo& buffer) {
  Ensamblador a(buffer);
  const Bloque k(a);
  emitir_fatal(a, k);
  emitir_exit(a, k);
  emitir_truth(a);
  emitir_cmpstr(a);
  emitir_print(a, k);
  emitir_print_int(a, k);
  emitir_write(a, k);
  emitir_textos(a, k);
}

}  // namespace zovezodid
