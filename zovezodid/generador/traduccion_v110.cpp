/*
 * Runs the current driver up to assembly, with t.usos as the thread between its steps: the
 * pre-scan starts it, native translation adds to it, and layout and runtime read it.
 */
#include "zovezodid/generador/traduccion_v110.h"

#include "zovezodid/generador/banderas_v110.h"
#include "zovezodid/generador/bucle_traduccion.h"
#include "zovezodid/generador/nativas_v110.h"
#include "zovezodid/generador/runtime_v110.h"

namespace zovezodid {

TraduccionV110 traducir_windows_v110(ModuloPcode& modulo, bool arena_128) {
  if (modulo.version_menor > 10) fallar_backend("Windows requiere p-code 1.0 a 1.10");

  TraduccionV110 t;
  t.usos = preexplorar_nativas(modulo) | (arena_128 ? uso::arena_128 : 0);

  iniciar_traduccion(modulo, t.buffer, t.enlace);
  traducir_funciones(t.buffer, modulo, [&t](uint32_t a, int64_t ip) {
    traducir_nativa_v110(t.buffer, a, ip, t.enlace, t.usos);
  });
  // Has to wait for the loop above, which may still add emission uses; an earlier layout could
  // lack objects that the runtime's symbols need.
  t.disposicion = pe::disposicion_v110(t.usos);
  emitir_runtime_v110(t.buffer, t.usos, t.disposicion);
  return t;
}

}  // namespace zovezodid
