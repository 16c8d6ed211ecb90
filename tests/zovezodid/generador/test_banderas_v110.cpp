// The pre-scan flags and the native dispatch of the current driver.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/zovezodid/generador/modulos_v110.h"
#include "tests/zovezodid/x64/filas_codigo.h"
#include "tests/zovezodid/x64/hex.h"
#include "zovezodid/generador/banderas_v110.h"
#include "zovezodid/generador/nativas_v110.h"
#include "zovezodid/pcode/opcodes.h"
#include "zovezodid/pe/banderas_uso.h"
#include "zovezodid/x64/bytes_le.h"

using namespace zovezodid;
using namespace zovezodid::prueba;

namespace {

// The names of the uses that hold, pre-scan ones first, in bit order.
std::string activas(Usos f) {
  // Each row ties one bit to the word used in the expected strings. The row order fixes the word
  // order, so moving a row breaks comparisons of several words.
  const struct {
    Usos bit;
    const char* nombre;
  } nombres[] = {
      {uso::sockets, "sockets"},
      {uso::connect, "connect"},
      {uso::bind, "bind"},
      {uso::listen, "listen"},
      {uso::accept, "accept"},
      {uso::send, "send"},
      {uso::recv, "recv"},
      {uso::sendto, "sendto"},
      {uso::recvfrom, "recvfrom"},
      {uso::puerto_local, "puerto_local"},
      {uso::tiempo_socket, "tiempo_socket"},
      {uso::espera_sockets, "espera_sockets"},
      {uso::no_bloqueante, "no_bloqueante"},
      {uso::reutilizar_socket, "reutilizar_socket"},
      {uso::shutdown, "shutdown"},
      {uso::getsockopt, "getsockopt"},
      {uso::abrir6, "abrir6"},
      {uso::conectar6, "conectar6"},
      {uso::vincular6, "vincular6"},
      {uso::enviar6, "enviar6"},
      {uso::recibir6, "recibir6"},
      {uso::puerto6, "puerto6"},
      {uso::sockets_110, "sockets_110"},
      {uso::estado, "estado"},
      {uso::listar, "listar"},
      {uso::permisos, "permisos_ruta"},
      {uso::descriptores, "descriptores"},
      {uso::lectura_escritura, "lectura_escritura"},
      {uso::posicionar, "posicionar"},
      {uso::procesos, "procesos"},
      {uso::tuberias, "tuberias"},
      {uso::senales, "senales"},
      {uso::arena_128, "arena_128"},
  };
  std::string s;
  // Bits found here are cleared from f, so what is left after the loop has no row. Such a use
  // shows up as a final "?", as in "sockets ?", instead of passing unseen.
  for (const auto& n : nombres) {
    if (f & n.bit) s += (s.empty() ? "" : " ") + std::string(n.nombre);
    f &= ~n.bit;
  }
  return f ? s + " ?" : s;
}

const char* const kTodasIpv4 = "connect bind listen accept send recv sendto recvfrom";

std::string con_ipv4(const std::string& antes, const std::string& despues) {
  return antes + " " + kTodasIpv4 + " " + despues;
}

// A raw module of the given instructions, not validated: one function over
// all of them.
ModuloPcode modulo_crudo(const std::vector<InstruccionPcode>& ins, uint32_t globales = 0) {
  ModuloPcode m;
  m.version_menor = 10;
  for (const InstruccionPcode& i : ins) {
    // An instruction takes 13 bytes: one of opcode, then a, b and linea as 32-bit little-endian
    // words. Three instructions make 39 bytes.
    m.instrucciones += static_cast<char>(i.opcode);
    m.instrucciones += bytes_le32(i.a) + bytes_le32(i.b) + bytes_le32(i.linea);
  }
  m.num_instrucciones = static_cast<uint32_t>(ins.size());
  m.globales.resize(globales);
  m.funciones.push_back(FuncionPcode{"principal", 0, 0, 0, m.num_instrucciones});
  return m;
}

}  // namespace

