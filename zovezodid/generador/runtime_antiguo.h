#pragma once

#include "zovezodid/generador/traduccion_antigua.h"
#include "zovezodid/tabla_nativas.h"
#include "zovezodid/x64/buffer.h"

namespace zovezodid {

// Runtime and fixed symbols of the drivers of levels 1.0 to 1.6, which have
// no arena extension.

// The runtime families of the driver of level 1.nivel at `revision`, in the
// one order every driver keeps: those of its level and revision always, the
// flagged ones when the module's natives have their use.
void emitir_runtime_antiguo(BufferCodigo& buffer, int nivel, char revision, Usos usos);

// The symbols the image's builder provides: its KERNEL32.dll slots, iat_argv
// at its SHELL32.dll slot, the heap, and fd_table and iat_rtlversion where it
// has them.
void plantar_simbolos_antiguos(BufferCodigo& buffer, ImagenAntigua imagen);

}  // namespace zovezodid
