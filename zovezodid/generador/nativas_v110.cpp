#include "zovezodid/generador/nativas_v110.h"

#include <string_view>

#include "zovezodid/tabla_nativas.h"
#include "zovezodid/x64/convenciones.h"
#include "zovezodid/x64/fallar_backend.h"
#include "zovezodid/x64/nativas.h"

namespace zovezodid {

namespace {

// The routine of a native, the same for the whole module: the first of its
// variants whose use the pre-scan found, else its own.
std::string_view rutina(const FilaNativa& fila, Usos usos) {
  for (const VarianteNativa& v : fila.variantes)
    if (usos & v.si) return v.rutina;
  return fila.rutina;
}

}  // namespace

void traducir_nativa_v110(BufferCodigo& buffer, uint32_t a, int64_t ip, const EnlaceRealbits& enlace, Usos& usos) {
  if (a >= NUM_NATIVAS) fallar_backend("Windows 1.10M: primitiva no soportada");
  const FilaNativa& fila = tabla_nativas[a];
  if (fila.etapa != EtapaNativa::ninguna) {
    nativa_linea_ruta(buffer, a, ip, enlace);
    return;
  }
  usos |= fila.usos & uso::kEmision;
  x64_llamar_runtime(buffer, rutina(fila, usos), fila.aridad);
}

}  // namespace zovezodid
