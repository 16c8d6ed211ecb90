#include "zovezodid/runtime/reales_internos.h"
#include "zovezodid/runtime/valores_runtime.h"
#include "zovezodid/x64/valores.h"

// Values as text (native 5), text as an entero (native 6) and the join of
// cadenas (native 15).

namespace zovezodid::reales {

using namespace x64;
using namespace valores;

namespace {

constexpr int64_t kLimiteDecimal = 922337203685477580;  // (2^63 - 1) / 10
constexpr int64_t kLimiteJunta = 0x1000000;

// (x): a cadena itself, the decimal text of an entero, the text of a real,
// the fixed texts of nulo, the booleanos, arreglos and mapas.
void emitir_xtext_text(Ensamblador& a, const Entradas& e) {
  // The fixed texts are cadena records outside the heap, the same object on
  // every call.
  const std::string t_verdadero = a.dato(registro_literal("verdadero"));
  const std::string t_falso = a.dato(registro_literal("falso"));
  const std::string t_nulo = a.dato(registro_literal("nulo"));
  const std::string t_arreglo = a.dato(registro_literal("<arreglo>"));
  const std::string t_mapa = a.dato(registro_literal("<mapa>"));

  Local no_cadena = a.local(), entero = a.local(), fijo = a.local(), booleano = a.local();
  a.etiqueta("xtext_text");
  a.mov(rax, carga(1, 0));
  a.mov(edx, etiqueta(1, 0));
  a.cmp(edx, kCadena);
  a.jcc(Cc::ne, no_cadena);
  a.ret();
  a.ligar(no_cadena);
  a.cmp(edx, kEntero);
  a.jcc(Cc::e, entero);
  a.cmp(edx, kReal);
  a.jcc(Cc::e, "xtext_real");
  a.cmp(edx, kBooleano);
  a.jcc(Cc::e, booleano);
  const struct {
    int tag;
    const std::string& texto;
  } fijos[] = {{kNulo, t_nulo}, {kArreglo, t_arreglo}, {kMapa, t_mapa}};
  for (const auto& f : fijos) {
    Local otro = a.local();
    a.cmp(edx, f.tag);
    a.jcc(Cc::ne, otro);
    a.lea(rax, etq(f.texto));
    a.jmp(fijo);
    a.ligar(otro);
  }
  a.jmp("fatal");
  a.ligar(booleano);
  a.test(rax, rax);
  a.lea(rax, etq(t_verdadero));
  a.jcc(Cc::ne, fijo);
  a.lea(rax, etq(t_falso));
  a.ligar(fijo);
  a.mov(edx, kCadena);
  a.ret();

  // Decimal digits of the magnitude, last first, in 32 bytes of stack, then
  // "-" in front of a negative value.
  a.ligar(entero);
  a.sub(rsp, 32);
  a.lea(rsi, rsp + 32);
  a.mov(rcx, rax);
  emitir_cifras_decimales(a, rcx, e.division10);
  a.call(e.cola_cadena);
  a.add(rsp, 32);
  a.ret();
}

// (x): a cadena read as a decimal entero, [+|-] digits; any other value
// through xreal_to_int.
void emitir_xtext_int(Ensamblador& a) {
  Local mas = a.local(), signo = a.local(), cifras = a.local(), bucle = a.local(), cabe = a.local(),
        listo = a.local();
  a.etiqueta("xtext_int");
  a.cmp(etiqueta(1, 0), kCadena);
  a.jcc(Cc::ne, "xreal_to_int");
  a.mov(rsi, carga(1, 0));
  a.mov(rcx, qword[rsi]);
  a.test(rcx, rcx);
  a.jcc(Cc::e, "fatal");
  a.add(rsi, 8);
  a.xor_(r8d, r8d);  // 1 for a negative number
  a.movzx(eax, byte[rsi]);
  a.cmp(eax, '-');
  a.jcc(Cc::ne, mas);
  a.mov(r8d, 1);
  a.jmp(signo);
  a.ligar(mas);
  a.cmp(eax, '+');
  a.jcc(Cc::ne, cifras);
  a.ligar(signo);
  a.inc(rsi);
  a.dec(rcx);
  a.jcc(Cc::e, "fatal");
  a.ligar(cifras);
  a.xor_(eax, eax);
  a.mov(r9, kLimiteDecimal);
  a.ligar(bucle);
  a.movzx(edx, byte[rsi]);
  a.sub(edx, '0');
  a.cmp(edx, 9);
  a.jcc(Cc::a, "fatal");  // also every byte below "0"
  a.cmp(rax, r9);
  a.jcc(Cc::a, "fatal");
  a.jcc(Cc::b, cabe);
  a.lea(rdi, r8 + 7);  // at the limit: last digit at most 7, 8 when negative
  a.cmp(rdx, rdi);
  a.jcc(Cc::a, "fatal");
  a.ligar(cabe);
  a.imul(rax, rax, 10);
  a.add(rax, rdx);
  a.inc(rsi);
  a.dec(rcx);
  a.jcc(Cc::ne, bucle);
  a.test(r8d, r8d);
  a.jcc(Cc::e, listo);
  a.neg(rax);
  a.ligar(listo);
  a.mov(edx, kEntero);
  a.ret();
}

// (list, separator): a new cadena of the elements with the separator
// between them; at most 16 MiB.
void emitir_xtext_join(Ensamblador& a) {
  Local medir = a.local(), ultimo = a.local(), medido = a.local(), copiar = a.local(),
        copiado = a.local();
  a.etiqueta("xtext_join");
  exigir_etiqueta(a, 2, 1, kCadena);
  exigir_etiqueta(a, 2, 0, kArreglo);
  a.mov(r8, carga(2, 0));  // the arreglo
  a.mov(r9, carga(2, 1));  // the separator
  a.mov(r10, qword[r8 + kDatos]);

  // First pass: every element a cadena, the total length.
  a.xor_(eax, eax);
  a.xor_(r11d, r11d);
  a.ligar(medir);
  a.cmp(r11, qword[r8 + kCuenta]);
  a.jcc(Cc::ae, medido);
  a.mov(rdx, r11);
  a.shl(rdx, 4);
  a.cmp(dword[r10 + rdx + 8], kCadena);
  a.jcc(Cc::ne, "fatal");
  a.mov(rsi, qword[r10 + rdx]);
  a.add(rax, qword[rsi]);
  a.jcc(Cc::b, "fatal");
  a.inc(r11);
  a.cmp(r11, qword[r8 + kCuenta]);
  a.jcc(Cc::ae, ultimo);
  a.add(rax, qword[r9]);
  a.jcc(Cc::b, "fatal");
  a.ligar(ultimo);
  a.cmp(rax, kLimiteJunta);
  a.jcc(Cc::a, "fatal");
  a.jmp(medir);

  a.ligar(medido);
  a.mov(rdx, rax);
  a.lea(rdi, rax + 9);
  a.call("xh_alloc");  // keeps rdx, r8 to r11
  a.mov(qword[rax], rdx);
  a.push(rax);
  a.lea(rdi, rax + 8);
  a.xor_(r11d, r11d);
  a.ligar(copiar);
  a.cmp(r11, qword[r8 + kCuenta]);
  a.jcc(Cc::ae, copiado);
  a.mov(rdx, r11);
  a.shl(rdx, 4);
  a.mov(rsi, qword[r10 + rdx]);
  a.mov(rcx, qword[rsi]);
  a.add(rsi, 8);
  a.rep_movsb();
  a.inc(r11);
  a.cmp(r11, qword[r8 + kCuenta]);
  a.jcc(Cc::ae, copiado);
  a.mov(rcx, qword[r9]);
  a.lea(rsi, r9 + 8);
  a.rep_movsb();
  a.jmp(copiar);
  a.ligar(copiado);
  a.mov(byte[rdi], 0x0A);
  a.pop(rax);
  a.mov(edx, kCadena);
  a.ret();
}

}  // namespace

void emitir_texto_valores(Ensamblador& a, const Entradas& e) {
  emitir_xtext_text(a, e);
  emitir_xtext_int(a);
  emitir_xtext_join(a);
}

}  // namespace zovezodid::reales
