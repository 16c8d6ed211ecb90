#include "zovezodid/runtime/base.h"

#include "zovezodid/runtime/valores_runtime.h"
#include "zovezodid/x64/buffer.h"
#include "zovezodid/x64/ensamblador.h"
#include "zovezodid/x64/valores.h"

// The first runtime block of every program: failure and process exit, the
// truth word, cadena ordering, the stage printer and the single write to
// standard output that every printer ends in.

namespace zovezodid {

using namespace x64;

namespace {

constexpr int kStdOutput = -11;

void emitir_fatal_win_exit(Ensamblador& a) {
  a.etiqueta("fatal");
  a.mov(ecx, 1);
  // Falls into win_exit.
  a.etiqueta("win_exit");
  a.and_(rsp, -16);
  a.sub(rsp, 32);
  a.call_iat("iat_exit");
  a.int3();
}

// rax/rdx: a value that is not a real. rax becomes the cadena's length for a
// cadena and stays the payload otherwise.
void emitir_truth(Ensamblador& a) {
  Local fin = a.local();
  a.etiqueta("truth");
  a.cmp(edx, valores::kCadena);
  a.jcc(Cc::ne, fin);
  a.mov(rax, qword[rax]);
  a.ligar(fin);
  a.ret();
}

// rcx = left cadena, rax = right cadena; rax = -1, 0 or 1 (unsigned bytes,
// a proper prefix first).
void emitir_cmpstr(Ensamblador& a) {
  Local bucle = a.local(), izquierda_viva = a.local(), menor = a.local(), mayor = a.local(),
        fin = a.local();
  a.etiqueta("cmpstr");
  a.mov(r8, qword[rcx]);
  a.mov(r9, qword[rax]);
  a.lea(rsi, rcx + 8);
  a.lea(rdi, rax + 8);
  a.ligar(bucle);
  a.test(r8, r8);
  a.jcc(Cc::ne, izquierda_viva);
  a.xor_(eax, eax);
  a.test(r9, r9);
  a.jcc(Cc::e, fin);
  a.jmp(menor);
  a.ligar(izquierda_viva);
  a.test(r9, r9);
  a.jcc(Cc::e, mayor);
  a.mov(dl, byte[rsi]);
  a.cmp(dl, byte[rdi]);
  a.jcc(Cc::b, menor);
  a.jcc(Cc::a, mayor);
  a.inc(rsi);
  a.inc(rdi);
  a.dec(r8);
  a.dec(r9);
  a.jmp(bucle);
  a.ligar(menor);
  a.mov(rax, -1);
  a.ret();
  a.ligar(mayor);
  a.mov(eax, 1);
  a.ligar(fin);
  a.ret();
}

// print, print_false, print_nil, print_str, print_int, in this order.
void emitir_print(Ensamblador& a) {
  const std::string verdadero = a.dato(registro_literal("verdadero"));
  const std::string falso = a.dato(registro_literal("falso"));
  const std::string nulo = a.dato(registro_literal("nulo"));

  a.etiqueta("print");
  a.cmp(edx, valores::kEntero);
  a.jcc(Cc::e, "print_int");
  a.cmp(edx, valores::kCadena);
  a.jcc(Cc::e, "print_str");
  a.test(edx, edx);
  a.jcc(Cc::e, "print_nil");
  a.test(rax, rax);
  a.jcc(Cc::e, "print_false");
  a.lea(rax, etq(verdadero));
  a.jmp("print_str");

  a.etiqueta("print_false");
  a.lea(rax, etq(falso));
  a.jmp("print_str");

  a.etiqueta("print_nil");
  a.lea(rax, etq(nulo));
  // Falls into print_str.

  // The text and the byte behind it (the newline of every record).
  a.etiqueta("print_str");
  a.mov(rdx, qword[rax]);
  a.inc(rdx);
  a.lea(rsi, rax + 8);
  a.jmp("write");

  // Signed decimal and a newline, built backwards in 32 bytes of stack.
  a.etiqueta("print_int");
  a.sub(rsp, 32);
  a.mov(rbx, rax);
  a.lea(rsi, rsp + 31);
  a.mov(byte[rsi], 10);
  valores::emitir_cifras_decimales(a, rbx);
  a.call("write");
  a.add(rsp, 32);
  a.ret();
}

// rsi = bytes, rdx = count (low 32 bits): one WriteFile to standard output;
// a failed or short write is fatal.
void emitir_write(Ensamblador& a) {
  a.etiqueta("write");
  a.push(r12);
  a.mov(r12, rsp);
  a.and_(rsp, -16);
  a.sub(rsp, 64);
  a.mov(qword[rsp + 48], rsi);
  a.mov(qword[rsp + 56], rdx);
  a.mov(ecx, kStdOutput);
  a.call_iat("iat_get");
  a.mov(rcx, rax);
  a.mov(rdx, qword[rsp + 48]);
  a.mov(r8d, dword[rsp + 56]);
  a.lea(r9, rsp + 40);
  a.mov(qword[rsp + 32], 0);
  a.call_iat("iat_write");
  a.test(eax, eax);
  a.jcc(Cc::e, "fatal");
  a.mov(eax, dword[rsp + 40]);
  a.cmp(eax, dword[rsp + 56]);
  a.jcc(Cc::ne, "fatal");
  a.mov(rsp, r12);
  a.pop(r12);
  a.ret();
}

}  // namespace

void runtime_windows_base(BufferCodigo& buffer) {
  Ensamblador a(buffer);
  emitir_fatal_win_exit(a);
  emitir_truth(a);
  emitir_cmpstr(a);
  emitir_print(a);
  emitir_write(a);
}

}  // namespace zovezodid
