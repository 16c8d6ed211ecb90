// Layout of the code the current driver builds: MXCSR set-up and start-up,
// functions in table order, one label, guard and safepoint per instruction,
// the runtime families in their order, and the fixed symbols.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/zovezodid/generador/modulos_v110.h"
#include "tests/zovezodid/x64/filas_codigo.h"
#include "tests/zovezodid/x64/hex.h"
#include "zovezodid/pcode/opcodes.h"
#include "zovezodid/runtime/archivos.h"
#include "zovezodid/runtime/base.h"
#include "zovezodid/runtime/descriptores.h"
#include "zovezodid/runtime/heap.h"
#include "zovezodid/runtime/permisos.h"
#include "zovezodid/runtime/procesos.h"
#include "zovezodid/runtime/sistema.h"
#include "zovezodid/runtime/sockets.h"
#include "zovezodid/runtime/sockets6.h"
#include "zovezodid/runtime/sockets_modos.h"
#include "zovezodid/runtime/xio.h"

using namespace zovezodid;
using namespace zovezodid::prueba;

namespace {

std::string codigo(const BufferCodigo& b) { return ::prueba::codigo(b); }

// The fixup whose field starts at `pos`, if any.
const ParcheRel32* parche_en(const std::vector<ParcheRel32>& parches, int64_t pos) {
  // fin_campo is the offset just after the 4-byte displacement, so a field that starts at pos ends
  // at pos + 4. The pointer refers into parches and is valid as long as the caller keeps that
  // vector unchanged.
  for (const ParcheRel32& p : parches)
    if (p.fin_campo == pos + 4) return &p;
  return nullptr;
}

}  // namespace

TEST(DisposicionV110, MxcsrArranqueYFuncionPrincipal) {
  for (uint32_t globales : {0u, 1u, 7u}) {
    ConstructorModulo m;
    for (uint32_t g = 0; g < globales; ++g) m.global("g" + std::to_string(g));
    // The body of f is built first, so its instructions are ip 0 and 1 and those of main are 2 and
    // 3, while the function table has main as 0 and f as 1. The checks below depend on the two
    // orders being different.
    const uint32_t f = m.funcion("f", 0, 0);
    m.cuerpo(f).op("PUSH_NULO").op("RET");
    m.principal().op("CALL", f, 0).op("RET");
    TraduccionV110 t = traducir(m);
    const std::string c = codigo(t.buffer);
    // push 0x1F80, ldmxcsr [rsp], add rsp,8: 5 + 4 + 4 = 13 bytes. 0x1F80 is the default MXCSR
    // value, with all floating-point exceptions masked and rounding to nearest, so real arithmetic
    // does not depend on the state the process was entered with.
    EXPECT_EQ(::prueba::hex(c.substr(0, 13)), "68 80 1F 00 00 0F AE 14 24 48 83 C4 08");
    EXPECT_EQ(::prueba::hex(c.substr(13, 3)), "4C 8D 35");  // lea r14,[rip+gc_meta]
    // The code before main takes 76 bytes plus 4 per global: 76, 80 and 104 for 0, 1 and 7
    // globals. A change to the start-up sequence has to update this number.
    const int64_t fn0 = 76 + 4 * globales;
    EXPECT_EQ(valor_etiqueta(t.buffer, "fn:0"), fn0) << globales;
    // The main function comes first although its region is the last.
    EXPECT_LT(*valor_etiqueta(t.buffer, "fn:0"), *valor_etiqueta(t.buffer, "fn:1"));
    EXPECT_LT(*valor_etiqueta(t.buffer, "ip:" + std::to_string(2)), *valor_etiqueta(t.buffer, "ip:0"));
    // The runtime block starts right after the last function's last
    // instruction (function 1's RET at ip 1: guard and 10 bytes).
    if (const auto fatal = valor_etiqueta(t.buffer, "fatal")) {
      // 10 bytes of guard plus 10 of RET make 20, with no padding between the last function and
      // fatal.
      EXPECT_EQ(*fatal, *valor_etiqueta(t.buffer, "ip:1") + 20);
      // The return sequence: pop rax, pop rdx, mov rsp,rbp, pop rbp, dec r13, ret. The value pair
      // must leave the stack before the frame is dropped.
      EXPECT_EQ(::prueba::hex(c.substr(*fatal - 10, 10)), "58 5A 48 89 EC 5D 49 FF CD C3");
    }
  }
}

