#pragma once

#include "zovezodid/pcode/modulo.h"
#include "zovezodid/pe/disposicion_v110.h"
#include "zovezodid/usos.h"
#include "zovezodid/x64/buffer.h"
#include "zovezodid/x64/enlace_realbits.h"

namespace zovezodid {

// A module translated by the current driver, before assembly: the code buffer
// with every function, the runtime routines and the fixed symbols, the uses
// of the translation (with uso::arena_128 under the option; BanderasUso is
// this same mask) and the image's layout for them.
struct TraduccionV110 {
  BufferCodigo buffer;
  Usos usos = 0;
  pe::DisposicionV110 disposicion;
  EnlaceRealbits enlace;
};

// Every step of the current driver up to the assembly: version check,
// pre-scan, text-to-real link, limits, start-up, functions, layout, runtime
// and symbols. May extend the module in place; faults end the process through
// fallar_backend.
TraduccionV110 traducir_windows_v110(ModuloPcode& modulo, bool arena_128);

}  // namespace zovezodid
