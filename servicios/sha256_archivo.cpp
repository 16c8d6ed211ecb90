/*
 * Digests a file in pieces, so memory use does not grow with the file. A failure inside the loop
 * is only noted, and the function returns after the descriptor has been closed.
 */
#include "servicios/sha256.h"
#include "servicios/codigos.h"
#include "servicios/sha256_compresion.h"
#include "servicios/sistema_operativo.h"

namespace servicios {

Resultado<std::string> sha256_archivo(std::string_view ruta) {
  SistemaOperativo& so = sistema_activo();
  int64_t d = so.w15b_abrir(ruta, 0);
  if (d < 0) return {.codigo = d};

  Sha256 h;
  int64_t total = 0;
  int64_t fallo = 0;
  for (;;) {
    Resultado<std::string> pieza = so.w15c_leer(d, kPiezaSha256);
    if (!pieza.ok()) {
      fallo = pieza.codigo;
      break;
    }
    if (pieza.valor.empty()) break;
    total += static_cast<int64_t>(pieza.valor.size());
    // Checked before hashing; a file of exactly the limit still passes.
    if (total > kLimiteArchivoSha256) {
      fallo = kEntradaInvalida;
      break;
    }
    h.agregar(reinterpret_cast<const unsigned char*>(pieza.valor.data()), pieza.valor.size());
  }
  int64_t cierre = so.w15b_cerrar(d);
  if (fallo != 0) return {.codigo = fallo};
  if (cierre != 0) return {.codigo = cierre};

  auto crudo = h.terminar();
  // The 32 raw bytes are far below kLimiteHex, so this conversion is not refused.
  return hex_minusculas(std::string_view(reinterpret_cast<const char*>(crudo.data()), crudo.size()));
}

}  // namespace servicios
