#include "zovezodid/runtime/heap.h"

#include "zovezodid/runtime/cadenas.h"
#include "zovezodid/runtime/mapas.h"
#include "zovezodid/runtime/reales.h"
#include "zovezodid/runtime/valores_runtime.h"
#include "zovezodid/x64/buffer.h"
#include "zovezodid/x64/ensamblador.h"
#include "zovezodid/x64/valor.h"

// The value heap: first-fit allocator over a free list with a bump pointer
// (r12) behind it, and the mark-and-sweep collector. Every block starts with
// a 32-byte header [tamano, estado, enlace, reservado]; the object follows.

namespace zovezodid {

using namespace x64;
using valores::kCadena;
using valores::kCuenta;
using valores::kDatos;
using valores::kSlotsInline;

namespace {

using namespace contexto;  // the context words, from r14 = gc_meta

// Block header fields.
constexpr int kTamano = 0;
constexpr int kEstado = 8;
constexpr int kEnlace = 16;

constexpr int kBloqueMinimo = 48;

// rdi = bytes wanted; rax = object address. Only rax, rdi, r12 and the flags
// change.
void emitir_xh_alloc(Ensamblador& a) {
  Local buscar = a.local(), encontrado = a.local(), entero = a.local(), tomado = a.local(),
        tope = a.local();
  a.etiqueta("xh_alloc");
  a.add(rdi, 47);
  a.jcc(Cc::b, "fatal");
  a.and_(rdi, -16);
  a.cmp(rdi, kBloqueMinimo);
  a.jcc(Cc::b, "fatal");
  a.push(rsi);
  a.push(rdx);
  // rsi = the word that points at the block under inspection: lista_libre,
  // then the enlace of each block passed over.
  a.lea(rsi, r14 + kListaLibre);
  a.ligar(buscar);
  a.mov(rax, qword[rsi]);
  a.test(rax, rax);
  a.jcc(Cc::e, tope);
  a.cmp(qword[rax + kTamano], rdi);
  a.jcc(Cc::ae, encontrado);
  a.lea(rsi, rax + kEnlace);
  a.jmp(buscar);

  a.ligar(encontrado);
  a.mov(rdx, qword[rax + kTamano]);
  a.sub(rdx, rdi);
  a.cmp(rdx, kBloqueMinimo);
  a.jcc(Cc::b, entero);
  // Split: the upper part stays free, in the taken block's place in the list.
  a.mov(qword[rax + kTamano], rdi);
  a.push(rcx);
  a.lea(rcx, rax + rdi);
  a.mov(qword[rcx + kTamano], rdx);
  a.mov(qword[rcx + kEstado], -1);
  a.mov(rdx, qword[rax + kEnlace]);
  a.mov(qword[rcx + kEnlace], rdx);
  a.mov(qword[rsi], rcx);
  a.pop(rcx);
  a.jmp(tomado);

  a.ligar(entero);
  a.mov(rdx, qword[rax + kEnlace]);
  a.mov(qword[rsi], rdx);
  a.mov(rdi, qword[rax + kTamano]);
  a.jmp(tomado);

  a.ligar(tope);
  a.mov(rax, r12);
  a.add(r12, rdi);
  a.jcc(Cc::b, "fatal");
  a.cmp(r12, qword[r14 + kFinHeap]);
  a.jcc(Cc::a, "fatal");
  a.mov(qword[rax + kTamano], rdi);

  a.ligar(tomado);
  a.mov(qword[rax + kEstado], 0);
  a.add(qword[r14 + kAsignado], rdi);
  a.add(rax, 32);
  a.pop(rdx);
  a.pop(rsi);
  a.ret();
}

// rdi = bytes wanted; rax = object address: a bump of r12 by the size raised
// to a multiple of 16, up to the bound. Nothing is ever freed. Only rax, rdi,
// r12 and the flags change.
void emitir_xh_alloc_bump(Ensamblador& a, OpcionesHeap::CotaBump cota) {
  a.etiqueta("xh_alloc");
  a.add(rdi, 15);
  a.jcc(Cc::b, "fatal");
  a.and_(rdi, -16);
  a.mov(rax, r12);
  a.add(rdi, r12);
  a.jcc(Cc::b, "fatal");
  if (cota == OpcionesHeap::CotaBump::fin_heap) {
    a.cmp(rdi, qword[r14 + kFinHeap]);
  } else {
    a.push(rsi);
    a.lea(rsi, etq("arena_fin"));
    a.cmp(rdi, rsi);
    a.pop(rsi);
  }
  a.jcc(Cc::a, "fatal");
  a.mov(r12, rdi);
  a.ret();
}

// Collects once `umbral` bytes have been handed out since the last collection. Roots
// are the 16-byte pairs from the caller's stack pointer up to base_pila;
// marking threads a gray list through the blocks' enlace words, so it needs
// no recursion.
void emitir_xg_gc(Ensamblador& a, int64_t umbral) {
  Local salir = a.local(), raices = a.local(), drenar = a.local(), slots = a.local(),
        slot = a.local(), barrer = a.local(), visita = a.local(), libre = a.local(),
        abrir = a.local(), siguiente = a.local(), fin_barrido = a.local(), listo = a.local(),
        marcar = a.local();
  a.etiqueta("xg_gc");
  a.cmp(qword[r14 + kAsignado], static_cast<int32_t>(umbral));
  a.jcc(Cc::b, salir);
  a.mov(qword[r14 + kPilaGris], 0);

  // Roots: every pair above the return address.
  a.lea(rsi, rsp + 8);
  a.ligar(raices);
  a.cmp(rsi, qword[r14 + kBasePila]);
  a.jcc(Cc::ae, drenar);
  a.mov(rax, qword[rsi]);
  a.mov(rdx, qword[rsi + 8]);
  a.call(marcar);
  a.add(rsi, 16);
  a.jmp(raices);

  // Gray blocks, last in first out: a moved slot block is kept alive like a
  // cadena, then the first cuenta slots are marked.
  a.ligar(drenar);
  a.mov(rcx, qword[r14 + kPilaGris]);
  a.test(rcx, rcx);
  a.jcc(Cc::e, barrer);
  a.mov(rax, qword[rcx + kEnlace]);
  a.mov(qword[r14 + kPilaGris], rax);
  a.lea(r8, rcx + 32);
  a.mov(r9, qword[r8 + kDatos]);
  a.lea(rax, r8 + kSlotsInline);
  a.cmp(r9, rax);
  a.jcc(Cc::e, slots);
  a.mov(rax, r9);
  a.mov(edx, kCadena);
  a.call(marcar);
  a.ligar(slots);
  a.mov(rdi, qword[r8 + kCuenta]);
  a.ligar(slot);
  a.test(rdi, rdi);
  a.jcc(Cc::e, drenar);
  a.mov(rax, qword[r9]);
  a.mov(rdx, qword[r9 + 8]);
  a.call(marcar);
  a.add(r9, 16);
  a.dec(rdi);
  a.jmp(slot);

  // Sweep: marked blocks back in use, every other one free; adjacent free
  // blocks merge into the first of their run, which goes on the free list.
  // rax = block, rcx = first block of the open run (0: none).
  a.ligar(barrer);
  a.mov(qword[r14 + kListaLibre], 0);
  a.mov(rax, qword[r14 + kInicioHeap]);
  a.xor_(ecx, ecx);
  a.ligar(visita);
  a.cmp(rax, r12);
  a.jcc(Cc::ae, fin_barrido);
  a.mov(rdx, qword[rax + kTamano]);
  a.cmp(qword[rax + kEstado], 1);
  a.jcc(Cc::ne, libre);
  a.mov(qword[rax + kEstado], 0);
  a.xor_(ecx, ecx);
  a.jmp(siguiente);
  a.ligar(libre);
  a.mov(qword[rax + kEstado], -1);
  a.test(rcx, rcx);
  a.jcc(Cc::e, abrir);
  a.add(qword[rcx + kTamano], rdx);
  a.jmp(siguiente);
  a.ligar(abrir);
  a.mov(rcx, rax);
  a.mov(rsi, qword[r14 + kListaLibre]);
  a.mov(qword[rax + kEnlace], rsi);
  a.mov(qword[r14 + kListaLibre], rax);
  a.ligar(siguiente);
  a.add(rax, rdx);
  a.jmp(visita);

  // A run that reaches r12 goes back to the bump space; it heads the list.
  a.ligar(fin_barrido);
  a.test(rcx, rcx);
  a.jcc(Cc::e, listo);
  a.mov(r12, rcx);
  a.mov(rsi, qword[rcx + kEnlace]);
  a.mov(qword[r14 + kListaLibre], rsi);
  a.ligar(listo);
  a.mov(qword[r14 + kAsignado], 0);
  a.ligar(salir);
  a.ret();

  // Marks the pair rax (payload), rdx (tag) when it refers to an in-use
  // block; arreglos and mapas also go on the gray list. Changes rax, rcx.
  Local ignorar = a.local(), referencia = a.local();
  a.ligar(marcar);
  a.cmp(edx, 3);
  a.jcc(Cc::e, referencia);
  a.cmp(edx, 4);
  a.jcc(Cc::e, referencia);
  a.cmp(edx, 6);
  a.jcc(Cc::ne, ignorar);
  a.ligar(referencia);
  a.sub(rax, 32);
  a.cmp(rax, qword[r14 + kInicioHeap]);
  a.jcc(Cc::b, ignorar);
  a.cmp(rax, r12);
  a.jcc(Cc::ae, ignorar);
  a.test(al, 15);
  a.jcc(Cc::ne, ignorar);
  a.cmp(qword[rax + kEstado], 0);
  a.jcc(Cc::ne, ignorar);
  a.mov(qword[rax + kEstado], 1);
  a.cmp(edx, 3);
  a.jcc(Cc::e, ignorar);
  a.mov(rcx, qword[r14 + kPilaGris]);
  a.mov(qword[rax + kEnlace], rcx);
  a.mov(qword[r14 + kPilaGris], rax);
  a.ligar(ignorar);
  a.ret();
}

}  // namespace

void runtime_heap(BufferCodigo& buffer) { runtime_heap_con(buffer, OpcionesHeap{}); }

void runtime_heap_con(BufferCodigo& buffer, const OpcionesHeap& o) {
  {
    Ensamblador a(buffer);
    if (o.colector) {
      emitir_xh_alloc(a);
      emitir_xg_gc(a, o.umbral_gc);
    } else {
      emitir_xh_alloc_bump(a, o.cota_bump);
    }
  }
  emitir_cadenas_arreglos(buffer, {o.mapas, o.reales != OpcionesHeap::Reales::ninguno});
  if (o.mapas) emitir_mapas(buffer);
  if (o.reales == OpcionesHeap::Reales::completos) emitir_reales_texto(buffer);
  if (o.reales == OpcionesHeap::Reales::impresion) emitir_reales_impresion(buffer);
}

}  // namespace zovezodid
