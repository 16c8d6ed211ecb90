#include "zovezodid/runtime/mapas.h"

#include "zovezodid/runtime/valores_runtime.h"
#include "zovezodid/x64/buffer.h"
#include "zovezodid/x64/ensamblador.h"

// Mapas: arreglos of tag 6 whose slots alternate cadena keys and values,
// searched linearly by key content. Stack arguments as valores_runtime.h
// reads them.

namespace zovezodid {

using namespace x64;
using namespace valores;

namespace {

// xm_new, then the key lookup right behind it: r8 = mapa object, r9 = key
// cadena; carry clear and r10 = the key's slot when found, carry set and
// r10 = cuenta otherwise. Changes rax, rcx, rsi, rdi, r10 and the flags.
void emitir_xm_new_y_busqueda(Ensamblador& a, Local buscar) {
  a.etiqueta("xm_new");
  a.xor_(ecx, ecx);
  a.call("xh_array");
  a.mov(edx, kMapa);
  a.ret();

  Local clave = a.local(), byte_a_byte = a.local(), otra = a.local(), ausente = a.local(),
        hallada = a.local();
  a.ligar(buscar);
  a.xor_(r10d, r10d);
  a.ligar(clave);
  a.cmp(r10, qword[r8 + kCuenta]);
  a.jcc(Cc::ae, ausente);
  a.mov(rax, qword[r8 + kDatos]);
  a.mov(rsi, r10);
  a.shl(rsi, 4);
  a.mov(rsi, qword[rax + rsi * 1]);
  a.mov(rcx, qword[rsi]);
  a.cmp(rcx, qword[r9]);
  a.jcc(Cc::ne, otra);
  a.add(rsi, 8);
  a.lea(rdi, r9 + 8);
  a.ligar(byte_a_byte);
  a.test(rcx, rcx);
  a.jcc(Cc::e, hallada);
  a.mov(al, byte[rsi]);
  a.cmp(al, byte[rdi]);
  a.jcc(Cc::ne, otra);
  a.inc(rsi);
  a.inc(rdi);
  a.dec(rcx);
  a.jmp(byte_a_byte);
  a.ligar(otra);
  a.add(r10, 2);
  a.jmp(clave);
  a.ligar(hallada);
  a.xor_(eax, eax);  // carry clear
  a.ret();
  a.ligar(ausente);
  a.xor_(eax, eax);
  a.cmp(eax, 1);  // carry set
  a.ret();
}

// Of the n arguments (m, k, ...): r8 = m's object, r9 = the key k, which
// must be a cadena.
void cargar_mapa_y_clave(Ensamblador& a, int n) {
  a.cmp(etiqueta(n, 1), kCadena);
  a.jcc(Cc::ne, "fatal");
  a.mov(r8, carga(n, 0));
  a.mov(r9, carga(n, 1));
}

// (m, k): the value of k, which must be present; m is known to be a mapa.
void emitir_xm_index(Ensamblador& a, Local buscar) {
  a.etiqueta("xm_index");
  cargar_mapa_y_clave(a, 2);
  a.call(buscar);
  a.jcc(Cc::b, "fatal");
  a.mov(rax, qword[r8 + kDatos]);
  a.shl(r10, 4);
  a.add(rax, r10);
  a.mov(rdx, qword[rax + 24]);
  a.mov(rax, qword[rax + 16]);
  a.ret();
}

// (m, k, v): sets the value of k, appending a new entry when k is absent.
void emitir_xm_set(Ensamblador& a, Local buscar) {
  Local presente = a.local(), guardar = a.local(), valor = a.local();
  a.etiqueta("xm_set");
  cargar_mapa_y_clave(a, 3);
  a.call(buscar);
  a.jcc(Cc::ae, presente);
  a.cmp(r10, qword[r8 + kCapacidad]);
  a.jcc(Cc::b, guardar);
  a.lea(rdi, r10 + r10 * 1);
  a.cmp(rdi, kMaxSlots);
  a.jcc(Cc::a, "fatal");
  a.mov(r11, rdi);
  a.shl(rdi, 4);
  a.call("xh_alloc");
  a.mov(rsi, qword[r8 + kDatos]);
  a.mov(rdi, rax);
  a.mov(rcx, qword[r8 + kCuenta]);
  a.shl(rcx, 1);
  a.rep_movsq();
  a.mov(qword[r8 + kDatos], rax);
  a.mov(qword[r8 + kCapacidad], r11);
  a.ligar(guardar);
  a.mov(rax, qword[r8 + kCuenta]);
  a.shl(rax, 4);
  a.add(rax, qword[r8 + kDatos]);
  a.mov(qword[rax], r9);
  a.mov(qword[rax + 8], kCadena);
  a.add(qword[r8 + kCuenta], 2);
  a.jmp(valor);
  a.ligar(presente);
  a.mov(rax, qword[r8 + kDatos]);
  a.shl(r10, 4);
  a.add(rax, r10);
  a.ligar(valor);
  a.mov(rcx, carga(3, 2));
  a.mov(qword[rax + 16], rcx);
  a.mov(rcx, etiqueta_q(3, 2));
  a.mov(qword[rax + 24], rcx);
  a.mov(rax, carga(3, 2));
  a.mov(rdx, etiqueta_q(3, 2));
  a.ret();
}

// (m, k): verdadero when k is present.
void emitir_xm_contains(Ensamblador& a, Local buscar) {
  a.etiqueta("xm_contains");
  exigir_etiqueta(a, 2, 0, kMapa);
  cargar_mapa_y_clave(a, 2);
  a.call(buscar);
  a.setcc(Cc::ae, al);
  a.movzx(eax, al);
  a.mov(edx, kBooleano);
  a.ret();
}

// (m, k): removes k, moving the last entry into its place; verdadero when k
// was present.
void emitir_xm_remove(Ensamblador& a, Local buscar) {
  Local ausente = a.local();
  a.etiqueta("xm_remove");
  exigir_etiqueta(a, 2, 0, kMapa);
  cargar_mapa_y_clave(a, 2);
  a.call(buscar);
  a.jcc(Cc::b, ausente);
  a.mov(rcx, qword[r8 + kCuenta]);
  a.sub(rcx, 2);
  a.mov(qword[r8 + kCuenta], rcx);
  a.mov(rax, qword[r8 + kDatos]);
  a.shl(rcx, 4);
  a.shl(r10, 4);
  a.add(rcx, rax);
  a.add(r10, rax);
  for (int k = 0; k < 32; k += 8) {
    a.mov(rdx, qword[rcx + k]);
    a.mov(qword[r10 + k], rdx);
  }
  a.mov(eax, 1);
  a.mov(edx, kBooleano);
  a.ret();
  a.ligar(ausente);
  a.xor_(eax, eax);
  a.mov(edx, kBooleano);
  a.ret();
}

// (m): a new arreglo of the keys in entry order (the cadenas are shared).
void emitir_xm_keys(Ensamblador& a) {
  Local copia = a.local(), fin = a.local();
  a.etiqueta("xm_keys");
  exigir_etiqueta(a, 1, 0, kMapa);
  a.mov(r8, carga(1, 0));
  a.mov(rcx, qword[r8 + kCuenta]);
  a.shr(rcx, 1);
  emitir_nuevo_arreglo(a, rdi);
  a.mov(rsi, qword[r8 + kDatos]);
  a.ligar(copia);
  a.test(rcx, rcx);
  a.jcc(Cc::e, fin);
  a.mov(rdx, qword[rsi]);
  a.mov(qword[rdi], rdx);
  a.mov(qword[rdi + 8], kCadena);
  a.add(rsi, 32);
  a.add(rdi, 16);
  a.dec(rcx);
  a.jmp(copia);
  a.ligar(fin);
  a.mov(edx, kArreglo);
  a.ret();
}

}  // namespace

void emitir_mapas(BufferCodigo& buffer) {
  Ensamblador a(buffer);
  Local buscar = a.local();
  emitir_xm_new_y_busqueda(a, buscar);
  emitir_xm_index(a, buscar);
  emitir_xm_set(a, buscar);
  emitir_xm_contains(a, buscar);
  emitir_xm_remove(a, buscar);
  emitir_xm_keys(a);
}

}  // namespace zovezodid
