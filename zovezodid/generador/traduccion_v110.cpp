#include "zovezodid/generador/traduccion_v110.h"

#include "zovezodid/generador/bucle_traduccion.h"
#include "zovezodid/generador/nativas_v110.h"
#include "zovezodid/generador/runtime_v110.h"
#include "zovezodid/generador/simbolos_v110.h"

namespace zovezodid {

TraduccionV110 traducir_windows_v110(ModuloPcode& modulo, bool arena_128) {
  const int64_t ampliacion = ampliacion_arena(arena_128);
  if (modulo.version_menor > 10) fallar_backend("Windows requiere p-code 1.0 a 1.10");

  TraduccionV110 t;
  t.banderas = preexplorar_nativas(modulo);

  iniciar_traduccion(modulo, t.buffer, t.enlace);
  traducir_funciones(t.buffer, modulo, [&t](uint32_t a, int64_t ip) {
    traducir_nativa_v110(t.buffer, a, ip, t.enlace, t.banderas);
  });
  emitir_runtime_v110(t.buffer, t.banderas, ampliacion);
  t.uso = banderas_uso(t.banderas, arena_128);
  return t;
}

}  // namespace zovezodid
