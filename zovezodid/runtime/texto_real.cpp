#include "zovezodid/runtime/reales_internos.h"
#include "zovezodid/runtime/valores_runtime.h"

// The text of a real: 17 significant digits, correctly rounded from the
// exact decimal expansion, trailing zeros dropped; exponent form below 1e-4
// and from 1e17 on. xreal_print writes it, xtext_real makes a cadena of it.

namespace zovezodid::reales {

using namespace x64;

namespace {

// The 2 KiB stack area of the text routines, from rbx.
constexpr int kArea = 2048;
constexpr int kCifras = 0;       // the exact expansion, one digit a byte, least significant first
constexpr int kGuardadas = 1024;  // the kept digits, as text, most significant first
constexpr int kTexto = 1088;     // the finished text

constexpr int kPasoDos = 29;          // 2^29 at a time
constexpr int kPasoCinco = 12;        // 5^12 at a time
constexpr int64_t kCincoA12 = 244140625;
constexpr int kCifrasGuardadas = 17;
constexpr int64_t kDiezA16 = 10000000000000000;
constexpr int64_t kDiezA17 = 100000000000000000;

// rax = t: rax = t / 10, rdx = t % 10, unsigned; rdi changes.
void emitir_division10(Ensamblador& a, Local entrada) {
  a.ligar(entrada);
  a.mov(rdi, rax);
  a.mov(rdx, static_cast<int64_t>(0xCCCCCCCCCCCCCCCDULL));
  a.mul(rdx);
  a.shr(rdx, 3);
  a.mov(rax, rdx);
  a.lea(rdx, rax + rax * 4);
  a.add(rdx, rdx);
  a.sub(rdi, rdx);
  a.mov(rdx, rdi);
  a.ret();
}

// The digits [rbx, rbx + r9) times rsi, the carry's digits appended on top
// (r9 grows). rax, rdx, rdi and r11 change.
void emitir_multiplicar(Ensamblador& a, Local entrada, Local division10) {
  Local bucle = a.local(), acarreo = a.local(), fin = a.local();
  a.ligar(entrada);
  a.xor_(eax, eax);
  a.xor_(r11d, r11d);
  a.ligar(bucle);
  a.cmp(r11, r9);
  a.jcc(Cc::ae, acarreo);
  a.movzx(edx, byte[rbx + r11 + kCifras]);
  a.imul(rdx, rsi);
  a.add(rax, rdx);
  a.call(division10);
  a.mov(byte[rbx + r11 + kCifras], dl);
  a.inc(r11);
  a.jmp(bucle);
  a.ligar(acarreo);
  a.test(rax, rax);
  a.jcc(Cc::e, fin);
  a.call(division10);
  a.mov(byte[rbx + r9 + kCifras], dl);
  a.inc(r9);
  a.jmp(acarreo);
  a.ligar(fin);
  a.ret();
}

// At bucle: the kept digits [rsi + rcx, rsi + r10) appended at rdi (rcx <
// r10 on entry). al changes.
void copiar_cifras(Ensamblador& a, Local bucle) {
  a.ligar(bucle);
  a.mov(al, byte[rsi + rcx]);
  a.mov(byte[rdi], al);
  a.inc(rdi);
  a.inc(rcx);
  a.cmp(rcx, r10);
  a.jcc(Cc::b, bucle);
}

// rax = the bits of a real, rbx = the area: rsi = its text (inside the
// area), rdx = the length. Every other register but rbx, rbp and r12 to
// r15 changes.
void emitir_formatear(Ensamblador& a, Local entrada, Local division10) {
  Local multiplicar = a.local();
  Local subnormal = a.local(), exponente_listo = a.local(), no_cero = a.local(), cifras_m = a.local(),
        potencia_dos = a.local(), paso_dos = a.local(), potencia_cinco = a.local(),
        resto_cinco = a.local(), quinto = a.local(), expandido = a.local(), tomar = a.local(),
        sin_limite = a.local(), tomadas = a.local(), arriba = a.local(), pegajoso = a.local(),
        empate = a.local(), redondeado = a.local(), quitar_ceros = a.local(),
        con_cero = a.local(), escribir = a.local(), sin_signo = a.local(), exponencial = a.local(),
        fraccion = a.local(), entero = a.local(), entero_cero = a.local(), resto = a.local(),
        ceros = a.local(), fin = a.local(), mantisa = a.local(), marca = a.local(),
        positivo = a.local(), dos_cifras = a.local();

  a.ligar(entrada);
  // 1-2: sign r8, exponent field, fraction; value m * 2^E with m in rsi, E in rcx.
  a.mov(rcx, rax);
  a.shr(rcx, 52);
  a.and_(ecx, 0x7FF);
  a.cmp(ecx, 0x7FF);
  a.jcc(Cc::e, "fatal");
  a.mov(r8, rax);
  a.shr(r8, 63);
  a.mov(rsi, rax);
  a.mov(rdx, static_cast<int64_t>(0x000FFFFFFFFFFFFFULL));
  a.and_(rsi, rdx);
  a.test(ecx, ecx);
  a.jcc(Cc::e, subnormal);
  a.mov(rdx, int64_t{1} << 52);
  a.or_(rsi, rdx);
  a.sub(ecx, 1075);
  a.jmp(exponente_listo);
  a.ligar(subnormal);
  a.mov(ecx, -1074);
  a.ligar(exponente_listo);
  a.movsxd(rcx, ecx);

  // 3: zero is the single digit 0 with exponent 0: q = 0, one digit, X = 0.
  a.test(rsi, rsi);
  a.jcc(Cc::ne, no_cero);
  a.xor_(eax, eax);
  a.mov(r10d, 1);
  a.xor_(r11d, r11d);
  a.jmp(quitar_ceros);

  // 4: the digits of m, then times 2^E or 5^-E; r9 = their count, r10 = P.
  a.ligar(no_cero);
  a.xor_(r9d, r9d);
  a.mov(rax, rsi);
  a.ligar(cifras_m);
  a.call(division10);
  a.mov(byte[rbx + r9 + kCifras], dl);
  a.inc(r9);
  a.test(rax, rax);
  a.jcc(Cc::ne, cifras_m);
  a.xor_(r10d, r10d);
  a.test(rcx, rcx);
  a.jcc(Cc::s, potencia_cinco);

  a.ligar(potencia_dos);
  a.test(rcx, rcx);
  a.jcc(Cc::e, expandido);
  a.mov(rdx, rcx);
  a.cmp(rdx, kPasoDos);
  a.jcc(Cc::be, paso_dos);
  a.mov(edx, kPasoDos);
  a.ligar(paso_dos);
  a.sub(rcx, rdx);
  a.push(rcx);
  a.mov(ecx, edx);
  a.mov(esi, 1);
  a.shl(rsi, cl);
  a.call(multiplicar);
  a.pop(rcx);
  a.jmp(potencia_dos);

  a.ligar(potencia_cinco);
  a.neg(rcx);
  a.mov(r10, rcx);
  Local cinco = a.local();
  a.ligar(cinco);
  a.cmp(rcx, kPasoCinco);
  a.jcc(Cc::b, resto_cinco);
  a.mov(esi, kCincoA12);
  a.call(multiplicar);
  a.sub(rcx, kPasoCinco);
  a.jmp(cinco);
  a.ligar(resto_cinco);
  a.test(rcx, rcx);
  a.jcc(Cc::e, expandido);
  a.mov(esi, 1);
  a.ligar(quinto);
  a.imul(rsi, rsi, 5);
  a.dec(rcx);
  a.jcc(Cc::ne, quinto);
  a.call(multiplicar);

  // 5: X = D - P - 1, in r11.
  a.ligar(expandido);
  a.lea(r11, r9 - 1);
  a.sub(r11, r10);

  // 6: q (rax) = the first min(D, 17) digits (their count in r10); past 17
  // digits rounded to nearest, ties to even.
  a.xor_(esi, esi);  // index where taking stops
  a.cmp(r9, kCifrasGuardadas);
  a.jcc(Cc::be, sin_limite);
  a.lea(rsi, r9 - kCifrasGuardadas);
  a.ligar(sin_limite);
  a.xor_(eax, eax);
  a.mov(rcx, r9);
  a.ligar(tomar);
  a.cmp(rcx, rsi);
  a.jcc(Cc::be, tomadas);
  a.dec(rcx);
  a.imul(rax, rax, 10);
  a.movzx(edx, byte[rbx + rcx + kCifras]);
  a.add(rax, rdx);
  a.jmp(tomar);
  a.ligar(tomadas);
  a.mov(r10, r9);
  a.sub(r10, rsi);
  a.test(rsi, rsi);
  a.jcc(Cc::e, quitar_ceros);
  a.dec(rsi);
  a.movzx(edx, byte[rbx + rsi + kCifras]);
  a.cmp(edx, 5);
  a.jcc(Cc::b, redondeado);
  a.jcc(Cc::a, arriba);
  a.mov(rcx, rsi);
  a.ligar(pegajoso);  // an exact half unless a later digit is not 0
  a.test(rcx, rcx);
  a.jcc(Cc::e, empate);
  a.dec(rcx);
  a.cmp(byte[rbx + rcx + kCifras], 0);
  a.jcc(Cc::ne, arriba);
  a.jmp(pegajoso);
  a.ligar(empate);
  a.test(al, 1);
  a.jcc(Cc::e, redondeado);
  a.ligar(arriba);
  a.inc(rax);
  a.mov(rdx, kDiezA17);
  a.cmp(rax, rdx);
  a.jcc(Cc::ne, redondeado);
  a.mov(rax, kDiezA16);
  a.inc(r11);
  a.ligar(redondeado);

  // 7: trailing zeros go; the k digits (r10) as text at kGuardadas.
  a.ligar(quitar_ceros);
  a.cmp(r10, 1);
  a.jcc(Cc::be, escribir);
  a.mov(rcx, rax);
  a.call(division10);
  a.test(rdx, rdx);
  a.jcc(Cc::ne, con_cero);
  a.dec(r10);
  a.jmp(quitar_ceros);
  a.ligar(con_cero);
  a.mov(rax, rcx);
  a.ligar(escribir);
  a.mov(rcx, r10);
  Local cifra = a.local();
  a.ligar(cifra);
  a.call(division10);
  a.add(dl, '0');
  a.mov(byte[rbx + rcx + (kGuardadas - 1)], dl);
  a.dec(rcx);
  a.jcc(Cc::ne, cifra);

  // 8: the text at kTexto, rdi the cursor; rsi = the digits.
  a.lea(rdi, rbx + kTexto);
  a.test(r8, r8);
  a.jcc(Cc::e, sin_signo);
  a.mov(byte[rdi], '-');
  a.inc(rdi);
  a.ligar(sin_signo);
  a.lea(rsi, rbx + kGuardadas);
  a.cmp(r11, 17);
  a.jcc(Cc::ge, exponencial);
  a.cmp(r11, -4);
  a.jcc(Cc::l, exponencial);
  a.test(r11, r11);
  a.jcc(Cc::s, fraccion);

  // 0 <= X <= 16: X + 1 digits before the point, "0" where none is left.
  a.xor_(ecx, ecx);
  a.ligar(entero);
  a.mov(al, '0');
  a.cmp(rcx, r10);
  a.jcc(Cc::ae, entero_cero);
  a.mov(al, byte[rsi + rcx]);
  a.ligar(entero_cero);
  a.mov(byte[rdi], al);
  a.inc(rdi);
  a.inc(rcx);
  a.cmp(rcx, r11);
  a.jcc(Cc::be, entero);
  a.cmp(rcx, r10);
  a.jcc(Cc::ae, fin);
  a.mov(byte[rdi], '.');
  a.inc(rdi);
  copiar_cifras(a, resto);  // the digits from rcx on
  a.jmp(fin);

  // -4 <= X <= -1: "0.", -X - 1 zeros, the digits.
  a.ligar(fraccion);
  a.mov(byte[rdi], '0');
  a.mov(byte[rdi + 1], '.');
  a.add(rdi, 2);
  a.mov(rcx, r11);
  a.not_(rcx);
  a.ligar(ceros);
  a.test(rcx, rcx);
  a.jcc(Cc::e, resto);  // rcx = 0: every digit
  a.mov(byte[rdi], '0');
  a.inc(rdi);
  a.dec(rcx);
  a.jmp(ceros);

  // Exponent form: d1, "." and the other digits when there are any, "e",
  // the sign and |X| in at least two digits.
  a.ligar(exponencial);
  a.mov(al, byte[rsi]);
  a.mov(byte[rdi], al);
  a.inc(rdi);
  a.mov(ecx, 1);
  a.cmp(r10, 1);
  a.jcc(Cc::e, marca);
  a.mov(byte[rdi], '.');
  a.inc(rdi);
  copiar_cifras(a, mantisa);
  a.ligar(marca);
  a.mov(byte[rdi], 'e');
  a.mov(byte[rdi + 1], '+');
  a.test(r11, r11);
  a.jcc(Cc::ns, positivo);
  a.mov(byte[rdi + 1], '-');
  a.neg(r11);
  a.ligar(positivo);
  a.add(rdi, 2);
  a.mov(eax, r11d);
  a.mov(ecx, 10);
  a.cmp(eax, 100);
  a.jcc(Cc::b, dos_cifras);
  a.xor_(edx, edx);
  a.mov(ecx, 100);
  a.div(ecx);
  a.add(al, '0');
  a.mov(byte[rdi], al);
  a.inc(rdi);
  a.mov(eax, edx);
  a.mov(ecx, 10);
  a.ligar(dos_cifras);
  a.xor_(edx, edx);
  a.div(ecx);
  a.add(al, '0');
  a.mov(byte[rdi], al);
  a.add(dl, '0');
  a.mov(byte[rdi + 1], dl);
  a.add(rdi, 2);

  a.ligar(fin);
  a.lea(rsi, rbx + kTexto);
  a.mov(rdx, rdi);
  a.sub(rdx, rsi);
  a.ret();

  emitir_multiplicar(a, multiplicar, division10);
}

// rsi = text, rdx = length: a new cadena [length][bytes][0x0A].
void emitir_cola_cadena(Ensamblador& a, Local entrada) {
  a.ligar(entrada);
  a.lea(rdi, rdx + 9);
  a.call("xh_alloc");  // keeps rdx and rsi
  a.mov(qword[rax], rdx);
  a.lea(rdi, rax + 8);
  a.mov(rcx, rdx);
  a.rep_movsb();
  a.mov(byte[rdi], 0x0A);
  a.mov(edx, valores::kCadena);
  a.ret();
}

}  // namespace

void emitir_texto_real(Ensamblador& a, const Entradas& e, bool con_texto) {
  Local formatear = a.local();

  // rax = the bits of a real: its text on standard output. rbx is kept.
  a.etiqueta("xreal_print");
  a.push(rbx);
  a.sub(rsp, kArea);
  a.mov(rbx, rsp);
  a.call(formatear);
  a.call("write");
  a.add(rsp, kArea);
  a.pop(rbx);
  a.ret();

  if (con_texto) {
    // rax = the bits of a real: a new cadena of its text. rbx is kept.
    a.etiqueta("xtext_real");
    a.push(rbx);
    a.sub(rsp, kArea);
    a.mov(rbx, rsp);
    a.call(formatear);
    a.call(e.cola_cadena);
    a.add(rsp, kArea);
    a.pop(rbx);
    a.ret();
  }

  emitir_formatear(a, formatear, e.division10);
  emitir_division10(a, e.division10);
  if (con_texto) emitir_cola_cadena(a, e.cola_cadena);
}

}  // namespace zovezodid::reales