// Flags of the pre-scan, before any native is translated.
TEST(Preexploracion, BanderasPorConjuntoDeNativas) {
  // Native 48 brings sockets alone and 49 to 54 add their own call; 55 also brings recv, and 56
  // brings recv and sendto. From 57 on, a single native turns on all eight IPv4 calls plus
  // sockets_110 and descriptores. The second row stays empty although 29, 44 and 47 have uses,
  // because those are set when the native is translated.
  const struct {
    std::vector<uint32_t> nativas;
    std::string esperado;
  } filas[] = {
      {{}, ""},
      {{0, 20, 22, 29, 44, 47}, ""},
      {{48}, "sockets"},
      {{49}, "sockets connect"},
      {{50}, "sockets bind"},
      {{51}, "sockets listen"},
      {{52}, "sockets accept"},
      {{53}, "sockets send"},
      {{54}, "sockets recv"},
      {{55}, "sockets recv sendto"},
      {{56}, "sockets recv sendto recvfrom"},
      {{57}, con_ipv4("sockets", "puerto_local sockets_110 descriptores")},
      {{58}, con_ipv4("sockets", "tiempo_socket sockets_110 descriptores")},
      {{59}, con_ipv4("sockets", "espera_sockets sockets_110 descriptores")},
      {{60}, con_ipv4("sockets", "no_bloqueante sockets_110 descriptores")},
      {{61}, con_ipv4("sockets", "reutilizar_socket sockets_110 descriptores")},
      {{62}, con_ipv4("sockets", "shutdown sockets_110 descriptores")},
      {{63}, con_ipv4("sockets", "getsockopt sockets_110 descriptores")},
      {{64}, con_ipv4("sockets", "abrir6 sockets_110 descriptores")},
      {{65}, con_ipv4("sockets", "conectar6 sockets_110 descriptores")},
      {{66}, con_ipv4("sockets", "vincular6 sockets_110 descriptores")},
      {{67}, con_ipv4("sockets", "enviar6 sockets_110 descriptores")},
      {{68}, con_ipv4("sockets", "recibir6 sockets_110 descriptores")},
      {{69}, con_ipv4("sockets", "puerto6 sockets_110 descriptores")},
      {{49, 53, 56}, "sockets connect send recv sendto recvfrom"},
      {{60, 59, 49}, con_ipv4("sockets", "espera_sockets no_bloqueante sockets_110 descriptores")},
  };
  for (const auto& f : filas) {
    // The result is a set of bits, so the order of the calls leaves no trace: {60, 59, 49} prints
    // espera_sockets first, and the connect of 49 is already among the eight.
    const ModuloPcode m = cargar(modulo_con_nativas(f.nativas));
    EXPECT_EQ(activas(preexplorar_nativas(m)), f.esperado) << texto_nativas(f.nativas);
  }
}

// A native that only unreachable code calls counts as well.
TEST(Preexploracion, CuentaElCodigoInalcanzable) {
  ConstructorModulo m;
  // RET at ip 1 ends the function and nothing jumps past it, so the native at ip 3 can never run,
  // yet its uses are expected.
  m.principal().op("PUSH_NULO").op("RET").op("PUSH_NULO").op("CALL_NATIVE", 63, 1).op("RET");
  EXPECT_EQ(activas(preexplorar_nativas(cargar(m))),
            con_ipv4("sockets", "getsockopt sockets_110 descriptores"));
}

TEST(PreexploracionMuerte, NativaDe70OMas) {
  // 70 is the first number after the last native, 69. The module is built raw so that the scan
  // itself meets the number.
  const std::vector<InstruccionPcode> ins = {{PUSH_NULO}, {CALL_NATIVE, 70, 1}, {RET}};
  EXPECT_EXIT(preexplorar_nativas(modulo_crudo(ins)), ::testing::ExitedWithCode(1),
              ::prueba::fallo_backend("Windows 1.10M: primitiva no soportada"));
}

// The native is found before the limits are looked at.
TEST(PreexploracionMuerte, LaNativaAntesQueLosLimites) {
  std::vector<InstruccionPcode> ins(50001, InstruccionPcode{PUSH_NULO});
  // The call sits 40000 instructions in, in a module with 50001 instructions and 2000 globals.
  // Expecting the native's message pins the order: a limit check placed before the scan would end
  // the process with another text.
  ins[40000] = InstruccionPcode{CALL_NATIVE, 200, 0};
  ModuloPcode m = modulo_crudo(ins, 2000);
  EXPECT_EXIT(traducir_windows_v110(m, false), ::testing::ExitedWithCode(1),
              ::prueba::fallo_backend("Windows 1.10M: primitiva no soportada"));
}

TEST(PreexploracionMuerte, VersionMayorQue10) {
  ModuloPcode m = modulo_crudo({{PUSH_NULO}, {RET}});
  // modulo_crudo writes minor version 10, the last one accepted, so 11 is the nearest value that
  // must be refused.
  m.version_menor = 11;
  EXPECT_EXIT(traducir_windows_v110(m, true), ::testing::ExitedWithCode(1),
              ::prueba::fallo_backend("Windows requiere p-code 1.0 a 1.10"));
}

