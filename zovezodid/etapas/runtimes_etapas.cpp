#include "zovezodid/etapas/runtimes_etapas.h"

#include "zovezodid/runtime/heap.h"

namespace zovezodid {

namespace {

using Reales = OpcionesHeap::Reales;

constexpr int64_t kUmbralEtapas = 0x40000;
constexpr int64_t kUmbralActual = 0x400000;

}  // namespace

void runtime_heap_windows_etapa2(BufferCodigo& buffer) {
  runtime_heap_con(buffer, {.colector = false, .mapas = false, .reales = Reales::ninguno});
}

void runtime_heap_etapa3(BufferCodigo& buffer) {
  runtime_heap_con(buffer, {.umbral_gc = kUmbralEtapas, .reales = Reales::ninguno});
}

void runtime_heap_etapa4(BufferCodigo& buffer) {
  runtime_heap_con(buffer, {.umbral_gc = buffer.disperso ? kUmbralActual : kUmbralEtapas,
                        .reales = Reales::impresion});
}

void runtime_heap_etapa5(BufferCodigo& buffer) { runtime_heap_con(buffer, {.umbral_gc = kUmbralEtapas}); }

}  // namespace zovezodid
