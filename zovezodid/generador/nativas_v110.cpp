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

// The routine of a native and the flags its use sets; the routine takes as
// many values as the native (aridad_nativas).
struct FilaNativaV110 {
  std::string_view rutina;  // empty: a variant chosen by the pre-scan flags
  Bandera primera = nullptr;
  Bandera segunda = nullptr;
};

constexpr Bandera kDesc = &BanderasV110::usa_descriptores;

// Natives 22 to 69, by number.
constexpr std::array<FilaNativaV110, 48> kNativas = {{
    {"w13_fs:22"},
    {"w13_fs:23"},
    {"w13_fs:24"},
    {"w14a_rename"},
    {"w14b_estado", &BanderasV110::usa_estado},
    {"w14c_listar", &BanderasV110::usa_listar},
    {"w110n_permisos_ruta", &BanderasV110::usa_permisos_ruta},
    {"w15b_abrir", kDesc},
    {"", kDesc},  // 30 close
    {"w15c_leer", kDesc, &BanderasV110::usa_lectura_escritura},
    {"w15c_escribir", kDesc, &BanderasV110::usa_lectura_escritura},
    {"w15d_posicionar", kDesc, &BanderasV110::usa_posicionar},
    {"w15d_sincronizar", kDesc, &BanderasV110::usa_posicionar},
    {"w16a_unix"},
    {"w16a_monotonico"},
    {"w16a_dormir"},
    {"w16b_entorno"},
    {"w16c_cwd"},
    {"w16c_chdir"},
    {"w16d_sistema"},
    {"w17a_pid"},
    {"w17a_ppid"},
    {"w17b_iniciar17", &BanderasV110::usa_procesos},
    {"w17b_esperar17", &BanderasV110::usa_procesos},
    {"w17c_tuberia", &BanderasV110::usa_tuberias},
    {"w110n_senal_hijo", &BanderasV110::usa_senales},
    {"w18a_abrir", kDesc},
    {"", kDesc},  // 49 connect
    {"w18c_vincular", kDesc},
    {"w18d_escuchar", kDesc},
    {"", kDesc},  // 52 accept
    {"w19b_enviar", kDesc},
    {"w19c_recibir", kDesc},
    {"w19d_enviar_a", kDesc},
    {"w110a_recibir_de", kDesc},
    {"w110b_puerto_local"},
    {"w110b_tiempo_socket"},
    {"w110n_esperar_sockets"},
    {"w110n_modo_no_bloqueante"},
    {"w110e_reutilizar_socket"},
    {"w110f_cerrar_conexion"},
    {"w110g_error_socket"},
    {"w110h_abrir6", kDesc},
    {"w110i_conectar6", kDesc},
    {"w110j_vincular6", kDesc},
    {"w110k_enviar6", kDesc},
    {"w110l_recibir6", kDesc},
    {"w110m_puerto6", kDesc},
}};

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
    x64_llamar_runtime(buffer, rutina, aridad_nativas[a]);
    return;
  }
  if (a >= 70) fallar_backend("Windows 1.10M: primitiva no soportada");
  nativa_linea_ruta(buffer, a, ip, enlace);
}

}  // namespace zovezodid
