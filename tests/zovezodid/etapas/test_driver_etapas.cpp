// The stage driver over its rows: the order of its refusals, the natives each
// stage translates or refuses, the text-to-real link and the fixed symbols
// as an independent disassembler resolves them.

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/comun/proceso.h"
#include "tests/zovezodid/etapas/modulos_etapas.h"
#include "tests/zovezodid/pe/herramientas_externas.h"
#include "zovezodid/tabla_nativas.h"

namespace zovezodid::prueba {
namespace {

// The order matters: the rows of `admitidas` in the test of the natives are matched to these names
// by index.
const std::vector<std::string> kEtapas = {"etapa1",  "etapa2",  "etapa3",  "etapa4",
                                          "etapa5a", "etapa5b", "etapa5c", "etapa5d"};

// n pairs of PUSH_NULO, POP in the main function: 2n + 2 instructions.
std::string relleno(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += " PUSH_NULO\n POP\n";
  return s;
}

std::string globales(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "global g" + std::to_string(i) + "\n";
  return s;
}

// `version` is the minor level given to the module after loading, so values the loader would not
// produce, such as -1, can be tried.
struct Rechazo {
  std::string etapa;
  int version;
  std::string texto;
  std::string mensaje;  // empty: accepted
};

// Several cases break two rules at once, and the message shows which is tested first. An excessive
// program with level 2 gets the version message from stage 3; one with a real constant gets the
// limit message from stage 1.
TEST(DriverEtapas, OrdenDeLosRechazos) {
  const std::string v1 = "Windows etapa1 requiere p-code 1.0", v2 = "Windows etapa2 requiere p-code 1.0",
                    v3 = "Windows etapa3 requiere p-code 1.0 o 1.1", v4 = "Windows etapa4 requiere p-code 1.0 a 1.2",
                    v5 = "Windows etapa5 requiere p-code 1.0 a 1.2", limite = "limite de instrucciones o globales",
                    real = "constante real no soportada", locales = "limite de locales";
  const std::string nada = programa("", "");
  const std::string largo = programa("", relleno(4999));     // 10000 instructions
  const std::string excesivo = programa("", relleno(5000));  // 10002
  // NEW_ARRAY is there because stage 1 does not translate it: the message about the constant shows
  // that constants are tested before any opcode.
  const std::string con_real = programa("real 1.5\n", " NEW_ARRAY 0\n POP\n");
  const std::string locales_128 = programa("", "", 128), locales_129 = programa("", "", 129);
  // The function has 129 locals and the main function an opcode unknown to stage 1. Stage 1 names
  // the opcode, while stage 2, which has that opcode, reaches the limit on locals.
  const std::string opcode_antes = "funcion f 0 129\n PUSH_NULO\n RET\n" + programa("", " NEW_ARRAY 0\n POP\n");
  const std::vector<Rechazo> casos = {
      {"etapa1", 1, nada, v1},         {"etapa2", 1, nada, v2},          {"etapa3", 1, nada, ""},
      {"etapa1", -1, nada, v1},        {"etapa2", -1, nada, v2},         {"etapa3", -1, nada, ""},
      {"etapa4", -1, nada, ""},        {"etapa5d", -1, nada, ""},
      {"etapa3", 2, excesivo, v3},     {"etapa4", 2, nada, ""},          {"etapa4", 3, nada, v4},
      {"etapa5a", 3, excesivo, v5},    {"etapa5b", 3, nada, v5},         {"etapa5c", 3, nada, v5},
      {"etapa5d", 3, nada, v5},        {"etapa1", 0, largo, ""},         {"etapa5d", 0, largo, ""},
      {"etapa2", 0, excesivo, limite}, {"etapa5c", 0, excesivo, limite},
      {"etapa1", 0, programa(globales(128), ""), ""}, {"etapa4", 0, programa(globales(129), ""), limite},
      {"etapa1", 0, con_real, real},   {"etapa3", 0, con_real, real},    {"etapa4", 0, con_real, ""},
      {"etapa1", 0, excesivo + "real 1.5\n", limite},
      {"etapa5d", 0, locales_128, ""}, {"etapa2", 0, locales_129, locales}, {"etapa5b", 0, locales_129, locales},
      {"etapa1", 0, opcode_antes, "opcode no soportado: 35"}, {"etapa2", 0, opcode_antes, locales},
      {"etapa1", 0, programa("", " PUSH_NULO\n PUSH_NULO\n INDEX\n POP\n"), "opcode no soportado: 36"},
  };
  for (const Rechazo& c : casos) {
    SCOPED_TRACE(c.etapa + " 1." + std::to_string(c.version) + " " + c.mensaje);
    if (c.mensaje.empty()) {
      // A refusal ends the process, so returning at all already means acceptance; the size only
      // shows that the image holds more than its first 0x400 bytes.
      EXPECT_GT(imagen_etapa(c.etapa, c.texto, c.version).size(), 0x400u);
    } else {
      // The refusal calls exit, so it runs in a child process, which must end with code 1 and
      // print exactly this message.
      EXPECT_EXIT(imagen_etapa(c.etapa, c.texto, c.version), ::testing::ExitedWithCode(1), fallo_backend(c.mensaje));
    }
  }
}

// Within the instruction limit the code can outgrow the 0x40000 bytes of the
// stage images: the builder stops without the back end's prefix.
TEST(DriverEtapas, CodigoExcesivo) {
  std::string sumas;
  // 2499 groups of four and the final two make 9998 instructions, within the limit of 10000.
  // Passing 0x40000 bytes takes about 26 bytes of code for each instruction on average.
  for (int i = 0; i < 2499; ++i) sumas += " PUSH_NULO\n PUSH_NULO\n ADD\n POP\n";
  for (const char* e : {"etapa3", "etapa5d"}) {
    SCOPED_TRACE(e);
    EXPECT_EXIT(imagen_etapa(e, programa("", sumas)), ::testing::ExitedWithCode(1),
                "^Quivrena: error de ejecucion: Windows: codigo excesivo\n$");
  }
}

// A main function that calls native n once with nulo arguments.
std::string llamada_nativa(uint32_t n) {
  std::string cuerpo;
  // One nulo is pushed for each argument in the arity table, so the call has the right count and a
  // refusal can only concern the native itself.
  for (uint32_t i = 0; i < aridad_nativas[n]; ++i) cuerpo += " PUSH_NULO\n";
  return programa("", cuerpo + " CALL_NATIVE " + std::to_string(n) + " " + std::to_string(aridad_nativas[n]) +
                          "\n POP\n");
}

TEST(DriverEtapas, NativasPorEtapa) {
  // Row e belongs to `kEtapas[e]`. Each row contains the one before it, so a native once admitted
  // stays admitted in later stages.
  const std::vector<std::set<uint32_t>> admitidas = {
      {0, 1, 4},
      {0, 1, 2, 3, 4, 7, 8, 9},
      {0, 1, 2, 3, 4, 7, 8, 9, 16, 17, 18, 19},
      {0, 1, 2, 3, 4, 6, 7, 8, 9, 16, 17, 18, 19, 20},
      {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 15, 16, 17, 18, 19, 20},
      {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 15, 16, 17, 18, 19, 20},
      {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15, 16, 17, 18, 19, 20},
      {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21},
  };
  for (size_t e = 0; e < kEtapas.size(); ++e) {
    // 22 and 23 are in no row, so the loop also tries numbers that every stage must refuse.
    for (uint32_t n = 0; n <= 23; ++n) {
      SCOPED_TRACE(kEtapas[e] + " " + std::to_string(n));
      if (admitidas[e].count(n)) {
        EXPECT_GT(imagen_etapa(kEtapas[e], llamada_nativa(n)).size(), 0x400u);
      } else {
        EXPECT_EXIT(imagen_etapa(kEtapas[e], llamada_nativa(n)), ::testing::ExitedWithCode(1),
                    fallo_backend("primitiva no soportada: " + std::to_string(n)));
      }
    }
  }
}

// From stage 5a on native 20 links the text-to-real module before the limits
// are tested; stage 4 links nothing.
TEST(DriverEtapas, EnlaceDeTextoAReal) {
  // A module of exactly `propias` instructions that calls native 20.
  const auto con_texto_a_real = [](uint32_t propias) {
    // Five instructions are fixed: the three of the call and the final PUSH_NULO and RET. The rest
    // is filled with pairs, and with one group of three when `propias` is even. For 9 there are
    // two pairs, 4 + 5; for 10 one pair and the group, 2 + 3 + 5. The smallest sizes that work are
    // 5 for odd values and 8 for even ones.
    const bool impar = propias % 2 == 0;
    const int pares = static_cast<int>(propias - 5 - (impar ? 3 : 0)) / 2;
    return modulo_etapa(programa("cadena \"1.5\"\n", relleno(pares) + (impar ? " PUSH_NULO\n NOT\n POP\n" : "") +
                                                         " PUSH_CONST 0\n CALL_NATIVE 20 1\n POP\n"));
  };
  ModuloPcode pequeno = con_texto_a_real(9);
  // Generation links into the module it is given, so the sizes are noted before the call.
  const size_t constantes = pequeno.constantes.size(), funciones = pequeno.funciones.size();
  generar_windows_etapa5a(pequeno);
  EXPECT_EQ(pequeno.funciones.size(), funciones + 7);
  EXPECT_GT(pequeno.constantes.size(), constantes);
  // The size of the linked part is measured, not written down, so the limits below follow the
  // text-to-real module if it changes.
  const uint32_t enlazadas = pequeno.num_instrucciones - 9;
  // The most a module of its own may have: accepted, one more refused.
  ModuloPcode m = con_texto_a_real(10000 - enlazadas);
  ASSERT_EQ(m.num_instrucciones, 10000 - enlazadas);
  generar_windows_etapa5b(m);
  EXPECT_EQ(m.num_instrucciones, 10000u);
  // With the linked part this comes to 10001, while its own instructions alone are within the
  // limit. The refusal therefore shows that the linked ones are counted.
  ModuloPcode n = con_texto_a_real(10001 - enlazadas);
  for (const char* e : {"etapa5a", "etapa5b", "etapa5c", "etapa5d"}) {
    SCOPED_TRACE(e);
    ModuloPcode copia = n;
    EXPECT_EXIT(generar_etapa(fila_etapa(e), copia), ::testing::ExitedWithCode(1),
                fallo_backend("limite de instrucciones o globales"));
  }
  const uint32_t propias = n.num_instrucciones;
  ModuloPcode cuatro = n;
  // The same module passes in stage 4, and its unchanged count shows that nothing was added.
  generar_windows_etapa4(cuatro);
  EXPECT_EQ(cuatro.num_instrucciones, propias);
  ModuloPcode sin = modulo_etapa(programa("", relleno(3)));
  generar_windows_etapa5d(sin);
  // Three pairs and the final two make 8: without a call to native 20, stage 5d links nothing
  // either.
  EXPECT_EQ(sin.num_instrucciones, 8u);
}

// The rip-relative targets that objdump resolves: every indirect call lands
// on an import slot of the stage's builder, every target outside .text is one
// of the stage's slots or arena places, and each of them is reached.
TEST(DriverEtapas, SimbolosFijosSegunObjdump) {
  constexpr uint64_t kBase = 0x140000000;
  const std::set<uint64_t> arena2 = {kBase + 0x42000, kBase + 0x1042000};  // arena_inicio, arena_fin
  const std::set<uint64_t> arena3 = {kBase + 0x42040, kBase + 0x1042000};  // gc_meta = arena_inicio, arena_fin
  const struct {
    std::string etapa;
    uint64_t primer_slot;      // RVA of iat_get
    int slots;                 // KERNEL32.dll slots
    uint64_t argv;             // RVA of iat_argv, 0: none
    std::set<uint64_t> arena;  // path_scratch is arena_fin
    std::string primera;       // the first instruction (after the MXCSR set-up)
    uint64_t destino_primera;  // its rip-relative target
  } casos[] = {
      {"etapa1", 0x41060, 3, 0, {}, "lea    -0x80000(%rsp),%r14", 0},
      {"etapa2", 0x41060, 3, 0, arena2, "lea", kBase + 0x42000},
      {"etapa3", 0x41060, 3, 0, arena3, "lea", kBase + 0x42040},
      {"etapa4", 0x41060, 3, 0, arena3, "lea", kBase + 0x42040},
      {"etapa5a", 0x41060, 3, 0, arena3, "lea", kBase + 0x42040},
      {"etapa5b", 0x41090, 9, 0, arena3, "lea", kBase + 0x42040},
      {"etapa5c", 0x410B0, 12, 0x41130, arena3, "lea", kBase + 0x42040},
      {"etapa5d", 0x410D0, 16, 0x41170, arena3, "lea", kBase + 0x42040},
  };
  const std::regex llamada(R"(call\s+\*0x[0-9a-f]+\(%rip\)\s+# (0x[0-9a-f]+))");
  const std::regex destino(R"(# (0x[0-9a-f]+))");
  for (const auto& c : casos) {
    SCOPED_TRACE(c.etapa);
    std::set<uint64_t> slots_esperados;
    // The slots are 8 bytes apart. For stage 5b the nine go from 0x41090 to 0x410D0.
    for (int i = 0; i < c.slots; ++i) slots_esperados.insert(kBase + c.primer_slot + 8 * i);
    if (c.argv != 0) slots_esperados.insert(kBase + c.argv);
    std::set<uint64_t> fuera_esperados = slots_esperados;
    fuera_esperados.insert(c.arena.begin(), c.arena.end());
    DirectorioTemporal dir;
    // The program only prints a cadena, so most slots and arena places are reached from the
    // runtime that goes into the image with it, whether or not the program uses it.
    const std::string exe =
        dir.escribir("p.exe", imagen_etapa(c.etapa, programa("cadena \"x\"\n", " PUSH_CONST 0\n CALL_NATIVE 0 1\n POP\n")));
    std::istringstream in(prueba_pe::salida_de("objdump -d --no-show-raw-insn '" + exe + "'"));
    std::string linea;
    std::set<uint64_t> llamadas, fuera;
    std::string primera;
    bool en_codigo = false;
    while (std::getline(in, linea)) {
      // Only instruction lines have a colon followed by a tab; this drops the headings and label
      // lines of objdump.
      if (linea.find(":\t") == std::string::npos) continue;
      const std::string instr = linea.substr(linea.find(":\t") + 2);
      std::smatch m;
      // Targets below 0x41000 from the base are references within the code and are left out. Those
      // above are collected from any instruction, calls included.
      if (std::regex_search(instr, m, destino) && std::stoull(m[1], nullptr, 16) >= kBase + 0x41000)
        fuera.insert(std::stoull(m[1], nullptr, 16));
      if (std::regex_search(instr, m, llamada)) llamadas.insert(std::stoull(m[1], nullptr, 16));
      // The MXCSR set-up may come before the start-up proper and must not be taken as its first
      // instruction. Its final `add` is a common instruction, so it is passed over only until the
      // first one is found. The targets were collected before this point, so skipping a line loses
      // none.
      if (instr.find("ldmxcsr") != std::string::npos || instr.find("push   $0x1f80") != std::string::npos ||
          (instr.find("add    $0x8,%rsp") != std::string::npos && primera.empty())) {
        continue;
      }
      if (!en_codigo) {
        en_codigo = true;
        primera = instr;
        if (c.destino_primera != 0) {
          ASSERT_TRUE(std::regex_search(instr, m, destino)) << instr;
          EXPECT_EQ(std::stoull(m[1], nullptr, 16), c.destino_primera) << instr;
        }
      }
    }
    // Only the start of the text is compared, because the target of a `lea` has already been
    // checked as a number.
    EXPECT_EQ(primera.substr(0, c.primera.size()), c.primera);
    // The sets must be equal, so a slot that no call reaches fails just like a call to an
    // unexpected address.
    EXPECT_EQ(llamadas, slots_esperados);
    EXPECT_EQ(fuera, fuera_esperados);
  }
}

}  // namespace
}  // namespace zovezodid::prueba
