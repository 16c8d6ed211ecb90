#include "zovezodid/generador/nativas_v110.h"

#include <string_view>

#include "zovezodid/tabla_nativas.h"
#include "zovezodid/x64/convenciones.h"
#include "zovezodid/x64/fallar_backend.h"
#include "zovezodid/x64/nativas.h"

namespace zovezodid {

namespace {

// The routine of native a, the same for the whole module: three natives have
// variants chosen by the pre-scan flags.
std::string_view rutina(uint32_t a, const FilaNativa& fila, const BanderasV110& f) {
  switch (a) {
    case 30: return f.usa_getsockopt ? "w110g_close_reset" : f.usa_sockets ? "w18a_cerrar" : fila.rutina;
    case 49: return f.usa_getsockopt ? "w110g_connect_reset" : fila.rutina;
    case 52: return f.usa_no_bloqueante ? "w110d_aceptar" : fila.rutina;
    default: return fila.rutina;
  }
}

}  // namespace

void traducir_nativa_v110(BufferCodigo& buffer, uint32_t a, int64_t ip, const EnlaceRealbits& enlace,
                          BanderasV110& banderas) {
  if (a >= NUM_NATIVAS) fallar_backend("Windows 1.10M: primitiva no soportada");
  const FilaNativa& fila = tabla_nativas[a];
  if (fila.etapa != Etapa::ninguna) {
    nativa_linea_ruta(buffer, a, ip, enlace);
    return;
  }
  marcar_emision(banderas, fila.usos);
  x64_llamar_runtime(buffer, rutina(a, fila, banderas), fila.aridad);
}

}  // namespace zovezodid
