#include "zovezodid/runtime/cadenas.h"

#include <string>

#include "zovezodid/runtime/valores_runtime.h"
#include "zovezodid/x64/buffer.h"
#include "zovezodid/x64/ensamblador.h"
#include "zovezodid/x64/valores.h"

// Cadenas, arreglos and the printer of every value. Stack arguments as
// valores_runtime.h reads them.

namespace zovezodid {

using namespace x64;
using namespace valores;

namespace {

// rax = arreglo object, rcx = index: rcx = the address of its slot; an
// index from cuenta on is fatal.
void direccion_slot(Ensamblador& a) {
  a.cmp(rcx, qword[rax + kCuenta]);
  a.jcc(Cc::ae, "fatal");
  a.shl(rcx, 4);
  a.add(rcx, qword[rax + kDatos]);
}

// rcx = n; the n values on the stack, the first pushed deepest.
void emitir_xh_array(Ensamblador& a) {
  Local copia = a.local(), fin = a.local();
  a.etiqueta("xh_array");
  emitir_nuevo_arreglo(a, rdx);
  // rsi = the first value pushed, at rsp + 16n - 8; copied upwards into slots.
  a.mov(rsi, rcx);
  a.shl(rsi, 4);
  a.lea(rsi, rsp + rsi * 1 - 8);
  a.ligar(copia);
  a.test(rcx, rcx);
  a.jcc(Cc::e, fin);
  a.mov(r8, qword[rsi]);
  a.mov(qword[rdx], r8);
  a.mov(r8, qword[rsi + 8]);
  a.mov(qword[rdx + 8], r8);
  a.sub(rsi, 16);
  a.add(rdx, 16);
  a.dec(rcx);
  a.jmp(copia);
  a.ligar(fin);
  a.mov(edx, kArreglo);
  a.ret();
}

// (a, b): a new cadena of a's bytes then b's.
void emitir_xh_concat(Ensamblador& a) {
  a.etiqueta("xh_concat");
  exigir_etiqueta(a, 2, 0, kCadena);
  exigir_etiqueta(a, 2, 1, kCadena);
  a.mov(r8, carga(2, 0));
  a.mov(r9, carga(2, 1));
  a.mov(rdi, qword[r8]);
  a.add(rdi, qword[r9]);
  a.jcc(Cc::b, "fatal");
  a.mov(r10, rdi);
  a.add(rdi, 9);
  a.jcc(Cc::b, "fatal");
  a.call("xh_alloc");
  a.mov(qword[rax], r10);
  a.lea(rdi, rax + 8);
  a.lea(rsi, r8 + 8);
  a.mov(rcx, qword[r8]);
  a.rep_movsb();
  a.lea(rsi, r9 + 8);
  a.mov(rcx, qword[r9]);
  a.rep_movsb();
  a.mov(byte[rdi], 10);
  a.mov(edx, kCadena);
  a.ret();
}

// (c, i): element i of an arreglo, a 1-byte cadena of a cadena; a mapa goes
// on to xm_index. `cola_byte` is the tail of xh_byte (ecx = the byte).
void emitir_xh_index(Ensamblador& a, Local cola_byte, CasosValores casos) {
  Local no_arreglo = a.local();
  a.etiqueta("xh_index");
  if (casos.mapas) {
    a.cmp(etiqueta(2, 0), kMapa);
    a.jcc(Cc::e, "xm_index");
  }
  exigir_etiqueta(a, 2, 1, kEntero);
  a.mov(rcx, carga(2, 1));
  a.mov(rax, carga(2, 0));
  a.cmp(etiqueta(2, 0), kArreglo);
  a.jcc(Cc::ne, no_arreglo);
  direccion_slot(a);
  a.mov(rax, qword[rcx]);
  a.mov(rdx, qword[rcx + 8]);
  a.ret();
  a.ligar(no_arreglo);
  exigir_etiqueta(a, 2, 0, kCadena);
  a.cmp(rcx, qword[rax]);
  a.jcc(Cc::ae, "fatal");
  a.movzx(ecx, byte[rax + rcx * 1 + 8]);
  a.jmp(cola_byte);
}

// (c, i, v): slot i of an arreglo = v; a mapa goes on to xm_set.
void emitir_xh_set(Ensamblador& a, CasosValores casos) {
  a.etiqueta("xh_set");
  if (casos.mapas) {
    a.cmp(etiqueta(3, 0), kMapa);
    a.jcc(Cc::e, "xm_set");
  }
  exigir_etiqueta(a, 3, 0, kArreglo);
  exigir_etiqueta(a, 3, 1, kEntero);
  a.mov(rax, carga(3, 0));
  a.mov(rcx, carga(3, 1));
  direccion_slot(a);
  a.mov(rax, carga(3, 2));
  a.mov(rdx, etiqueta_q(3, 2));
  a.mov(qword[rcx], rax);
  a.mov(qword[rcx + 8], rdx);
  a.ret();
}

// (a, v): appends v, doubling the slots into a new slot block when full.
void emitir_xh_append(Ensamblador& a) {
  Local guardar = a.local();
  a.etiqueta("xh_append");
  exigir_etiqueta(a, 2, 0, kArreglo);
  a.mov(rbx, carga(2, 0));
  a.mov(rcx, qword[rbx + kCuenta]);
  a.cmp(rcx, qword[rbx + kCapacidad]);
  a.jcc(Cc::b, guardar);
  a.lea(rdi, rcx + rcx * 1);
  a.cmp(rdi, kMaxSlots);
  a.jcc(Cc::a, "fatal");
  a.mov(r8, rdi);
  a.shl(rdi, 4);
  a.call("xh_alloc");
  a.mov(rsi, qword[rbx + kDatos]);
  a.mov(rdi, rax);
  a.shl(rcx, 1);
  a.rep_movsq();
  a.mov(qword[rbx + kDatos], rax);
  a.mov(qword[rbx + kCapacidad], r8);
  a.mov(rcx, qword[rbx + kCuenta]);
  a.ligar(guardar);
  a.cmp(rcx, kMaxSlots);
  a.jcc(Cc::ae, "fatal");
  a.mov(rdx, rcx);
  a.shl(rdx, 4);
  a.add(rdx, qword[rbx + kDatos]);
  a.mov(rax, carga(2, 1));
  a.mov(qword[rdx], rax);
  a.mov(rax, etiqueta_q(2, 1));
  a.mov(qword[rdx + 8], rax);
  a.inc(rcx);
  a.mov(qword[rbx + kCuenta], rcx);
  a.mov(rax, rbx);
  a.mov(edx, kArreglo);
  a.ret();
}

// (a): removes and returns the last element; its slot becomes nulo.
void emitir_xh_pop(Ensamblador& a) {
  a.etiqueta("xh_pop");
  exigir_etiqueta(a, 1, 0, kArreglo);
  a.mov(rcx, carga(1, 0));
  a.mov(rax, qword[rcx + kCuenta]);
  a.test(rax, rax);
  a.jcc(Cc::e, "fatal");
  a.dec(rax);
  a.mov(qword[rcx + kCuenta], rax);
  a.shl(rax, 4);
  a.add(rax, qword[rcx + kDatos]);
  a.mov(rsi, rax);
  a.mov(rax, qword[rsi]);
  a.mov(rdx, qword[rsi + 8]);
  a.mov(qword[rsi], 0);
  a.mov(qword[rsi + 8], 0);
  a.ret();
}

// (n): a new 1-byte cadena of the byte n (0 to 255). The tail, from
// `cola_byte` on, takes the byte in ecx.
void emitir_xh_byte(Ensamblador& a, Local cola_byte) {
  a.etiqueta("xh_byte");
  exigir_etiqueta(a, 1, 0, kEntero);
  a.mov(rcx, carga(1, 0));
  a.cmp(rcx, 255);
  a.jcc(Cc::a, "fatal");
  a.ligar(cola_byte);
  a.mov(edi, 10);
  a.call("xh_alloc");
  a.mov(qword[rax], 1);
  a.mov(byte[rax + 8], cl);
  a.mov(byte[rax + 9], 10);
  a.mov(edx, kCadena);
  a.ret();
}

// (s): the byte of a 1-byte cadena as an entero.
void emitir_xh_code(Ensamblador& a) {
  a.etiqueta("xh_code");
  exigir_etiqueta(a, 1, 0, kCadena);
  a.mov(rcx, carga(1, 0));
  a.cmp(qword[rcx], 1);
  a.jcc(Cc::ne, "fatal");
  a.movzx(eax, byte[rcx + 8]);
  a.mov(edx, kEntero);
  a.ret();
}

// (s, a, b): a new cadena of the bytes a to b - 1.
void emitir_xh_slice(Ensamblador& a) {
  a.etiqueta("xh_slice");
  exigir_etiqueta(a, 3, 0, kCadena);
  exigir_etiqueta(a, 3, 1, kEntero);
  exigir_etiqueta(a, 3, 2, kEntero);
  a.mov(r8, carga(3, 0));
  a.mov(r9, carga(3, 1));
  a.mov(r10, carga(3, 2));
  a.cmp(r10, qword[r8]);
  a.jcc(Cc::a, "fatal");
  a.cmp(r9, r10);
  a.jcc(Cc::a, "fatal");
  a.mov(r11, r10);
  a.sub(r11, r9);
  a.lea(rdi, r11 + 9);
  a.call("xh_alloc");
  a.mov(qword[rax], r11);
  a.lea(rsi, r8 + r9 * 1 + 8);
  a.lea(rdi, rax + 8);
  a.mov(rcx, r11);
  a.rep_movsb();
  a.mov(byte[rdi], 10);
  a.mov(edx, kCadena);
  a.ret();
}

// rax/rdx = a value: its text and a newline, each piece one write.
void emitir_xh_print(Ensamblador& a, CasosValores casos) {
  const std::string verdadero = a.dato(registro_literal("verdadero"));
  const std::string falso = a.dato(registro_literal("falso"));
  const std::string nulo = a.dato(registro_literal("nulo"));
  const std::string mapa = casos.mapas ? a.dato("<mapa>") : std::string();
  const std::string salto = a.dato("\n");
  const std::string hondo = a.dato("[...]");
  const std::string abre = a.dato("[");
  const std::string cierra = a.dato("]");
  const std::string coma = a.dato(", ");

  Local valor = a.local();
  a.etiqueta("xh_print");
  a.xor_(ecx, ecx);
  a.call(valor);
  a.lea(rsi, etq(salto));
  a.mov(edx, 1);
  a.jmp("write");

  // The value printer: rax/rdx = the value, ecx = its depth.
  Local t_nulo = a.local(), t_booleano = a.local(), t_falso = a.local(), t_entero = a.local(),
        t_cadena = a.local(), t_arreglo = a.local(), t_real = a.local(), t_mapa = a.local();
  a.ligar(valor);
  a.cmp(edx, kNulo);
  a.jcc(Cc::e, t_nulo);
  a.cmp(edx, kBooleano);
  a.jcc(Cc::e, t_booleano);
  a.cmp(edx, kEntero);
  a.jcc(Cc::e, t_entero);
  a.cmp(edx, kCadena);
  a.jcc(Cc::e, t_cadena);
  a.cmp(edx, kArreglo);
  a.jcc(Cc::e, t_arreglo);
  if (casos.reales) {
    a.cmp(edx, kReal);
    a.jcc(Cc::e, t_real);
  }
  if (casos.mapas) {
    a.cmp(edx, kMapa);
    a.jcc(Cc::e, t_mapa);
  }
  a.jmp("fatal");

  a.ligar(t_nulo);
  a.lea(rsi, etq(nulo));
  a.add(rsi, 8);
  a.mov(edx, 4);
  a.jmp("write");

  a.ligar(t_booleano);
  a.test(rax, rax);
  a.jcc(Cc::e, t_falso);
  a.lea(rsi, etq(verdadero));
  a.add(rsi, 8);
  a.mov(edx, 9);
  a.jmp("write");
  a.ligar(t_falso);
  a.lea(rsi, etq(falso));
  a.add(rsi, 8);
  a.mov(edx, 5);
  a.jmp("write");

  a.ligar(t_cadena);
  a.mov(rdx, qword[rax]);
  a.lea(rsi, rax + 8);
  a.jmp("write");

  if (casos.reales) {
    a.ligar(t_real);
    a.jmp("xreal_print");
  }

  if (casos.mapas) {
    a.ligar(t_mapa);
    a.lea(rsi, etq(mapa));
    a.mov(edx, 6);
    a.jmp("write");
  }

  // Decimal digits, last first, in 32 bytes of stack.
  a.ligar(t_entero);
  a.sub(rsp, 32);
  a.mov(r8, rax);
  a.lea(rsi, rsp + 32);
  emitir_cifras_decimales(a, r8);
  a.call("write");
  a.add(rsp, 32);
  a.ret();

  // An arreglo: the arreglo, the depth and the index live on the stack
  // ([rsp+16], [rsp+8], [rsp]); cuenta and datos are read for every element.
  Local poco_hondo = a.local(), elemento = a.local(), sin_coma = a.local(), cerrar = a.local();
  a.ligar(t_arreglo);
  a.cmp(ecx, 16);
  a.jcc(Cc::b, poco_hondo);
  a.lea(rsi, etq(hondo));
  a.mov(edx, 5);
  a.jmp("write");
  a.ligar(poco_hondo);
  a.push(rax);
  a.push(rcx);
  a.push(0);
  a.lea(rsi, etq(abre));
  a.mov(edx, 1);
  a.call("write");
  a.ligar(elemento);
  a.mov(rax, qword[rsp + 16]);
  a.mov(rcx, qword[rsp]);
  a.cmp(rcx, qword[rax + kCuenta]);
  a.jcc(Cc::ae, cerrar);
  a.test(rcx, rcx);
  a.jcc(Cc::e, sin_coma);
  a.lea(rsi, etq(coma));
  a.mov(edx, 2);
  a.call("write");
  a.ligar(sin_coma);
  a.mov(rax, qword[rsp + 16]);
  a.mov(rcx, qword[rsp]);
  a.shl(rcx, 4);
  a.add(rcx, qword[rax + kDatos]);
  a.mov(rax, qword[rcx]);
  a.mov(rdx, qword[rcx + 8]);
  a.mov(ecx, dword[rsp + 8]);
  a.inc(ecx);
  a.call(valor);
  a.inc(qword[rsp]);
  a.jmp(elemento);
  a.ligar(cerrar);
  a.add(rsp, 24);
  a.lea(rsi, etq(cierra));
  a.mov(edx, 1);
  a.jmp("write");
}

}  // namespace

void emitir_cadenas_arreglos(BufferCodigo& buffer, CasosValores casos) {
  Ensamblador a(buffer);
  Local cola_byte = a.local();
  emitir_xh_array(a);
  emitir_xh_concat(a);
  emitir_xh_index(a, cola_byte, casos);
  emitir_xh_set(a, casos);
  emitir_xh_append(a);
  emitir_xh_pop(a);
  emitir_xh_byte(a, cola_byte);
  emitir_xh_code(a);
  emitir_xh_slice(a);
  emitir_xh_print(a, casos);
}

}  // namespace zovezodid