// Every instruction: "ip:" label at its guard; the safepoint after the guard
// for ADD, CALL_NATIVE, NEW_ARRAY, INDEX and SET_INDEX only.
TEST(DisposicionV110, EtiquetaGuardaYPuntoSeguroPorInstruccion) {
  // Has each of the five safepoint opcodes exactly once, among others that must not have one, such
  // as CALL, JMP and RET. f takes ip 0 to 6 and main ip 7 to 30. The three instructions after JMP
  // are unreachable and still need a label and a guard.
  const std::string texto = R"(
    entero 1
    cadena "x"
    funcion f 2 3
      LOAD_LOCAL 0
      LOAD_LOCAL 1
      ADD
      STORE_LOCAL 2
      POP
      LOAD_LOCAL 2
      RET
    principal 1
      PUSH_CONST 0
      PUSH_CONST 0
      CALL f 2
      POP
      PUSH_CONST 0
      PUSH_CONST 0
      NEW_ARRAY 2
      DUP
      PUSH_CONST 0
      INDEX
      POP
      DUP
      PUSH_CONST 0
      PUSH_CONST 1
      SET_INDEX
      POP
      CALL_NATIVE 0 1
      POP
      JMP @fin
      PUSH_NULO
      NOT
      POP
    @fin:
      PUSH_NULO
      RET
  )";
  const ConstructorModulo m = desde_texto(texto);
  ModuloPcode modulo = cargar(m);
  TraduccionV110 t = traducir_windows_v110(modulo, false);
  const std::string c = codigo(t.buffer);
  const std::set<int> con_punto = {ADD, CALL_NATIVE, NEW_ARRAY, INDEX, SET_INDEX};
  const std::vector<ParcheRel32> parches = parches_buffer(t.buffer);
  int puntos = 0;
  for (uint32_t ip = 0; ip < modulo.num_instrucciones; ++ip) {
    const auto pos = valor_etiqueta(t.buffer, "ip:" + std::to_string(ip));
    ASSERT_TRUE(pos) << ip;
    // cmp rsp,[r14-56] and jb: the guard goes to fatal when the stack pointer is below the limit
    // kept 56 bytes before gc_meta, whose address start-up loads into r14. The two instructions
    // take 4 + 6 bytes, so the next code is at offset 10.
    EXPECT_EQ(::prueba::hex(c.substr(*pos, 6)), "49 3B 66 C8 0F 82") << ip;
    const ParcheRel32* guarda = parche_en(parches, *pos + 6);
    ASSERT_NE(guarda, nullptr);
    EXPECT_EQ(guarda->etiqueta, "fatal");
    const int op = decodificar_instruccion(modulo, ip).opcode;
    const ParcheRel32* siguiente = parche_en(parches, *pos + 11);
    // E8 could also be a call from the instruction's own body, so the label of the fixup decides.
    // Its field starts at offset 11, one byte after the opcode.
    const bool punto = c[*pos + 10] == '\xE8' && siguiente && siguiente->etiqueta == "xg_gc";
    EXPECT_EQ(punto, con_punto.count(op) == 1) << "ip " << ip << " opcode " << op;
    puntos += punto;
  }
  // The text uses each opcode of con_punto once. Together with the count of all xg_gc fixups
  // below, this shows that no call to the collector sits anywhere but right after a guard.
  EXPECT_EQ(puntos, 5);
  // Nothing else calls the collector.
  EXPECT_EQ(std::count_if(parches.begin(), parches.end(),
                          [](const ParcheRel32& p) { return p.etiqueta == "xg_gc"; }),
            5);
}

