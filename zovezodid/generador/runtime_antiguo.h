#pragma once

#include "zovezodid/x64/buffer.h"

namespace zovezodid {

// Runtime heads and symbols of the drivers of levels 1.0 to 1.6, which have
// no arena extension.

// The five emitters of levels 1.0 to 1.2 (base, heap, xio, arguments, line
// and path) with KERNEL32.dll slots 0 to 15, iat_argv at 0x400170 and the
// heap symbols.
void emitir_runtime_etapa5e(BufferCodigo& buffer);
// Those of level 1.0 to 1.2, then emitir_w13_fs, with slots 16 to 18 too.
void emitir_runtime_v13(BufferCodigo& buffer);

// The seven emitters every driver of levels 1.4 to 1.6 calls (those of level
// 1.3 and emitir_w14a_rename) and the base symbols: slots 0 to 19, iat_argv
// at 0x400180, the heap symbols.
void emitir_cabeza_antigua(BufferCodigo& buffer);

// iat_argv at the SHELL32.dll slot of the larger import sections
// (RVA 0x401410).
void plantar_iat_argv_ancho(BufferCodigo& buffer);

}  // namespace zovezodid
