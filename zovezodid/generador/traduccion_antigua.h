#pragma once

#include "zovezodid/pcode/modulo.h"
#include "zovezodid/pe/imagenes_antiguas.h"
#include "zovezodid/x64/buffer.h"

namespace zovezodid {

// A module translated by one of the drivers of levels 1.0 to 1.6, before
// assembly: the code buffer with every function, the runtime routines and the
// fixed symbols, and the builder that makes its image.
struct TraduccionAntigua {
  BufferCodigo buffer;
  ImagenAntigua imagen = ImagenAntigua::etapa5e;
};

// The drivers of levels 1.0 to 1.6 are rows of one table, run by one loop
// along the chain
//   v16d -> v16c -> v16b -> v16a -> v15 -> v14 -> v13 -> etapa5e
// Each entry below starts at its own row, goes down to the driver that keeps
// the module and returns that driver's translation. May extend the module in
// place; faults end the process through fallar_backend.
TraduccionAntigua traducir_windows_etapa5e(ModuloPcode& modulo);
TraduccionAntigua traducir_windows_v13(ModuloPcode& modulo);
TraduccionAntigua traducir_windows_v14(ModuloPcode& modulo);
TraduccionAntigua traducir_windows_v15(ModuloPcode& modulo);
TraduccionAntigua traducir_windows_v16a(ModuloPcode& modulo);
TraduccionAntigua traducir_windows_v16b(ModuloPcode& modulo);
TraduccionAntigua traducir_windows_v16c(ModuloPcode& modulo);
TraduccionAntigua traducir_windows_v16d(ModuloPcode& modulo);

}  // namespace zovezodid
