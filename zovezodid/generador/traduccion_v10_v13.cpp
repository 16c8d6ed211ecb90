/*
 * Translates modules of levels 1.0 to 1.3, one function per driver, the newer handing modules
 * below its level to the older. Both check the version, start the buffer, translate the functions,
 * append the runtime and plant the symbols of their image.
 */
#include "zovezodid/generador/bucle_traduccion.h"
#include "zovezodid/generador/nativas_antiguas.h"
#include "zovezodid/generador/runtime_antiguo.h"
#include "zovezodid/generador/traduccion_antigua.h"
#include "zovezodid/tabla_nativas.h"
#include "zovezodid/x64/nativas.h"

namespace zovezodid {

TraduccionAntigua traducir_windows_etapa5e(ModuloPcode& modulo) {
  if (modulo.version_menor > 2) fallar_backend("Windows etapa5 requiere p-code 1.0 a 1.2");
  TraduccionAntigua t;
  EnlaceRealbits enlace;
  // Fills enlace, which the lambda below passes on for each native, so it must run before the
  // loop.
  iniciar_traduccion(modulo, t.buffer, enlace);
  // Natives above 21 end in the translator chain's own failure.
  traducir_funciones(t.buffer, modulo,
                     [&](uint32_t a, int64_t ip) { nativa_linea_ruta(t.buffer, a, ip, enlace); });
  emitir_runtime_etapa5e(t.buffer);
  t.imagen = ImagenAntigua::etapa5e;
  // Reads t.imagen, so the image has to be set first.
  plantar_simbolos_antiguos(t.buffer, t.imagen);
  return t;
}

TraduccionAntigua traducir_windows_v13(ModuloPcode& modulo) {
  // A module of level 1.1 leaves here; after the next check only version_menor 3 remains.
  if (modulo.version_menor < 3) return traducir_windows_etapa5e(modulo);
  if (modulo.version_menor > 3) fallar_backend("Windows requiere p-code 1.0 a 1.3");
  TraduccionAntigua t;
  EnlaceRealbits enlace;
  BanderasAntiguas banderas;  // the natives of level 1.3 set none
  iniciar_traduccion(modulo, t.buffer, enlace);
  traducir_funciones(t.buffer, modulo, [&](uint32_t a, int64_t ip) {
    // The bound protects the table lookup; numbers past the table fall through to
    // nativa_linea_ruta, like natives of other levels.
    if (a < NUM_NATIVAS && tabla_nativas[a].version_menor == 3) {
      llamar_nativa_antigua(t.buffer, a, banderas);
    } else {
      nativa_linea_ruta(t.buffer, a, ip, enlace);
    }
  });
  emitir_runtime_v13(t.buffer);
  t.imagen = ImagenAntigua::v13;
  plantar_simbolos_antiguos(t.buffer, t.imagen);
  return t;
}

}  // namespace zovezodid
