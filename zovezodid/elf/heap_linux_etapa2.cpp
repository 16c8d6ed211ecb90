/*
 * Asks the shared heap generator for a runtime without collector, maps or reals, its bump
 * allocator bounded by fin_heap.
 */
#include "zovezodid/elf/heap_linux_etapa2.h"

#include "zovezodid/runtime/heap.h"

namespace zovezodid {

void runtime_heap_linux_etapa2(BufferCodigo& buffer) {
  runtime_heap_con(buffer, {.colector = false,
                            .cota_bump = OpcionesHeap::CotaBump::fin_heap,
                            .mapas = false,
                            .reales = OpcionesHeap::Reales::ninguno});
}

}  // namespace zovezodid
