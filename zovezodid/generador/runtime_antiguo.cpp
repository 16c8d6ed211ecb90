#include "zovezodid/generador/runtime_antiguo.h"

#include "zovezodid/generador/simbolos_v110.h"
#include "zovezodid/pe/imagenes_antiguas.h"
#include "zovezodid/runtime/archivos.h"
#include "zovezodid/runtime/base.h"
#include "zovezodid/runtime/heap.h"
#include "zovezodid/runtime/xio.h"
#include "zovezodid/tabla_importaciones.h"

namespace zovezodid {

namespace {

// The SHELL32.dll slot of the small import sections: RVA 0x401170 at
// levels 1.0 to 1.3, 0x401180 at level 1.4.
constexpr int64_t kArgvV13 = valor_iat(kIatShell32HastaV13, slot_iat("iat_argv"));
constexpr int64_t kArgvV14 = valor_iat(kIatShell32V14, slot_iat("iat_argv"));
static_assert(kArgvV13 == 0x400170 && kArgvV14 == 0x400180);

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
  plantar_kernel32(b, 0, 15);
  plantar_simbolo(b, "iat_argv", kArgvV13);
  plantar_heap(b, 0);
}

void emitir_runtime_v13(BufferCodigo& b) {
  cinco_emisores(b);
  emitir_w13_fs(b);
  plantar_kernel32(b, 0, 18);
  plantar_simbolo(b, "iat_argv", kArgvV13);
  plantar_heap(b, 0);
}

void emitir_cabeza_antigua(BufferCodigo& b) {
  cinco_emisores(b);
  emitir_w13_fs(b);
  emitir_w14a_rename(b);
  plantar_kernel32(b, 0, 19);
  plantar_simbolo(b, "iat_argv", kArgvV14);
  plantar_heap(b, 0);
}

void plantar_iat_argv_ancho(BufferCodigo& b) { plantar_iat_argv(b); }

}  // namespace zovezodid