// CALL_NATIVE 29 is the guard, the safepoint and the 14-byte call sequence.
TEST(DisposicionV110, NativaDeRutinaOcupa29Bytes) {
  ConstructorModulo m;
  m.principal().op("PUSH_NULO").op("PUSH_NULO").op("CALL_NATIVE", 29, 2).op("RET");
  TraduccionV110 t = traducir(m);
  // ip 2 is the CALL_NATIVE and ip 3 the RET: 10 bytes of guard, 5 of safepoint call and 14 of
  // call sequence make 29.
  EXPECT_EQ(*valor_etiqueta(t.buffer, "ip:3") - *valor_etiqueta(t.buffer, "ip:2"), 29);
  const std::string c = codigo(t.buffer);
  // Offset 15 skips the guard and the safepoint. The displacement is zero because the target is
  // still held as a fixup, and 20 00 00 00 is 32, for two arguments of 16 bytes.
  EXPECT_EQ(::prueba::hex(c.substr(*valor_etiqueta(t.buffer, "ip:2") + 15, 14)),
            "E8 00 00 00 00 48 81 C4 20 00 00 00 52 50");
}

TEST(DisposicionV110, MilVeinticuatroLocalesPasan) {
  ConstructorModulo m;
  // 1024 is the last accepted count. Both f and main use it, so the limit must be inclusive for
  // either.
  const uint32_t f = m.funcion("f", 0, 1024);
  m.cuerpo(f).op("PUSH_NULO").op("RET");
  m.principal().locales = 1024;
  m.principal().op("PUSH_NULO").op("RET");
  TraduccionV110 t = traducir(m);
  EXPECT_TRUE(valor_etiqueta(t.buffer, "fn:1"));
}

TEST(DisposicionV110Muerte, MasDe1024Locales) {
  // en picks the function that goes over: 0 is main, 1 and 2 are f1 and f2. The others stay at 1
  // or 3 locals, so a check that looked at main alone, or at the first function alone, would fail
  // here.
  for (uint32_t en : {0u, 1u, 2u}) {
    ConstructorModulo m;
    for (uint32_t i = 1; i <= 2; ++i) {
      const uint32_t f = m.funcion("f" + std::to_string(i), 0, en == i ? 1025 : 1);
      m.cuerpo(f).op("PUSH_NULO").op("RET");
    }
    m.principal().locales = en == 0 ? 1025 : 3;
    m.principal().op("PUSH_NULO").op("RET");
    EXPECT_EXIT(traducir(m), ::testing::ExitedWithCode(1), ::prueba::fallo_backend("limite de locales")) << en;
  }
}

// ---------------------------------------------------------------------------
// Runtime families.

