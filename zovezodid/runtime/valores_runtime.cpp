/*
 * Emits x64 code that builds arreglo objects and decimal text. Nothing is computed here: each
 * function appends instructions to the assembler, and its register arguments name where values
 * will lie at run time. A new arreglo gets its header first; its slots, 16 bytes each, are left to
 * the caller, for instance through guardar_slot.
 */
#include "zovezodid/runtime/valores_runtime.h"

#include <optional>

namespace zovezodid::valores {

using namespace x64;

namespace {

void cifras(Ensamblador& a, R64 signo, std::optional<Local> division10) {
  Local positivo = a.local(), digito = a.local(), sin_signo = a.local();
  a.test(rax, rax);
  a.jcc(Cc::ns, positivo);
  // The lowest entero negates to itself, but the unsigned div below reads it as 2^63, its true
  // magnitude.
  a.neg(rax);
  a.ligar(positivo);
  if (!division10) a.mov(ecx, 10);
  a.ligar(digito);
  if (division10) {
    a.call(*division10);
  } else {
    // div takes rdx:rax, so the last remainder must go.
    a.xor_(edx, edx);
    a.div(rcx);
  }
  a.add(dl, '0');
  a.dec(rsi);
  a.mov(byte[rsi], dl);
  // Tested after storing, so 0 still yields "0". rax ends at 0, hence the separate signo.
  a.test(rax, rax);
  a.jcc(Cc::ne, digito);
  a.test(signo, signo);
  a.jcc(Cc::ns, sin_signo);
  a.dec(rsi);
  a.mov(byte[rsi], '-');
  a.ligar(sin_signo);
  a.lea(rdx, rsp + 32);
  a.sub(rdx, rsi);
}

}  // namespace

// rcx = 3 gives capacidad 4 and 4 * 16 + 32 = 96 bytes. rcx and rdx must survive xh_alloc.
void emitir_nuevo_arreglo(Ensamblador& a, R64 datos) {
  Local con_minimo = a.local();
  a.mov(rdx, rcx);
  a.cmp(rdx, kCapacidadMinima);
  a.jcc(Cc::ae, con_minimo);
  a.mov(edx, kCapacidadMinima);
  a.ligar(con_minimo);
  a.mov(rdi, rdx);
  a.shl(rdi, 4);
  a.add(rdi, kSlotsInline);
  a.call("xh_alloc");
  a.mov(qword[rax + kCuenta], rcx);
  // Stored before datos is written, as datos may be rdx.
  a.mov(qword[rax + kCapacidad], rdx);
  a.lea(datos, rax + kSlotsInline);
  a.mov(qword[rax + kDatos], datos);
}

void emitir_arreglo_fijo(Ensamblador& a, int n, R64 objeto, R64 datos) {
  a.mov(edi, kSlotsInline + 16 * n);
  a.call("xh_alloc");
  if (objeto.n != rax.n) a.mov(objeto, rax);
  a.mov(qword[objeto + kCuenta], n);
  a.mov(qword[objeto + kCapacidad], n);
  a.lea(datos, objeto + kSlotsInline);
  a.mov(qword[objeto + kDatos], datos);
  a.mov(qword[objeto + (kDatos + 8)], 0);
}

// destino may be indice but not objeto, which is read after destino changes.
void direccion_slot(Ensamblador& a, R64 destino, R64 objeto, R64 indice) {
  a.mov(destino, indice);
  a.shl(destino, 4);
  a.add(destino, qword[objeto + kDatos]);
}

void guardar_slot(Ensamblador& a, R64 objeto, int i, R64 carga, int tag) {
  a.mov(qword[objeto + (kSlotsInline + 16 * i)], carga);
  a.mov(qword[objeto + (kSlotsInline + 16 * i + 8)], tag);
}

void emitir_cifras_decimales(Ensamblador& a, R64 signo) { cifras(a, signo, std::nullopt); }

void emitir_cifras_decimales(Ensamblador& a, R64 signo, Local division10) {
  cifras(a, signo, division10);
}

}  // namespace zovezodid::valores
