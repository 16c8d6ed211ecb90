// The collector as programs see it: allocation far beyond the heap with a
// small live set, live data in globals, locals, arguments, grown slot blocks
// and deep chains kept intact, cycles reclaimed, released values not kept,
// free runs merged, and a live set larger than the heap ending the program.

#include <gtest/gtest.h>

#include <string>

#include "tests/zovezodid/runtime/comprobar_valores.h"

namespace {

using zovezodid::prueba::sale;

// Every module here has the constants 0 (entero 0) and 1 (entero 1) first.
constexpr const char* kCabecera = "version 10\nentero 0\nentero 1\n";

// for (local i = 0; i < constant `limite`; ++i) cuerpo
std::string bucle(const std::string& nombre, int i, int limite, const std::string& cuerpo) {
  const std::string li = std::to_string(i);
  return "PUSH_CONST 0\nSTORE_LOCAL " + li + "\nPOP\n@" + nombre + ":\nLOAD_LOCAL " + li +
         "\nPUSH_CONST " + std::to_string(limite) + "\nLT\nJMP_FALSO @" + nombre + "_fin\n" +
         cuerpo + "\nLOAD_LOCAL " + li + "\nPUSH_CONST 1\nADD\nSTORE_LOCAL " + li +
         "\nPOP\nJMP @" + nombre + "\n@" + nombre + "_fin:\n";
}

constexpr const char* kImprimir = "\nCALL_NATIVE 0 1\nPOP\n";

// local = local + constant
std::string sumar(int local, int constante) {
  return "LOAD_LOCAL " + std::to_string(local) + "\nPUSH_CONST " + std::to_string(constante) +
         "\nADD\nSTORE_LOCAL " + std::to_string(local) + "\nPOP\n";
}

// local = constant cadena doubled n times.
std::string duplicar(int local, int constante, int veces, int contador) {
  return "PUSH_CONST " + std::to_string(constante) + "\nSTORE_LOCAL " + std::to_string(local) +
         "\nPOP\n" +
         bucle("dup" + std::to_string(local), contador, veces,
               "LOAD_LOCAL " + std::to_string(local) + "\nDUP\nADD\nSTORE_LOCAL " +
                   std::to_string(local) + "\nPOP");
}

// 2,000,000 short cadenas (about 190 MB) with 50 cadenas, a literal and a
// fixed text of the text conversion kept in a global arreglo whose slots
// have moved to a slot block.
TEST(Colector, MillonesDeCadenasConPocasVivas) {
  const std::string texto = std::string(kCabecera) + R"(
entero 2000000   # 2
cadena "k"       # 3
cadena "x"       # 4
entero 50        # 5
cadena "0123456789abcdef0123456789abcdef0123456789abcdef"   # 6
cadena "literal" # 7
global vivos
principal 3
NEW_ARRAY 0
STORE_GLOBAL 0
POP
PUSH_CONST 3
STORE_LOCAL 1
POP
)" + bucle("vivos", 0, 5, "LOAD_GLOBAL 0\nLOAD_LOCAL 1\nCALL_NATIVE 2 2\nPOP\n" + sumar(1, 4)) +
                            "LOAD_GLOBAL 0\nPUSH_CONST 7\nCALL_NATIVE 2 2\nPOP\n"
                            "LOAD_GLOBAL 0\nPUSH_VERDADERO\nCALL_NATIVE 5 1\nCALL_NATIVE 2 2\nPOP\n" +
                            bucle("basura", 0, 2, "PUSH_CONST 6\nPUSH_CONST 4\nADD\nSTORE_LOCAL 2\nPOP") +
                            "LOAD_GLOBAL 0" + kImprimir + "LOAD_LOCAL 0" + kImprimir +
                            "PUSH_NULO\nRET\n";
  std::string esperado = "[";
  for (int i = 0; i < 50; ++i) esperado += "k" + std::string(static_cast<size_t>(i), 'x') + ", ";
  esperado += "literal, verdadero]\n2000000\n";
  EXPECT_TRUE(sale(texto, esperado));
}

// Arreglos and mapas made and dropped 500,000 times (about 200 MB).
TEST(Colector, ContenedoresEnMasa) {
  const std::string texto = std::string(kCabecera) + R"(
entero 500000    # 2
cadena "k"       # 3
cadena "v"       # 4
principal 3
)" + bucle("masa", 0, 2, R"(
CALL_NATIVE 16 0
STORE_LOCAL 1
PUSH_CONST 3
LOAD_LOCAL 0
PUSH_CONST 4
PUSH_CONST 3
ADD
NEW_ARRAY 2
SET_INDEX
POP
LOAD_LOCAL 1
CALL_NATIVE 18 1
STORE_LOCAL 2
POP
)") + "LOAD_LOCAL 1\nPUSH_CONST 3\nINDEX" + kImprimir + "LOAD_LOCAL 2" + kImprimir +
                            "PUSH_NULO\nRET\n";
  EXPECT_TRUE(sale(texto, "[499999, vk]\n[k]\n"));
}