namespace {

using Emisor = std::function<void(BufferCodigo&)>;

// One block of the runtime: the function that emits it and the labels it places. The labels are
// listed in address order, because OrdenYPresenciaDeFamilias requires rising positions.
struct Familia {
  Emisor emitir;
  std::vector<std::string> etiquetas;
};

// Every family with the labels it defines, in their order.
const std::map<std::string, Familia>& familias() {
  // Built once, on first use. The map sorts by key, so iterating it gives no emission order; that
  // comes from the rows of the test. A misspelt family name in a row makes at() throw. Lambdas fix
  // the extra arguments of some emitters, such as emitir_w18_direccion4, which serves both connect
  // and bind.
  static const std::map<std::string, Familia> f = {
      {"base",
       {runtime_windows_base,
        {"fatal", "win_exit", "truth", "cmpstr", "print", "print_false", "print_nil", "print_str", "print_int",
         "write"}}},
      {"heap",
       {runtime_heap,
        {"xh_alloc", "xg_gc", "xh_array", "xh_concat", "xh_index", "xh_set", "xh_append", "xh_pop", "xh_byte",
         "xh_code", "xh_slice", "xh_print", "xm_new", "xm_index", "xm_set", "xm_contains", "xm_remove", "xm_keys",
         "xreal_bin", "xreal_cmp", "xreal_neg", "xreal_truth", "xreal_from_int", "xreal_to_int", "xreal_print",
         "xtext_real", "xtext_text", "xtext_int", "xtext_join"}}},
      {"xio", {emitir_xio_windows, {"xio_write", "xio_read"}}},
      {"args", {emitir_wsys_args, {"wsys_args", "wsys_fail"}}},
      {"linea_ruta", {emitir_wsys_linea_ruta, {"wsys_line", "wsys_path"}}},
      {"fs", {emitir_w13_fs, {"w13_fs:22", "w13_fs:23", "w13_fs:24"}}},
      {"rename", {emitir_w14a_rename, {"w14a_rename"}}},
      {"estado", {emitir_w14b_estado, {"w14b_estado"}}},
      {"listar", {emitir_w14c_listar, {"w14c_listar"}}},
      {"permisos_ruta", {emitir_w110n_permisos_ruta, {"w110n_permisos_ruta"}}},
      {"permisos_handle", {emitir_w110n_permisos_handle, {"w110n_permisos_handle"}}},
      {"abrir", {emitir_w15b_abrir, {"w15b_abrir", "w15b_cerrar"}}},
      {"leer", {emitir_w15c_leer, {"w15c_leer", "w15c_escribir"}}},
      {"posicionar", {emitir_w15d_posicionar, {"w15d_posicionar", "w15d_sincronizar"}}},
      {"tiempo", {emitir_w16a_tiempo, {"w16a_unix", "w16a_monotonico", "w16a_dormir"}}},
      {"entorno", {emitir_w16b_entorno, {"w16b_entorno"}}},
      {"directorio", {emitir_w16c_directorio, {"w16c_cwd", "w16c_chdir"}}},
      {"sistema", {emitir_w16d_sistema, {"w16d_sistema"}}},
      {"pid", {emitir_w17a_pid, {"w17a_pid", "w17a_ppid"}}},
      {"procesos", {emitir_w17b_procesos, {"w17b_iniciar17", "w17b_esperar17"}}},
      {"tuberia", {emitir_w17c_tuberia, {"w17c_tuberia"}}},
      {"senal", {emitir_w17d_senal, {"w17d_senal"}}},
      {"senal_hijo", {emitir_w110n_senal_hijo, {"w110n_senal_hijo"}}},
      {"sockets", {[](BufferCodigo& b) { emitir_w18a_sockets(b, false); }, {"w18a_abrir", "w18a_cerrar"}}},
      {"conectar", {[](BufferCodigo& b) { emitir_w18_direccion4(b, "w18b_conectar", "iat_connect"); },
                    {"w18b_conectar"}}},
      {"vincular", {[](BufferCodigo& b) { emitir_w18_direccion4(b, "w18c_vincular", "iat_bind"); },
                    {"w18c_vincular"}}},
      {"escuchar", {emitir_w18d_escuchar, {"w18d_escuchar"}}},
      {"aceptar", {emitir_w19a_aceptar, {"w19a_aceptar"}}},
      {"enviar", {emitir_w19b_enviar, {"w19b_enviar"}}},
      {"recibir", {emitir_w19c_recibir, {"w19c_recibir"}}},
      {"enviar_a", {emitir_w19d_enviar_a, {"w19d_enviar_a"}}},
      {"recibir_de", {emitir_w110a_recibir_de, {"w110a_recibir_de"}}},
      {"abrir6", {emitir_w110h_abrir6, {"w110h_abrir6"}}},
      {"vincular6", {emitir_w110j_vincular6, {"w110j_vincular6"}}},
      {"enviar6", {emitir_w110k_enviar6, {"w110k_enviar6"}}},
      {"recibir6", {emitir_w110l_recibir6, {"w110l_recibir6"}}},
      {"puerto6", {emitir_w110m_puerto6, {"w110m_puerto6"}}},
      {"conectar6", {emitir_w110i_conectar6, {"w110i_conectar6"}}},
      {"puerto_local", {emitir_w110b_puerto_local, {"w110b_puerto_local"}}},
      {"tiempo_socket", {emitir_w110b_tiempo_socket, {"w110b_tiempo_socket"}}},
      {"reutilizar", {emitir_w110e_reutilizar_socket, {"w110e_reutilizar_socket"}}},
      {"cerrar_conexion", {emitir_w110f_cerrar_conexion, {"w110f_cerrar_conexion"}}},
      {"error_socket",
       {emitir_w110g_error_socket, {"w110g_error_socket", "w110g_connect_reset", "w110g_close_reset"}}},
      {"esperar", {emitir_w110n_esperar_sockets, {"w110n_esperar_sockets"}}},
      {"pipe", {emitir_w110n_pipe, {"w110n_pipe_lectura", "w110n_pipe_modo"}}},
      {"modo_d", {emitir_w110d_modo_no_bloqueante, {"w110d_modo_no_bloqueante", "w110d_aceptar"}}},
      {"modo_n", {emitir_w110n_modo_no_bloqueante, {"w110n_modo_no_bloqueante"}}},
  };
  return f;
}

// The labels of the family that its emitter defines today: an emitter whose
// body is not written yet defines none, and the order check passes over it.
std::vector<std::string> etiquetas_escritas(const Familia& f) {
  // The family is emitted alone into a scratch buffer, where just the presence of labels is read,
  // so references to other families may stay open. The result follows the order of f.etiquetas and
  // not that of the buffer, so a wrong order in the emitter still shows in the test.
  BufferCodigo b = nuevo_buffer_codigo_disperso();
  f.emitir(b);
  std::vector<std::string> r;
  for (const std::string& e : f.etiquetas)
    if (valor_etiqueta(b, e)) r.push_back(e);
  return r;
}

// Present in each row of the order test, before the optional file families.
const std::vector<std::string> kBase = {"base", "heap", "xio", "args", "linea_ruta", "fs", "rename"};
// Also in each row; these come after the optional file families and before processes, signals and
// sockets.
const std::vector<std::string> kSistema = {"tiempo", "entorno", "directorio", "sistema", "pid"};

std::vector<std::string> orden(std::initializer_list<std::vector<std::string>> partes) {
  std::vector<std::string> r;
  for (const auto& p : partes) r.insert(r.end(), p.begin(), p.end());
  return r;
}

}  // namespace

