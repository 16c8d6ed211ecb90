#include "zovezodid/generador/generar_windows_v110.h"

#include "zovezodid/generador/generar_windows_antiguos.h"
#include "zovezodid/generador/traduccion_v110.h"
#include "zovezodid/pe/imagen_windows_v110.h"
#include "zovezodid/x64/buffer.h"

namespace zovezodid {

std::string generar_windows_v110(ModuloPcode& modulo, bool arena_128) {
  // Modules below level 1.7 without the larger arena belong to the drivers
  // of their own level.
  if (modulo.version_menor < 7 && !arena_128) return generar_windows_v16d(modulo);
  TraduccionV110 t = traducir_windows_v110(modulo, arena_128);
  return imagen_windows_v110(x64_ensamblar(t.buffer), t.disposicion);
}

}  // namespace zovezodid