// A million pairs of arreglos that refer to each other become garbage; a
// global arreglo that contains itself stays.
TEST(Colector, CiclosSeRecogen) {
  const std::string texto = std::string(kCabecera) + R"(
entero 1000000   # 2
global propio
principal 3
PUSH_CONST 1
NEW_ARRAY 1
STORE_GLOBAL 0
PUSH_CONST 0
LOAD_GLOBAL 0
SET_INDEX
POP
)" + bucle("ciclos", 0, 2, R"(
PUSH_NULO
NEW_ARRAY 1
STORE_LOCAL 1
NEW_ARRAY 1
STORE_LOCAL 2
POP
LOAD_LOCAL 1
PUSH_CONST 0
LOAD_LOCAL 2
SET_INDEX
POP
)") + "LOAD_GLOBAL 0" + kImprimir + "LOAD_LOCAL 1\nPUSH_CONST 0\nINDEX\nPUSH_CONST 0\nINDEX\nLOAD_LOCAL 1\nEQ" +
                            kImprimir + "PUSH_NULO\nRET\n";
  EXPECT_TRUE(sale(texto, std::string(16, '[') + "[...]" + std::string(16, ']') + "\nverdadero\n"));
}

// A chain of 300,000 nested arreglos stays whole through collections (its
// marking needs no recursion); its depth is counted afterwards.
TEST(Colector, CadenaProfundaDeArreglos) {
  const std::string texto = std::string(kCabecera) + R"(
entero 300000    # 2
entero 1000000   # 3
cadena "0123456789abcdef0123456789abcdef0123456789abcdef"   # 4
cadena "x"       # 5
principal 4
PUSH_NULO
STORE_LOCAL 1
POP
)" + bucle("cadena", 0, 2, "LOAD_LOCAL 1\nNEW_ARRAY 1\nSTORE_LOCAL 1\nPOP") +
                            bucle("basura", 0, 3, "PUSH_CONST 4\nPUSH_CONST 5\nADD\nSTORE_LOCAL 2\nPOP") +
                            R"(
PUSH_CONST 0
STORE_LOCAL 0
POP
@contar:
LOAD_LOCAL 1
PUSH_NULO
NE
JMP_FALSO @fin
LOAD_LOCAL 1
PUSH_CONST 0
INDEX
STORE_LOCAL 1
POP
)" + sumar(0, 1) + "JMP @contar\n@fin:\nLOAD_LOCAL 0" + kImprimir + "PUSH_NULO\nRET\n";
  EXPECT_TRUE(sale(texto, "300000\n"));
}

// 500 nested calls each hold a cadena in a local and one in an argument
// while the innermost call allocates about 60 MB; every frame checks its
// cadenas afterwards.
TEST(Colector, LocalesYArgumentosDeCadaMarco) {
  const std::string texto = std::string(kCabecera) + R"(
entero 600000    # 2
cadena "k"       # 3
cadena "x"       # 4
entero 500       # 5
entero -1000000  # 6
cadena "0123456789abcdef0123456789abcdef0123456789abcdef"   # 7
funcion f 2 3
LOAD_LOCAL 1
PUSH_CONST 4
ADD
STORE_LOCAL 2
POP
LOAD_LOCAL 0
PUSH_CONST 0
EQ
JMP_FALSO @rec
CALL basura 0
POP
LOAD_LOCAL 2
CALL_NATIVE 1 1
RET
@rec:
LOAD_LOCAL 0
PUSH_CONST 1
SUB
LOAD_LOCAL 2
CALL f 2
LOAD_LOCAL 2
LOAD_LOCAL 1
PUSH_CONST 4
ADD
EQ
JMP_FALSO @mal
LOAD_LOCAL 2
CALL_NATIVE 1 1
ADD
RET
@mal:
POP
PUSH_CONST 6
RET
funcion basura 0 2
)" + bucle("basura", 0, 2, "PUSH_CONST 7\nPUSH_CONST 4\nADD\nSTORE_LOCAL 1\nPOP") +
                            R"(
PUSH_NULO
RET
principal 0
PUSH_CONST 5
PUSH_CONST 3
CALL f 2
CALL_NATIVE 0 1
POP
PUSH_NULO
RET
)";
  EXPECT_TRUE(sale(texto, "126252\n"));
}