// For each set of natives: the families present, in this order, and no other.
TEST(RuntimeV110, OrdenYPresenciaDeFamilias) {
  // The eight families that a native from 57 to 69 brings along even when the module calls no IPv4
  // native, as the rows {63} and {60} show.
  const std::vector<std::string> ipv4_110 = {"conectar", "vincular", "escuchar", "aceptar",
                                             "enviar",   "recibir",  "enviar_a", "recibir_de"};
  // Some places depend on the combination. pipe stands before modo_d when native 59 is present and
  // after modo_n with 60 alone. 47 by itself gives senal, but with 45 also senal_hijo. 55 brings
  // recibir without native 54 in the module, since the pre-scan turns recv on. Socket natives
  // bring abrir because they set the descriptor use.
  const struct {
    std::vector<uint32_t> nativas;
    std::vector<std::string> familias;
  } filas[] = {
      {{}, orden({kBase, kSistema})},
      {{0, 5, 10, 12, 13, 14, 21, 22, 25, 35, 38, 41, 43}, orden({kBase, kSistema})},
      {{26, 27, 28, 29, 31, 33, 44},
       orden({kBase,
              {"estado", "listar", "permisos_ruta", "permisos_handle", "abrir", "leer", "posicionar"},
              kSistema,
              {"procesos"}})},
      {{34}, orden({kBase, {"abrir", "posicionar"}, kSistema})},
      {{32}, orden({kBase, {"abrir", "leer"}, kSistema})},
      {{46}, orden({kBase, kSistema, {"tuberia"}})},
      {{47}, orden({kBase, kSistema, {"senal"}})},
      {{47, 45}, orden({kBase, kSistema, {"procesos", "senal", "senal_hijo"}})},
      {{48}, orden({kBase, {"abrir"}, kSistema, {"sockets"}})},
      {{55}, orden({kBase, {"abrir"}, kSistema, {"sockets", "recibir", "enviar_a"}})},
      {{56, 49}, orden({kBase, {"abrir"}, kSistema, {"sockets", "conectar", "recibir", "enviar_a", "recibir_de"}})},
      {{53, 52, 51, 50}, orden({kBase, {"abrir"}, kSistema, {"sockets", "vincular", "escuchar", "aceptar", "enviar"}})},
      {{63}, orden({kBase, {"abrir"}, kSistema, {"sockets"}, ipv4_110, {"error_socket"}})},
      {{59, 60}, orden({kBase, {"abrir"}, kSistema, {"sockets"}, ipv4_110, {"esperar", "pipe", "modo_d", "modo_n"}})},
      {{60}, orden({kBase, {"abrir"}, kSistema, {"sockets"}, ipv4_110, {"modo_d", "modo_n", "pipe"}})},
      {{69, 68, 67, 66, 65, 64, 63, 62, 61, 60, 59, 58, 57, 30},
       orden({kBase,
              {"abrir"},
              kSistema,
              {"sockets"},
              ipv4_110,
              {"abrir6", "vincular6", "enviar6", "recibir6", "puerto6", "conectar6", "puerto_local", "tiempo_socket",
               "reutilizar", "cerrar_conexion", "error_socket", "esperar", "pipe", "modo_d", "modo_n"}})},
  };
  std::set<std::string> sin_escribir;
  for (const auto& fila : filas) {
    TraduccionV110 t = traducir_nativas(fila.nativas);
    const std::string nativas = texto_nativas(fila.nativas);
    // Carried across all families of the row, so the check covers the order between families as
    // well as inside each. Starting at -1 lets the first label stand at any offset.
    int64_t anterior = -1;
    std::string nombre_anterior = "(funciones)";
    for (const std::string& nombre : fila.familias) {
      const std::vector<std::string> escritas = etiquetas_escritas(familias().at(nombre));
      if (escritas.empty()) sin_escribir.insert(nombre);
      for (const std::string& e : escritas) {
        const auto pos = valor_etiqueta(t.buffer, e);
        ASSERT_TRUE(pos) << nativas << ": falta " << e;
        EXPECT_GT(*pos, anterior) << nativas << ": " << e << " no sigue a " << nombre_anterior;
        anterior = *pos;
        nombre_anterior = e;
      }
    }
    // The opposite check goes through the full label lists, not just the written ones: a label of
    // a family that the row leaves out must not be in the output.
    for (const auto& [nombre, familia] : familias()) {
      if (std::find(fila.familias.begin(), fila.familias.end(), nombre) != fila.familias.end()) continue;
      for (const std::string& e : familia.etiquetas) {
        if (e == "w110n_senal_hijo") continue;  // the driver's own label without child processes
        EXPECT_FALSE(valor_etiqueta(t.buffer, e)) << nativas << ": sobra " << e;
      }
    }
  }
  if (!sin_escribir.empty()) {
    std::string s;
    for (const std::string& n : sin_escribir) s += " " + n;
    std::cout << "familias aun sin escribir:" << s << "\n";
  }
}

