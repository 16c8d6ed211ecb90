#include "zovezodid/generador/nativas_antiguas.h"

#include <array>

#include "zovezodid/pcode/nativas.h"
#include "zovezodid/x64/convenciones.h"
#include "zovezodid/x64/fallar_backend.h"
#include "zovezodid/x64/nativas.h"

namespace zovezodid {

namespace {

using Bandera = bool BanderasAntiguas::*;

struct FilaNativaAntigua {
  std::string_view rutina;
  uint32_t n;  // values the routine takes
  Bandera primera = nullptr;
  Bandera segunda = nullptr;
};

constexpr Bandera kDesc = &BanderasAntiguas::usa_descriptores;

// Natives 22 to 41, by number.
constexpr std::array<FilaNativaAntigua, 20> kNativas = {{
    {"w13_fs:22", 1},
    {"w13_fs:23", 1},
    {"w13_fs:24", 1},
    {"w14a_rename", 2},
    {"w14b_estado", 1, &BanderasAntiguas::usa_estado},
    {"w14c_listar", 1, &BanderasAntiguas::usa_listar},
    {"w15a_permisos", 2, &BanderasAntiguas::usa_permisos},
    {"w15b_abrir", 2, kDesc},
    {"w15b_cerrar", 1, kDesc},
    {"w15c_leer", 2, kDesc, &BanderasAntiguas::usa_lectura_escritura},
    {"w15c_escribir", 2, kDesc, &BanderasAntiguas::usa_lectura_escritura},
    {"w15d_posicionar", 3, kDesc, &BanderasAntiguas::usa_posicionar},
    {"w15d_sincronizar", 1, kDesc, &BanderasAntiguas::usa_posicionar},
    {"w16a_unix", 0},
    {"w16a_monotonico", 0},
    {"w16a_dormir", 1},
    {"w16b_entorno", 1},
    {"w16c_cwd", 0},
    {"w16c_chdir", 1},
    {"w16d_sistema", 1},
}};

constexpr bool aridades_de_la_tabla() {
  for (size_t i = 0; i < kNativas.size(); ++i)
    if (kNativas[i].n != aridad_nativas[22 + i]) return false;
  return true;
}
static_assert(aridades_de_la_tabla(), "each routine takes as many values as its native");

}  // namespace

void llamar_nativa_antigua(BufferCodigo& buffer, uint32_t a, BanderasAntiguas& banderas) {
  const FilaNativaAntigua& fila = kNativas.at(a - 22);
  if (fila.primera) banderas.*fila.primera = true;
  if (fila.segunda) banderas.*fila.segunda = true;
  x64_llamar_runtime(buffer, fila.rutina, fila.n);
}

void traducir_nativa_antigua(BufferCodigo& buffer, uint32_t a, int64_t ip, const EnlaceRealbits& enlace,
                             BanderasAntiguas& banderas, uint32_t umbral, std::string_view rechazo) {
  if (a >= umbral) fallar_backend(rechazo);
  if (a >= 22) {
    llamar_nativa_antigua(buffer, a, banderas);
    return;
  }
  nativa_linea_ruta(buffer, a, ip, enlace);
}

}  // namespace zovezodid
