#include "zovezodid/generador/generar_windows_v110.h"

#include "zovezodid/generador/generar_windows_antiguos.h"
#include "zovezodid/generador/traduccion_v110.h"
#include "zovezodid/pe/imagen_windows_v110.h"
#include "zovezodid/x64/buffer.h"

namespace zovezodid {

std::string generar_windows_v110(ModuloPcode& modulo, bool arena_128) {
  const EjecutableWindows e = generar_ejecutable_windows_v110(modulo, arena_128);
  return std::string(e.bytes());
}

EjecutableWindows generar_ejecutable_windows_v110(ModuloPcode& modulo, bool arena_128) {
  // Modules below level 1.7 without the larger arena belong to the drivers
  // of their own level.
  if (modulo.version_menor < 7 && !arena_128) return EjecutableWindows{{}, generar_windows_v16d(modulo), true};
  TraduccionV110 t = traducir_windows_v110(modulo, arena_128);
  return EjecutableWindows{imagen_windows_v110(x64_ensamblar_en_bloque(t.buffer), t.disposicion), {}, false};
}

}  // namespace zovezodid