// Native 47 without child processes: the driver names the start of
// w17d_senal w110n_senal_hijo; with them the emitter defines it after.
TEST(RuntimeV110, SenalHijoSinYConProcesos) {
  TraduccionV110 sin = traducir_nativas({47});
  const auto senal_hijo = valor_etiqueta(sin.buffer, "w110n_senal_hijo");
  ASSERT_TRUE(senal_hijo);
  // pid holds the offset of instruction 0, so the comparison asks that the label lies after the
  // module's first instruction.
  const auto pid = valor_etiqueta(sin.buffer, "ip:0");
  EXPECT_GT(*senal_hijo, *pid);
  // Both names must give one offset: without child processes the label is a second name for the
  // same routine.
  if (const auto senal = valor_etiqueta(sin.buffer, "w17d_senal")) {
    EXPECT_EQ(*senal, *senal_hijo);
  }
  // w17a_ppid is the last label of the system families, so the signal routine has to come after
  // them. The check is left out while that label is not defined.
  if (const auto ppid = valor_etiqueta(sin.buffer, "w17a_ppid")) {
    EXPECT_GT(*senal_hijo, *ppid);
  }

  // Native 44 brings in the child processes, so the driver's own label must give way to the one
  // from emitir_w110n_senal_hijo. If the driver's label stayed, both names would share one offset
  // and the strict comparison would fail.
  TraduccionV110 con = traducir_nativas({44, 47});
  if (!etiquetas_escritas(familias().at("senal_hijo")).empty()) {
    EXPECT_GT(*valor_etiqueta(con.buffer, "w110n_senal_hijo"), *valor_etiqueta(con.buffer, "w17d_senal"));
  } else {
    // With processes present and the emitter unwritten, the driver must not fall back to its own
    // label.
    EXPECT_FALSE(valor_etiqueta(con.buffer, "w110n_senal_hijo"));
  }
}

