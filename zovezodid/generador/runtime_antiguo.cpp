#include "zovezodid/generador/runtime_antiguo.h"

#include "zovezodid/generador/simbolos_v110.h"
#include "zovezodid/runtime/archivos.h"
#include "zovezodid/runtime/base.h"
#include "zovezodid/runtime/heap.h"
#include "zovezodid/runtime/xio.h"

namespace zovezodid {

namespace {

void cinco_emisores(BufferCodigo& b) {
  runtime_windows_base(b);
  runtime_heap(b);
  emitir_xio_windows(b);
  emitir_wsys_args(b);
  emitir_wsys_linea_ruta(b);
}

}  // namespace

void emitir_runtime_etapa5e(BufferCodigo& b) {
  cinco_emisores(b);
}

void emitir_runtime_v13(BufferCodigo& b) {
  cinco_emisores(b);
  emitir_w13_fs(b);
}

void emitir_cabeza_antigua(BufferCodigo& b) {
  cinco_emisores(b);
  emitir_w13_fs(b);
  emitir_w14a_rename(b);
}

void plantar_simbolos_antiguos(BufferCodigo& b, ImagenAntigua imagen) {
  plantar_simbolos(b, simbolos_imagen_antigua(imagen));
}

}  // namespace zovezodid
