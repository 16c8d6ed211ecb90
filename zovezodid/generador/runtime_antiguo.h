#pragma once

#include "zovezodid/pe/imagenes_antiguas.h"
#include "zovezodid/x64/buffer.h"

namespace zovezodid {

// Runtime heads and symbols of the drivers of levels 1.0 to 1.6.

// The five emitters of levels 1.0 to 1.2 (base, heap, xio, arguments, line
// and path).
void emitir_runtime_etapa5e(BufferCodigo& buffer);
// Those of level 1.0 to 1.2, then emitir_w13_fs.
void emitir_runtime_v13(BufferCodigo& buffer);

// The seven emitters every driver of levels 1.4 to 1.6 calls (those of level
// 1.3 and emitir_w14a_rename).
void emitir_cabeza_antigua(BufferCodigo& buffer);

// The fixed symbols of the image the translation gets, where that builder
// lays them out.
void plantar_simbolos_antiguos(BufferCodigo& buffer, ImagenAntigua imagen);

}  // namespace zovezodid