// ---------------------------------------------------------------------------
// Fixed symbols.

TEST(SimbolosV110, Arena) {
  // Counted from 0x401000, the end lies 0x4000000 bytes on, or 64 MiB, without the option and
  // 0x8000000, or 128 MiB, with it. gc_meta and arena_inicio stay at the same address in both
  // cases.
  const struct {
    bool arena_128;
    int64_t fin;
  } filas[] = {{false, 0x4401000}, {true, 0x8401000}};
  for (const auto& f : filas) {
    TraduccionV110 t = traducir_nativas({44, 63, 65}, f.arena_128);
    BufferCodigo& b = t.buffer;
    EXPECT_EQ(valor_etiqueta(b, "gc_meta"), 0x401040);
    EXPECT_EQ(valor_etiqueta(b, "arena_inicio"), 0x401040);
    EXPECT_EQ(valor_etiqueta(b, "arena_fin"), f.fin);
    EXPECT_EQ(valor_etiqueta(b, "path_scratch"), f.fin);
    // The tables follow the arena at fixed distances and move with it: fd_table is at 0x4403000
    // with the small arena and at 0x8403000 with the large one.
    EXPECT_EQ(valor_etiqueta(b, "fd_table"), f.fin + 0x2000);
    EXPECT_EQ(valor_etiqueta(b, "proc_table"), f.fin + 0x2800);
    EXPECT_EQ(valor_etiqueta(b, "socket_table"), f.fin + 0x4000);
    EXPECT_EQ(valor_etiqueta(b, "socket_init"), f.fin + 0x4800);
    EXPECT_EQ(valor_etiqueta(b, "socket_refused"), f.fin + 0x4810);
  }
  TraduccionV110 t = traducir_nativas({});
  for (const char* s : {"proc_table", "socket_table", "socket_init", "socket_refused"})
    EXPECT_FALSE(valor_etiqueta(t.buffer, s)) << s;
  // Native 48 needs the socket table, but neither the process table nor socket_refused, so the
  // symbols are not bound as one group.
  t = traducir_nativas({48});
  EXPECT_TRUE(valor_etiqueta(t.buffer, "socket_table"));
  EXPECT_FALSE(valor_etiqueta(t.buffer, "socket_refused"));
  EXPECT_FALSE(valor_etiqueta(t.buffer, "proc_table"));
}

