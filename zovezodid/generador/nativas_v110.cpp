#include "zovezodid/generador/nativas_v110.h"

#include <array>
#include <string>
#include <string_view>

#include "zovezodid/pcode/nativas.h"
#include "zovezodid/x64/convenciones.h"
#include "zovezodid/x64/nativas.h"

namespace zovezodid {

namespace {

using Bandera = bool BanderasV110::*;

struct FilaNativaV110 {
  std::string_view rutina;  // empty: a variant chosen by the pre-scan flags
  uint32_t n;               // values the routine takes
  Bandera primera = nullptr;
  Bandera segunda = nullptr;
};

constexpr Bandera kDesc = &BanderasV110::usa_descriptores;

// Natives 22 to 69, by number.
constexpr std::array<FilaNativaV110, 48> kNativas = {{
    {"w13_fs:22", 1},
    {"w13_fs:23", 1},
    {"w13_fs:24", 1},
    {"w14a_rename", 2},
    {"w14b_estado", 1, &BanderasV110::usa_estado},
    {"w14c_listar", 1, &BanderasV110::usa_listar},
    {"w110n_permisos_ruta", 2, &BanderasV110::usa_permisos_ruta},
    {"w15b_abrir", 2, kDesc},
    {"", 1, kDesc},  // 30 close
    {"w15c_leer", 2, kDesc, &BanderasV110::usa_lectura_escritura},
    {"w15c_escribir", 2, kDesc, &BanderasV110::usa_lectura_escritura},
    {"w15d_posicionar", 3, kDesc, &BanderasV110::usa_posicionar},
    {"w15d_sincronizar", 1, kDesc, &BanderasV110::usa_posicionar},
    {"w16a_unix", 0},
    {"w16a_monotonico", 0},
    {"w16a_dormir", 1},
    {"w16b_entorno", 1},
    {"w16c_cwd", 0},
    {"w16c_chdir", 1},
    {"w16d_sistema", 1},
    {"w17a_pid", 0},
    {"w17a_ppid", 0},
    {"w17b_iniciar17", 3, &BanderasV110::usa_procesos},
    {"w17b_esperar17", 1, &BanderasV110::usa_procesos},
    {"w17c_tuberia", 0, &BanderasV110::usa_tuberias},
    {"w110n_senal_hijo", 2, &BanderasV110::usa_senales},
    {"w18a_abrir", 1, kDesc},
    {"", 3, kDesc},  // 49 connect
    {"w18c_vincular", 3, kDesc},
    {"w18d_escuchar", 2, kDesc},
    {"", 1, kDesc},  // 52 accept
    {"w19b_enviar", 2, kDesc},
    {"w19c_recibir", 2, kDesc},
    {"w19d_enviar_a", 4, kDesc},
    {"w110a_recibir_de", 2, kDesc},
    {"w110b_puerto_local", 1},
    {"w110b_tiempo_socket", 2},
    {"w110n_esperar_sockets", 3},
    {"w110n_modo_no_bloqueante", 2},
    {"w110e_reutilizar_socket", 2},
    {"w110f_cerrar_conexion", 2},
    {"w110g_error_socket", 1},
    {"w110h_abrir6", 1, kDesc},
    {"w110i_conectar6", 3, kDesc},
    {"w110j_vincular6", 3, kDesc},
    {"w110k_enviar6", 4, kDesc},
    {"w110l_recibir6", 2, kDesc},
    {"w110m_puerto6", 1, kDesc},
}};

constexpr bool aridades_de_la_tabla() {
  for (size_t i = 0; i < kNativas.size(); ++i)
    if (kNativas[i].n != aridad_nativas[22 + i]) return false;
  return true;
}
static_assert(aridades_de_la_tabla(), "each routine takes as many values as its native");

// The routine of a native with variants, the same for the whole module.
std::string_view variante(uint32_t a, const BanderasV110& f) {
  switch (a) {
    case 30: return f.usa_getsockopt ? "w110g_close_reset" : f.usa_sockets ? "w18a_cerrar" : "w15b_cerrar";
    case 49: return f.usa_getsockopt ? "w110g_connect_reset" : "w18b_conectar";
    default: return f.usa_no_bloqueante ? "w110d_aceptar" : "w19a_aceptar";  // 52
  }
}

}  // namespace

void traducir_nativa_v110(BufferCodigo& buffer, uint32_t a, int64_t ip, const EnlaceRealbits& enlace,
                          BanderasV110& banderas) {
  if (a >= 22 && a <= 69) {
    const FilaNativaV110& fila = kNativas[a - 22];
    if (fila.primera) banderas.*fila.primera = true;
    if (fila.segunda) banderas.*fila.segunda = true;
    const std::string_view rutina = fila.rutina.empty() ? variante(a, banderas) : fila.rutina;
    x64_llamar_runtime(buffer, rutina, fila.n);
    return;
  }
  if (a >= 70) fallar_backend("Windows 1.10M: primitiva no soportada");
  nativa_linea_ruta(buffer, a, ip, enlace);
}

}  // namespace zovezodid