// Values taken out by pop and by removing a key hold nothing alive: twelve
// 8 MiB cadenas pass through an arreglo and a mapa; then five removed
// entries of 8 MiB, still in the slots beyond the mapa's cuenta, are not kept
// while 16 MiB cadenas are built (kept, they would leave no room for one).
TEST(Colector, LoSacadoYLoQuitadoNoSeConserva) {
  std::string claves;
  for (int k = 5; k <= 9; ++k) {
    claves += "LOAD_LOCAL 3\nPUSH_CONST " + std::to_string(k) +
              "\nLOAD_LOCAL 1\nLOAD_LOCAL 1\nADD\nSET_INDEX\nPOP\n";
  }
  for (int k = 5; k <= 9; ++k) {
    claves += "LOAD_LOCAL 3\nPUSH_CONST " + std::to_string(k) + "\nCALL_NATIVE 19 2\nPOP\n";
  }
  const std::string texto = std::string(kCabecera) + R"(
entero 22        # 2
cadena "x"       # 3
entero 12        # 4
cadena "a"       # 5
cadena "b"       # 6
cadena "c"       # 7
cadena "d"       # 8
cadena "e"       # 9
principal 5      # 0 i, 1 base of 4 MiB, 2 arreglo, 3 mapa, 4 scratch
)" + duplicar(1, 3, 2, 0) + R"(
NEW_ARRAY 0
STORE_LOCAL 2
POP
CALL_NATIVE 16 0
STORE_LOCAL 3
POP
)" + bucle("sacar", 0, 4, "LOAD_LOCAL 2\nLOAD_LOCAL 1\nLOAD_LOCAL 1\nADD\nCALL_NATIVE 2 2\nCALL_NATIVE 3 1\nPOP") +
                            bucle("quitar", 0, 4,
                                  "LOAD_LOCAL 3\nPUSH_CONST 5\nLOAD_LOCAL 1\nLOAD_LOCAL 1\nADD\nSET_INDEX\nPOP\n"
                                  "LOAD_LOCAL 3\nPUSH_CONST 5\nCALL_NATIVE 19 2\nPOP") +
                            claves +
                            bucle("despues", 0, 4,
                                  "LOAD_LOCAL 1\nLOAD_LOCAL 1\nADD\nDUP\nADD\nSTORE_LOCAL 4\nPOP") +
                            "LOAD_LOCAL 4\nCALL_NATIVE 1 1" + kImprimir + "LOAD_LOCAL 2\nCALL_NATIVE 1 1" +
                            kImprimir + "LOAD_LOCAL 3\nCALL_NATIVE 1 1" + kImprimir + "PUSH_NULO\nRET\n";
  EXPECT_TRUE(sale(texto, "16777216\n0\n0\n"));
}

// 12,000 live cadenas of 4 KiB (about 50 MB) become garbage at once; a
// 16 MiB cadena built by doubling then needs that space as one run.
TEST(Colector, LasCorridasLibresSeFunden) {
  const std::string texto = std::string(kCabecera) + R"(
entero 12        # 2
cadena "x"       # 3
entero 12000     # 4
cadena ""        # 5
entero 24        # 6
principal 4      # 0 i, 1 4 KiB cadena, 2 arreglo, 3 big
)" + duplicar(1, 3, 2, 0) + "NEW_ARRAY 0\nSTORE_LOCAL 2\nPOP\n" +
                            bucle("llenar", 0, 4, "LOAD_LOCAL 2\nLOAD_LOCAL 1\nPUSH_CONST 5\nADD\nCALL_NATIVE 2 2\nPOP") +
                            "LOAD_LOCAL 2\nCALL_NATIVE 1 1" + kImprimir +
                            "PUSH_NULO\nSTORE_LOCAL 2\nPOP\n" + duplicar(3, 3, 6, 0) +
                            "LOAD_LOCAL 3\nCALL_NATIVE 1 1" + kImprimir + "PUSH_NULO\nRET\n";
  EXPECT_TRUE(sale(texto, "12000\n16777216\n"));
}

// 20,000 live cadenas of 4 KiB (about 83 MB): more than the 64 MiB heap, so
// the program ends in the allocator; with the 128 MiB arena it runs.
std::string mas_que_el_heap() {
  return std::string(kCabecera) + R"(
entero 12        # 2
cadena "x"       # 3
entero 20000     # 4
cadena ""        # 5
principal 3
)" + duplicar(1, 3, 2, 0) + "NEW_ARRAY 0\nSTORE_LOCAL 2\nPOP\n" +
         bucle("llenar", 0, 4, "LOAD_LOCAL 2\nLOAD_LOCAL 1\nPUSH_CONST 5\nADD\nCALL_NATIVE 2 2\nPOP") +
         "LOAD_LOCAL 2\nCALL_NATIVE 1 1" + kImprimir + "PUSH_NULO\nRET\n";
}

TEST(Colector, MasVivoQueElHeapEsFatal) { EXPECT_TRUE(sale(mas_que_el_heap(), "", 1)); }

TEST(Colector, ConArenaDe128Cabe) { EXPECT_TRUE(sale(mas_que_el_heap(), "20000\n", 0, true)); }

}  // namespace
