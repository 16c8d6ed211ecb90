#pragma once

#include <cstdint>
#include <string_view>

namespace zovezodid {

struct BufferCodigo;

// What a value runtime holds, from the smallest to the current one.
struct OpcionesHeap {
  enum class Reales { ninguno, impresion, completos };
  // Without a collector: a bump allocator in r12 bounded by the label
  // arena_fin, no block headers, no xg_gc.
  bool colector = true;
  // The bound of the bump allocator: the label arena_fin, or the fin_heap
  // word of the runtime context (r14-0x08) where r14 is the stack limit.
  enum class CotaBump { arena_fin, fin_heap };
  CotaBump cota_bump = CotaBump::arena_fin;
  // Bytes handed out since the last collection before xg_gc collects.
  int64_t umbral_gc = 0x400000;
  bool mapas = true;
  // impresion: the real routines and xreal_print on its own, without the text
  // routines.
  Reales reales = Reales::completos;
};

// The value runtime: allocator, collector, cadenas, arreglos, printing, mapas, reals and text.
void runtime_heap(BufferCodigo& buffer);
// The same routines, in the same order, as far as the options hold them.
void runtime_heap_con(BufferCodigo& buffer, const OpcionesHeap& opciones);

}  // namespace zovezodid
