#include "zovezodid/runtime/reales.h"

#include "zovezodid/runtime/reales_internos.h"
#include "zovezodid/runtime/valores_runtime.h"
#include "zovezodid/x64/buffer.h"

// Real arithmetic, comparison, negation, truth and the conversions between
// enteros and reals. Operands on the stack, as valores_runtime.h reads them.

namespace zovezodid {

namespace reales {

using namespace x64;
using namespace valores;

namespace {

constexpr int64_t kBitSigno = INT64_MIN;
constexpr int64_t kMenos2a63 = static_cast<int64_t>(0xC3E0000000000000ULL);  // -2^63 as a real

// Fatal unless rax holds a finite real (exponent field not all ones).
void exigir_finito(Ensamblador& a) {
  a.mov(rcx, rax);
  a.shr(rcx, 52);
  a.and_(ecx, 0x7FF);
  a.cmp(ecx, 0x7FF);
  a.jcc(Cc::e, "fatal");
}

// (a, b), edi = ADD, SUB, MUL or DIV: a op b; anything else is fatal.
void emitir_xreal_bin(Ensamblador& a) {
  Local suma = a.local(), resta = a.local(), producto = a.local(), resultado = a.local();
  a.etiqueta("xreal_bin");
  exigir_etiqueta(a, 2, 1, kReal);
  exigir_etiqueta(a, 2, 0, kReal);
  a.movsd(xmm0, carga(2, 0));
  a.movsd(xmm1, carga(2, 1));
  a.cmp(edi, 10);
  a.jcc(Cc::e, suma);
  a.cmp(edi, 11);
  a.jcc(Cc::e, resta);
  a.cmp(edi, 12);
  a.jcc(Cc::e, producto);
  a.cmp(edi, 13);
  a.jcc(Cc::ne, "fatal");
  // A divisor of +0.0 or -0.0 is fatal: its bits without the sign are 0.
  a.mov(rax, carga(2, 1));
  a.add(rax, rax);
  a.jcc(Cc::e, "fatal");
  a.divsd(xmm0, xmm1);
  a.jmp(resultado);
  a.ligar(suma);
  a.addsd(xmm0, xmm1);
  a.jmp(resultado);
  a.ligar(resta);
  a.subsd(xmm0, xmm1);
  a.jmp(resultado);
  a.ligar(producto);
  a.mulsd(xmm0, xmm1);
  a.ligar(resultado);
  a.movq(rax, xmm0);
  exigir_finito(a);
  a.mov(edx, kReal);
  a.ret();
}

// (a, b), edi = EQ to GE: a booleano. b must be a real; a non-real a is
// unequal to it and cannot be ordered.
void emitir_xreal_cmp(Ensamblador& a) {
  Local reales = a.local(), fin = a.local();
  a.etiqueta("xreal_cmp");
  exigir_etiqueta(a, 2, 1, kReal);
  a.xor_(eax, eax);
  a.cmp(etiqueta(2, 0), kReal);
  a.jcc(Cc::e, reales);
  a.cmp(edi, 17);  // EQ: falso
  a.jcc(Cc::e, fin);
  a.inc(eax);
  a.cmp(edi, 18);  // NE: verdadero
  a.jcc(Cc::e, fin);
  a.jmp("fatal");

  a.ligar(reales);
  a.movsd(xmm0, carga(2, 0));
  a.movsd(xmm1, carga(2, 1));
  // ucomisd xmm0,xmm1 orders a against b (never unordered: no NaN exists).
  const struct {
    int opcode;
    Cc cc;
  } casos[] = {{17, Cc::e}, {18, Cc::ne}, {19, Cc::b}, {20, Cc::be}, {21, Cc::a}, {22, Cc::ae}};
  for (const auto& c : casos) {
    Local siguiente = a.local();
    a.cmp(edi, c.opcode);
    a.jcc(Cc::ne, siguiente);
    a.ucomisd(xmm0, xmm1);
    a.setcc(c.cc, al);
    a.jmp(fin);
    a.ligar(siguiente);
  }
  a.jmp("fatal");
  a.ligar(fin);
  a.mov(edx, kBooleano);
  a.ret();
}

// (x): x with its sign bit inverted.
void emitir_xreal_neg(Ensamblador& a) {
  a.etiqueta("xreal_neg");
  a.mov(rax, carga(1, 0));
  a.mov(rcx, kBitSigno);
  a.xor_(rax, rcx);
  a.mov(edx, kReal);
  a.ret();
}

// rax/rdx = a value: rax = its truth word, rdx unchanged.
void emitir_xreal_truth(Ensamblador& a) {
  a.etiqueta("xreal_truth");
  a.cmp(edx, kReal);
  a.jcc(Cc::ne, "truth");
  a.add(rax, rax);  // drops the sign: both zeros are false
  a.ret();
}

// (x): a real unchanged, an entero to the nearest real.
void emitir_xreal_from_int(Ensamblador& a) {
  Local real = a.local();
  a.etiqueta("xreal_from_int");
  a.mov(rax, carga(1, 0));
  a.cmp(etiqueta(1, 0), kReal);
  a.jcc(Cc::e, real);
  exigir_etiqueta(a, 1, 0, kEntero);
  a.cvtsi2sd(xmm0, rax);
  a.movq(rax, xmm0);
  a.ligar(real);
  a.mov(edx, kReal);
  a.ret();
}

// (x): an entero unchanged, a booleano as 0 or 1, a real in [-2^63, 2^63)
// truncated toward zero.
void emitir_xreal_to_int(Ensamblador& a) {
  Local listo = a.local();
  a.etiqueta("xreal_to_int");
  a.mov(rax, carga(1, 0));
  a.mov(ecx, etiqueta(1, 0));
  a.cmp(ecx, kEntero);
  a.jcc(Cc::e, listo);
  a.cmp(ecx, kBooleano);
  a.jcc(Cc::e, listo);
  a.cmp(ecx, kReal);
  a.jcc(Cc::ne, "fatal");
  a.movq(xmm0, rax);
  a.cvttsd2si(rax, xmm0);
  // The conversion gives -2^63 for every real out of range; only -2^63
  // itself may give it.
  a.mov(rcx, kBitSigno);
  a.cmp(rax, rcx);
  a.jcc(Cc::ne, listo);
  a.mov(rcx, kMenos2a63);
  a.cmp(rcx, carga(1, 0));
  a.jcc(Cc::ne, "fatal");
  a.ligar(listo);
  a.mov(edx, kEntero);
  a.ret();
}

}  // namespace

void emitir_aritmetica(Ensamblador& a) {
  emitir_xreal_bin(a);
  emitir_xreal_cmp(a);
  emitir_xreal_neg(a);
  emitir_xreal_truth(a);
  emitir_xreal_from_int(a);
  emitir_xreal_to_int(a);
}

}  // namespace reales

void emitir_reales_texto(BufferCodigo& buffer) {
  x64::Ensamblador a(buffer);
  const reales::Entradas e{a.local(), a.local()};
  reales::emitir_aritmetica(a);
  reales::emitir_texto_real(a, e);
  reales::emitir_texto_valores(a, e);
  a.terminar();
}

void emitir_reales_impresion(BufferCodigo& buffer) {
  x64::Ensamblador a(buffer);
  const reales::Entradas e{a.local(), a.local()};
  reales::emitir_aritmetica(a);
  reales::emitir_texto_real(a, e, false);
  a.terminar();
}

}  // namespace zovezodid
