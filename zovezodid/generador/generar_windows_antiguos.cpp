/*
 * Turns a module of p-code levels 1.0 to 1.6 into executable bytes in two stages: a translation
 * fills a code buffer and names an image kind, then terminar assembles the buffer and wraps the
 * code in that image.
 */
#include "zovezodid/generador/generar_windows_antiguos.h"

#include "zovezodid/pe/imagenes_antiguas.h"
#include "zovezodid/x64/buffer.h"

namespace zovezodid {

namespace {

// The image kind comes from the translation and not from the entry called, because the chain may
// have passed the module down to an older driver.
std::string terminar(TraduccionAntigua t) {
  const BytesEnBloque codigo = x64_ensamblar_en_bloque(t.buffer);
  return imagen_windows_antigua(t.imagen, codigo.bytes());
}

}  // namespace

std::string generar_windows_etapa5e(ModuloPcode& m) { return terminar(traducir_windows_etapa5e(m)); }
std::string generar_windows_v13(ModuloPcode& m) { return terminar(traducir_windows_v13(m)); }
std::string generar_windows_v14(ModuloPcode& m) { return terminar(traducir_windows_v14(m)); }
std::string generar_windows_v15(ModuloPcode& m) { return terminar(traducir_windows_v15(m)); }
std::string generar_windows_v16a(ModuloPcode& m) { return terminar(traducir_windows_v16a(m)); }
std::string generar_windows_v16b(ModuloPcode& m) { return terminar(traducir_windows_v16b(m)); }
std::string generar_windows_v16c(ModuloPcode& m) { return terminar(traducir_windows_v16c(m)); }
std::string generar_windows_v16d(ModuloPcode& m) { return terminar(traducir_windows_v16d(m)); }

}  // namespace zovezodid
