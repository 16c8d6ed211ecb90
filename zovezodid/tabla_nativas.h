#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "zovezodid/usos.h"

// The natives that CALL_NATIVE names: one row per native. The front end takes
// the arities and levels from here, the native translators their routines and
// the bootstrap stage that first takes each, the drivers their flags and the
// natives each of them admits.
namespace zovezodid {

// The bootstrap stage whose translator first takes a native, in chain order;
// natives from 22 on are no stage's (the drivers translate them).
enum class EtapaNativa : uint8_t { e1, e2, e3, e4, e5a, e5b, e5c, e5d, ninguna };

// The code of a native of the chain.
enum class FormaNativa : uint8_t {
  llamada,      // one call of the routine with the native's values
  imprimir,     // the value in rax/rdx to the printer, then nulo
  longitud,     // inline length
  nombre_tipo,  // inline type name
  fallo,        // call of the routine, which does not return; jmp fatal in linked code
  real,         // a cadena through the linked at_realbits, any other value the routine
};

// A routine the current driver calls instead when the module's natives have
// the use `si`.
struct VarianteNativa {
  Usos si = 0;
  std::string_view rutina = {};
};

struct FilaNativa {
  uint32_t aridad;          // argument count, the b of CALL_NATIVE
  int version_menor;        // lowest p-code level 1.N whose modules may call it
  char revision;            // level 1.6: the revision of its back end that first takes it
  std::string_view rutina;
  Usos usos = 0;
  EtapaNativa etapa = EtapaNativa::ninguna;
  FormaNativa forma = FormaNativa::llamada;
  // The routine of the older translators where it differs: the stage-4
  // translator's for 6 and 20, the 1.5 and 1.6 drivers' for 28.
  std::string_view anterior = {};
  std::array<VarianteNativa, 2> variantes = {};  // the first that holds wins
};

inline constexpr int NUM_NATIVAS = 70;

namespace detalle {
using namespace uso;
constexpr Usos kSock = sockets | descriptores;
constexpr Usos kSock110 = sockets | sockets_110;
}  // namespace detalle

inline constexpr std::array<FilaNativa, NUM_NATIVAS> tabla_nativas = [] {
  using namespace detalle;
  using enum EtapaNativa;
  using enum FormaNativa;
  return std::array<FilaNativa, NUM_NATIVAS>{{
      // aridad, level, revision, routine, uses, stage, form, older routine, variants
      {1, 0, 'A', "xh_print", 0, e1, imprimir},           // 0 print a value and a newline
      {1, 0, 'A', "", 0, e1, longitud},                   // 1 length
      {2, 0, 'A', "xh_append", 0, e2},                    // 2 append to an arreglo
      {1, 0, 'A', "xh_pop", 0, e2},                       // 3 remove the last element
      {1, 0, 'A', "", 0, e1, nombre_tipo},                // 4 type name
      {1, 0, 'A', "xtext_text", 0, e5a},                  // 5 value as text
      {1, 0, 'A', "xtext_int", 0, e4, llamada, "xreal_to_int"},  // 6 value as entero
      {1, 0, 'A', "xh_byte", 0, e2},                      // 7 byte value to a 1-byte cadena
      {1, 0, 'A', "xh_code", 0, e2},                      // 8 byte value of a 1-byte cadena
      {3, 0, 'A', "xh_slice", 0, e2},                     // 9 slice of a cadena
      {1, 0, 'A', "xio_read", 0, e5b},                    // 10 read a whole file
      {2, 0, 'A', "xio_write", 0, e5b},                   // 11 write a whole file
      {0, 0, 'A', "wsys_args", 0, e5c},                   // 12 command-line arguments
      {0, 0, 'A', "wsys_line", 0, e5d},                   // 13 one line of standard input
      {1, 0, 'A', "wsys_fail", 0, e5c, fallo},            // 14 fail with a message
      {2, 0, 'A', "xtext_join", 0, e5a},                  // 15 join cadenas with a separator
      {0, 1, 'A', "xm_new", 0, e3},                       // 16 new mapa
      {2, 1, 'A', "xm_contains", 0, e3},                  // 17 key present in a mapa
      {1, 1, 'A', "xm_keys", 0, e3},                      // 18 keys of a mapa
      {2, 1, 'A', "xm_remove", 0, e3},                    // 19 remove a key
      {1, 1, 'A', "xreal_from_int", 0, e4, real, "xreal_from_int"},  // 20 value as real
      {1, 2, 'A', "wsys_path", 0, e5d},                   // 21 canonical path
      {1, 3, 'A', "w13_fs:22"},                           // 22 create a directory
      {1, 3, 'A', "w13_fs:23"},                           // 23 delete a file
      {1, 3, 'A', "w13_fs:24"},                           // 24 remove a directory
      {2, 4, 'A', "w14a_rename"},                         // 25 rename
      {1, 4, 'A', "w14b_estado", estado},                 // 26 file status
      {1, 4, 'A', "w14c_listar", listar},                 // 27 list a directory
      {2, 5, 'A', "w110n_permisos_ruta", permisos, ninguna, llamada, "w15a_permisos"},  // 28 set permissions
      {2, 5, 'A', "w15b_abrir", descriptores},            // 29 open a descriptor
      {1, 5, 'A', "w15b_cerrar", descriptores, ninguna, llamada, {},
       {{{getsockopt, "w110g_close_reset"}, {sockets, "w18a_cerrar"}}}},  // 30 close a descriptor
      {2, 5, 'A', "w15c_leer", descriptores | lectura_escritura},      // 31 read from a descriptor
      {2, 5, 'A', "w15c_escribir", descriptores | lectura_escritura},  // 32 write to a descriptor
      {3, 5, 'A', "w15d_posicionar", descriptores | posicionar},       // 33 set a descriptor's position
      {1, 5, 'A', "w15d_sincronizar", descriptores | posicionar},      // 34 flush a descriptor
      {0, 6, 'A', "w16a_unix"},                           // 35 wall-clock time
      {0, 6, 'A', "w16a_monotonico"},                     // 36 monotonic clock
      {1, 6, 'A', "w16a_dormir"},                         // 37 sleep
      {1, 6, 'B', "w16b_entorno"},                        // 38 environment variable
      {0, 6, 'C', "w16c_cwd"},                            // 39 current directory
      {1, 6, 'C', "w16c_chdir"},                          // 40 change directory
      {1, 6, 'D', "w16d_sistema"},                        // 41 system fact
      {0, 7, 'A', "w17a_pid"},                            // 42 process id
      {0, 7, 'A', "w17a_ppid"},                           // 43 parent process id
      {3, 7, 'A', "w17b_iniciar17", procesos},            // 44 start a child process
      {1, 7, 'A', "w17b_esperar17", procesos},            // 45 wait for a child process
      {0, 7, 'A', "w17c_tuberia", tuberias},              // 46 create a pipe
      {2, 7, 'A', "w110n_senal_hijo", senales},           // 47 signal a process
      {1, 8, 'A', "w18a_abrir", kSock},                   // 48 open an IPv4 socket
      {3, 8, 'A', "w18b_conectar", kSock | connect, ninguna, llamada, {},
       {{{getsockopt, "w110g_connect_reset"}}}},  // 49 connect
      {3, 8, 'A', "w18c_vincular", kSock | bind},         // 50 bind
      {2, 8, 'A', "w18d_escuchar", kSock | listen},       // 51 listen
      {1, 8, 'A', "w19a_aceptar", kSock | accept, ninguna, llamada, {},
       {{{no_bloqueante, "w110d_aceptar"}}}},  // 52 accept
      {2, 8, 'A', "w19b_enviar", kSock | send},           // 53 send
      {2, 8, 'A', "w19c_recibir", kSock | recv},          // 54 receive
      {4, 8, 'A', "w19d_enviar_a", kSock | sendto | recv},                // 55 send to an address
      {2, 8, 'A', "w110a_recibir_de", kSock | recvfrom | sendto | recv},  // 56 receive with the sender's address
      {1, 8, 'A', "w110b_puerto_local", kSock110 | puerto_local},         // 57 local port
      {2, 8, 'A', "w110b_tiempo_socket", kSock110 | tiempo_socket},       // 58 socket time-out
      {3, 9, 'A', "w110n_esperar_sockets", kSock110 | espera_sockets},    // 59 wait for readiness
      {2, 9, 'A', "w110n_modo_no_bloqueante", kSock110 | no_bloqueante},  // 60 non-blocking mode
      {2, 9, 'A', "w110e_reutilizar_socket", kSock110 | reutilizar_socket},  // 61 address reuse
      {2, 9, 'A', "w110f_cerrar_conexion", kSock110 | shutdown},          // 62 shut a connection down
      {1, 9, 'A', "w110g_error_socket", kSock110 | getsockopt},           // 63 pending socket error
      {1, 10, 'A', "w110h_abrir6", kSock110 | descriptores | abrir6},     // 64 open an IPv6 socket
      {3, 10, 'A', "w110i_conectar6", kSock110 | descriptores | conectar6},  // 65 connect over IPv6
      {3, 10, 'A', "w110j_vincular6", kSock110 | descriptores | vincular6},  // 66 bind over IPv6
      {4, 10, 'A', "w110k_enviar6", kSock110 | descriptores | enviar6},      // 67 send to an IPv6 address
      {2, 10, 'A', "w110l_recibir6", kSock110 | descriptores | recibir6},    // 68 receive with the IPv6 sender
      {1, 10, 'A', "w110m_puerto6", kSock110 | descriptores | puerto6},      // 69 local IPv6 port
  }};
}();

// A variant's use is one the pre-scan finds: every occurrence of the native in
// a module gets the same routine.
static_assert([] {
  for (const FilaNativa& f : tabla_nativas)
    for (const VarianteNativa& v : f.variantes)
      if (v.si & ~uso::kPreexploracion) return false;
  return true;
}());

namespace detalle {
constexpr std::array<uint32_t, NUM_NATIVAS> columna_aridades() {
  std::array<uint32_t, NUM_NATIVAS> r{};
  for (int n = 0; n < NUM_NATIVAS; ++n) r[n] = tabla_nativas[n].aridad;
  return r;
}
}  // namespace detalle

// aridad_nativas[n]: the argument count of native n (the arity column above).
inline constexpr std::array<uint32_t, NUM_NATIVAS> aridad_nativas = detalle::columna_aridades();

// The first native of level 1.nivel or above (NUM_NATIVAS past the last level).
constexpr uint32_t primera_nativa_de_nivel(int nivel) {
  for (int n = 0; n < NUM_NATIVAS; ++n)
    if (tabla_nativas[n].version_menor >= nivel) return n;
  return NUM_NATIVAS;
}

// The first native that the back end of level 1.nivel at `revision` does not
// know: the first of a later level or of a later revision of its own.
constexpr uint32_t primera_nativa_tras(int nivel, char revision) {
  for (int n = 0; n < NUM_NATIVAS; ++n) {
    const FilaNativa& f = tabla_nativas[n];
    if (f.version_menor > nivel || (f.version_menor == nivel && f.revision > revision)) return n;
  }
  return NUM_NATIVAS;
}

}  // namespace zovezodid