// Which import-slot symbols are bound, and where, for sets of natives.
TEST(SimbolosV110, RanurasDeImportacionPorConjunto) {
  const std::vector<std::string> procesos = {"iat_duplicate", "iat_attrinit", "iat_attrupdate", "iat_attrdelete",
                                             "iat_createproc", "iat_waitproc", "iat_exitcode"};
  // ligados gives exact slot addresses, ausentes names that must stay unbound. Slots are 8 bytes
  // and keep their place when neighbours are unused: iat_send is at 0x400AE8 though iat_connect is
  // unbound. With native 57 the socket table starts at 0x400E00 instead of 0x400AA0 but keeps its
  // offsets, so iat_connect goes from 0x400AC8 to 0x400E28, 0x28 bytes in both times.
  const struct {
    std::vector<uint32_t> nativas;
    std::map<std::string, int64_t> ligados;
    std::vector<std::string> ausentes;
  } filas[] = {
      {{},
       {{"iat_get", 0x4000D0}, {"iat_write", 0x4000D8}, {"iat_exit", 0x4000E0}, {"iat_move", 0x400168},
        {"iat_estado", 0x400170}, {"iat_setattr", 0x400190}, {"iat_sleep", 0x4001C0}, {"iat_env", 0x4001C8},
        {"iat_computername", 0x4001E8}, {"iat_pid", 0x4001F0}, {"iat_argv", 0x400410},
        {"iat_rtlversion", 0x400690}, {"iat_ppid", 0x400698}},
       {"iat_duplicate", "iat_pipe", "iat_openproc", "iat_wsastartup", "iat_connect", "iat_getsockname",
        "iat_wsapoll"}},
      {{44}, {{"iat_duplicate", 0x4008A0}, {"iat_exitcode", 0x4008D0}}, {"iat_pipe", "iat_openproc"}},
      {{46}, {{"iat_pipe", 0x4008D8}}, {"iat_duplicate", "iat_openproc", "iat_terminateproc"}},
      {{47}, {{"iat_openproc", 0x4008E0}, {"iat_terminateproc", 0x4008E8}}, {"iat_duplicate", "iat_pipe"}},
      {{53},
       {{"iat_wsastartup", 0x400AA0}, {"iat_wsacleanup", 0x400AC0}, {"iat_send", 0x400AE8}},
       {"iat_connect", "iat_bind", "iat_listen", "iat_accept", "iat_recv", "iat_getsockname"}},
      {{55},
       {{"iat_wsageterror", 0x400AB8}, {"iat_recv", 0x400AF0}, {"iat_getpeername", 0x400AF8},
        {"iat_sendto", 0x400B00}},
       {"iat_recvfrom", "iat_send", "iat_connect"}},
      {{56, 49}, {{"iat_connect", 0x400AC8}, {"iat_recvfrom", 0x400B08}}, {"iat_bind", "iat_setsockopt"}},
      {{57},
       {{"iat_wsastartup", 0x400E00}, {"iat_connect", 0x400E28}, {"iat_recvfrom", 0x400E68},
        {"iat_getsockname", 0x400E70}, {"iat_setsockopt", 0x400E78}},
       {"iat_wsapoll", "iat_ioctlsocket", "iat_shutdown", "iat_getsockopt", "iat_peekpipe"}},
      {{62, 63},
       {{"iat_shutdown", 0x400E90}, {"iat_getsockopt", 0x400E98}},
       {"iat_wsapoll", "iat_ioctlsocket"}},
      {{59, 60}, {{"iat_wsapoll", 0x400E80}, {"iat_ioctlsocket", 0x400E88}}, {"iat_shutdown", "iat_getsockopt"}},
  };
  for (const auto& f : filas) {
    TraduccionV110 t = traducir_nativas(f.nativas);
    const std::string nativas = texto_nativas(f.nativas);
    // An unbound name has no value to compare equal with the address, so a missing symbol fails
    // here too.
    for (const auto& [nombre, valor] : f.ligados) EXPECT_EQ(valor_etiqueta(t.buffer, nombre), valor) << nativas << " " << nombre;
    for (const std::string& nombre : f.ausentes) EXPECT_FALSE(valor_etiqueta(t.buffer, nombre)) << nativas << " " << nombre;
    if (f.nativas.empty()) {
      // The whole first KERNEL32.dll table, slot after slot.
      const char* const k32[] = {"iat_get", "iat_write", "iat_exit", "iat_utf", "iat_open", "iat_close",
                                 "iat_read", "iat_alloc", "iat_free", "iat_cmd", "iat_wide", "iat_localfree",
                                 "iat_lasterror", "iat_filetype", "iat_filesize", "iat_finalpath", "iat_mkdir",
                                 "iat_delete", "iat_rmdir", "iat_move", "iat_estado", "iat_findfirst",
                                 "iat_findnext", "iat_findclose", "iat_setattr", "iat_seek", "iat_flush",
                                 "iat_clock", "iat_qpc", "iat_qpf", "iat_sleep", "iat_env", "iat_freeenv",
                                 "iat_cwd", "iat_chdir", "iat_computername", "iat_pid"};
      // Entry i lies at 0x4000D0 + 8 * i: iat_move is entry 19, so 0x4000D0 + 0x98 = 0x400168, as
      // in the first row. A name inserted in the middle shifts all that follow.
      for (int i = 0; i < 37; ++i) EXPECT_EQ(valor_etiqueta(t.buffer, k32[i]), 0x4000D0 + 8 * i) << k32[i];
    }
  }
}
