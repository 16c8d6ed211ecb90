/*
 * Translates one CALL_NATIVE for the older drivers into a failure, the nativa_linea_ruta path or
 * one runtime call, and gathers in the caller's mask the uses that later select runtime families.
 */
#include "zovezodid/generador/nativas_antiguas.h"

#include "zovezodid/x64/convenciones.h"
#include "zovezodid/x64/fallar_backend.h"
#include "zovezodid/x64/nativas.h"

namespace zovezodid {

void traducir_nativa_antigua(BufferCodigo& buffer, uint32_t a, int64_t ip, const EnlaceRealbits& enlace,
                             Usos& usos, uint32_t umbral, std::string_view rechazo) {
  if (a >= umbral && !rechazo.empty()) fallar_backend(rechazo);
  // The threshold is tested first so that tabla_nativas is not indexed with a number at or past
  // umbral.
  if (a >= umbral || tabla_nativas[a].etapa != EtapaNativa::ninguna) {
    nativa_linea_ruta(buffer, a, ip, enlace);
    return;
  }
  const FilaNativa& fila = tabla_nativas[a];
  usos |= fila.usos;
  x64_llamar_runtime(buffer, fila.anterior.empty() ? fila.rutina : fila.anterior, fila.aridad);
}

}  // namespace zovezodid