// Natives 22 to 69: one call of the routine with add rsp,16n, the flags of the
// native set before the code.
TEST(DespachoNativas, RutinaCuentaYBanderas) {
  // Here banderas starts at 0 and no pre-scan runs, so the last column shows just what translating
  // the native adds. That is why it is empty for 57 to 63: their socket and descriptor uses come
  // from the pre-scan.
  const struct {
    uint32_t nativa;
    const char* rutina;
    const char* banderas;
  } filas[] = {
      {22, "w13_fs:22", ""},
      {23, "w13_fs:23", ""},
      {24, "w13_fs:24", ""},
      {25, "w14a_rename", ""},
      {26, "w14b_estado", "estado"},
      {27, "w14c_listar", "listar"},
      {28, "w110n_permisos_ruta", "permisos_ruta"},
      {29, "w15b_abrir", "descriptores"},
      {30, "w15b_cerrar", "descriptores"},
      {31, "w15c_leer", "descriptores lectura_escritura"},
      {32, "w15c_escribir", "descriptores lectura_escritura"},
      {33, "w15d_posicionar", "descriptores posicionar"},
      {34, "w15d_sincronizar", "descriptores posicionar"},
      {35, "w16a_unix", ""},
      {36, "w16a_monotonico", ""},
      {37, "w16a_dormir", ""},
      {38, "w16b_entorno", ""},
      {39, "w16c_cwd", ""},
      {40, "w16c_chdir", ""},
      {41, "w16d_sistema", ""},
      {42, "w17a_pid", ""},
      {43, "w17a_ppid", ""},
      {44, "w17b_iniciar17", "procesos"},
      {45, "w17b_esperar17", "procesos"},
      {46, "w17c_tuberia", "tuberias"},
      {47, "w110n_senal_hijo", "senales"},
      {48, "w18a_abrir", "descriptores"},
      {49, "w18b_conectar", "descriptores"},
      {50, "w18c_vincular", "descriptores"},
      {51, "w18d_escuchar", "descriptores"},
      {52, "w19a_aceptar", "descriptores"},
      {53, "w19b_enviar", "descriptores"},
      {54, "w19c_recibir", "descriptores"},
      {55, "w19d_enviar_a", "descriptores"},
      {56, "w110a_recibir_de", "descriptores"},
      {57, "w110b_puerto_local", ""},
      {58, "w110b_tiempo_socket", ""},
      {59, "w110n_esperar_sockets", ""},
      {60, "w110n_modo_no_bloqueante", ""},
      {61, "w110e_reutilizar_socket", ""},
      {62, "w110f_cerrar_conexion", ""},
      {63, "w110g_error_socket", ""},
      {64, "w110h_abrir6", "descriptores"},
      {65, "w110i_conectar6", "descriptores"},
      {66, "w110j_vincular6", "descriptores"},
      {67, "w110k_enviar6", "descriptores"},
      {68, "w110l_recibir6", "descriptores"},
      {69, "w110m_puerto6", "descriptores"},
  };
  for (const auto& f : filas) {
    BufferCodigo b = nuevo_buffer_codigo_disperso();
    Usos banderas = 0;
    traducir_nativa_v110(b, f.nativa, 5, EnlaceRealbits{-1, 100}, banderas);
    // E8 calls the routine, 48 81 C4 adds a 32-bit amount to rsp, and 52 50 pushes rdx and rax. A
    // value takes two 8-byte pushes, so each argument is 16 bytes: native 29 has two and gives 20
    // 00 00 00.
    const std::string esperado =
        "E8 [" + std::string(f.rutina) + "] 48 81 C4 " + ::prueba::hex(bytes_le32(16 * aridad_nativas[f.nativa])) +
        " 52 50";
    EXPECT_EQ(::prueba::vista(b), esperado) << f.nativa;
    EXPECT_EQ(activas(banderas), f.banderas) << f.nativa;
  }
}

TEST(DespachoNativas, VariantesSegunElModulo) {
  // The first column is what the pre-scan sees, the second the native translated. Native 30 moves
  // to w18a_cerrar next to 48, 56 or 57, and to w110g_close_reset next to 63, which also changes
  // 49. Native 52 changes with 60 but not with 63.
  const struct {
    std::vector<uint32_t> modulo;
    uint32_t nativa;
    const char* rutina;
  } filas[] = {
      {{30}, 30, "w15b_cerrar"},
      {{30, 48}, 30, "w18a_cerrar"},
      {{30, 56}, 30, "w18a_cerrar"},
      {{30, 57}, 30, "w18a_cerrar"},
      {{30, 63}, 30, "w110g_close_reset"},
      {{49}, 49, "w18b_conectar"},
      {{49, 60}, 49, "w18b_conectar"},
      {{49, 63}, 49, "w110g_connect_reset"},
      {{52}, 52, "w19a_aceptar"},
      {{52, 63}, 52, "w19a_aceptar"},
      {{52, 60}, 52, "w110d_aceptar"},
  };
  for (const auto& f : filas) {
    // The flags must cover the whole module before a native is translated. Starting from 0
    // instead, native 30 would call w15b_cerrar even in a module with sockets.
    Usos banderas = preexplorar_nativas(cargar(modulo_con_nativas(f.modulo)));
    BufferCodigo b = nuevo_buffer_codigo_disperso();
    traducir_nativa_v110(b, f.nativa, 0, EnlaceRealbits{-1, 100}, banderas);
    // One fixup means that a single routine is named, so the choice is made at translation time
    // and not in the generated code.
    EXPECT_EQ(b.parches.size(), 1u);
    EXPECT_EQ(parches_buffer(b).at(0).etiqueta, f.rutina) << texto_nativas(f.modulo);
  }
}

// Natives 0 to 21 go to the translation chain and set no flag.
TEST(DespachoNativas, CadenaDeNativasBajas) {
  // Native 14 depends on where it stands: with the link {-1, 100} it calls wsys_fail (E8) at ip 99
  // and jumps to fatal (E9) at ip 100, and neither form adjusts the stack or pushes a result. The
  // others use the sequence of the higher natives, with 10 00 00 00 for one argument and zero for
  // none.
  const struct {
    uint32_t nativa;
    int64_t ip;
    const char* esperado;
  } filas[] = {
      {13, 3, "E8 [wsys_line] 48 81 C4 00 00 00 00 52 50"},
      {21, 3, "E8 [wsys_path] 48 81 C4 10 00 00 00 52 50"},
      {12, 3, "E8 [wsys_args] 48 81 C4 00 00 00 00 52 50"},
      {10, 3, "E8 [xio_read] 48 81 C4 10 00 00 00 52 50"},
      {14, 99, "E8 [wsys_fail]"},
      {14, 100, "E9 [fatal]"},
      {16, 3, "E8 [xm_new] 48 81 C4 00 00 00 00 52 50"},
  };
  for (const auto& f : filas) {
    BufferCodigo b = nuevo_buffer_codigo_disperso();
    Usos banderas = 0;
    traducir_nativa_v110(b, f.nativa, f.ip, EnlaceRealbits{-1, 100}, banderas);
    EXPECT_EQ(::prueba::vista(b), ::prueba::normal(f.esperado)) << f.nativa;
    EXPECT_EQ(activas(banderas), "") << f.nativa;
  }
}

TEST(DespachoNativasMuerte, NativaDe70OMas) {
  // The dispatch refuses the number by itself, with the same message, even when no pre-scan ran
  // before it.
  BufferCodigo b = nuevo_buffer_codigo_disperso();
  Usos banderas = 0;
  EXPECT_EXIT(traducir_nativa_v110(b, 70, 0, EnlaceRealbits{-1, 1}, banderas), ::testing::ExitedWithCode(1),
              ::prueba::fallo_backend("Windows 1.10M: primitiva no soportada"));
}

// The uses after the translation: what the image writer reads of them, and
// the emission uses the descriptors start with.
TEST(BanderasUso, DelConductorAlEscritorDeImagen) {
  // descriptores is set by both non-empty rows, but it does not appear in the expected text
  // because kBanderasUso has no name for it.
  const struct {
    std::vector<uint32_t> nativas;
    bool arena_128;
    const char* imagen;  // the flags of kBanderasUso that hold, in its order
  } filas[] = {
      {{28, 44, 46, 47, 55}, true,
       "usa_procesos arena_128 usa_tuberias usa_senales usa_sockets usa_recv usa_sendto usa_permisos_ruta"},
      {{59, 60, 62, 63}, false,
       "usa_sockets usa_connect usa_bind usa_listen usa_accept usa_send usa_recv usa_sendto usa_recvfrom "
       "usa_sockets_110 usa_espera_sockets usa_no_bloqueante usa_shutdown usa_getsockopt"},
      {{}, false, ""},
  };
  for (const auto& f : filas) {
    const TraduccionV110 t = traducir_nativas(f.nativas, f.arena_128);
    std::string s;
    // The words follow the order of kBanderasUso, not that of activas: arena_128 comes second here
    // and last there.
    for (const BanderaUso& b : kBanderasUso)
      if (t.usos & b.bit) s += (s.empty() ? "" : " ") + std::string(b.nombre);
    EXPECT_EQ(s, f.imagen) << texto_nativas(f.nativas);
  }
  // Native 57 sets no flag of its own, but the descriptor routines come.
  EXPECT_TRUE(traducir_nativas({57}).usos & uso::descriptores);
  EXPECT_FALSE(traducir_nativas({55}).usos & uso::estado);
}
