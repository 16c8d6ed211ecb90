// Printing of every kind of value (native 0), nested arreglos, the depth
// limit and a value of an unknown tag.

#include <gtest/gtest.h>

#include <string>

#include "tests/wine/ejecutar_wine.h"
#include "tests/zovezodid/runtime/comprobar_valores.h"
#include "tests/zovezodid/runtime/programa_a_mano.h"
#include "zovezodid/x64/buffer.h"
#include "zovezodid/x64/codificadores.h"
#include "zovezodid/x64/convenciones.h"
#include "zovezodid/x64/valores.h"

namespace {

using zovezodid::prueba::sale;

// Programs name these constants by position: PUSH_CONST 9 pushes the real 2.5. A line inserted in
// the middle shifts the later numbers, and the cases below would then print other values.
constexpr const char* kConstantes = R"(
entero 1                      # 0
cadena "a"                    # 1
entero 0                      # 2
entero -1                     # 3
entero -9223372036854775808   # 4
entero 9223372036854775807    # 5
cadena "x, [y]"               # 6
cadena ""                     # 7
entero 7                      # 8
real 2.5                      # 9
real -0.0                     # 10
real 0.1                      # 11
real 1e17                     # 12
)";

// The code passed in must leave one value on the stack. Native 0 takes it and prints it, POP drops
// what the call returns, and the program ends by returning nulo. Code that uses locals must pass
// their count, which goes on the principal line.
std::string programa(const std::string& codigo, int locales = 0) {
  return std::string("version 10\n") + kConstantes + "principal " + std::to_string(locales) +
         "\n" + codigo + "\nCALL_NATIVE 0 1\nPOP\nPUSH_NULO\nRET\n";
}

struct Caso {
  const char* nombre;
  const char* codigo;  // leaves the value to print
  const char* texto;   // the line printed, without its newline
};

// GoogleTest finds this overload by the argument's namespace and shows a failing case by its name.
void PrintTo(const Caso& c, std::ostream* os) { *os << c.nombre; }

class Imprimir : public ::testing::TestWithParam<Caso> {};

// The newline is added here, so CadenaVacia expects a line holding nothing but the newline.
TEST_P(Imprimir, UnaLinea) {
  EXPECT_TRUE(sale(programa(GetParam().codigo), std::string(GetParam().texto) + "\n"));
}

// NEW_ARRAY n gathers the top n values, the deepest one first. In Anidado the inner NEW_ARRAY 2
// takes verdadero and nulo, which leaves 1, a and that arreglo for NEW_ARRAY 3. Cadenas inside an
// arreglo are written without quotes, so an empty one leaves nothing between its separators. Reals
// show up to 17 significant digits, hence 0.10000000000000001, and negative zero keeps its sign.
// The names given by the lambda must be unique within the suite.
INSTANTIATE_TEST_SUITE_P(
    Valores, Imprimir,
    ::testing::Values(
        Caso{"Nulo", "PUSH_NULO", "nulo"}, Caso{"Falso", "PUSH_FALSO", "falso"},
        Caso{"Verdadero", "PUSH_VERDADERO", "verdadero"}, Caso{"Cero", "PUSH_CONST 2", "0"},
        Caso{"MenosUno", "PUSH_CONST 3", "-1"},
        Caso{"MasNegativo", "PUSH_CONST 4", "-9223372036854775808"},
        Caso{"MasPositivo", "PUSH_CONST 5", "9223372036854775807"},
        Caso{"CadenaTalCual", "PUSH_CONST 6", "x, [y]"}, Caso{"CadenaVacia", "PUSH_CONST 7", ""},
        Caso{"Mapa", "CALL_NATIVE 16 0", "<mapa>"}, Caso{"ArregloVacio", "NEW_ARRAY 0", "[]"},
        Caso{"Anidado",
             "PUSH_CONST 0\nPUSH_CONST 1\nPUSH_VERDADERO\nPUSH_NULO\nNEW_ARRAY 2\nNEW_ARRAY 3",
             "[1, a, [verdadero, nulo]]"},
        Caso{"MapaDentro", "CALL_NATIVE 16 0\nNEW_ARRAY 0\nCALL_NATIVE 16 0\nNEW_ARRAY 3",
             "[<mapa>, [], <mapa>]"},
        Caso{"Enteros", "PUSH_CONST 2\nPUSH_CONST 3\nPUSH_CONST 4\nPUSH_CONST 5\nNEW_ARRAY 4",
             "[0, -1, -9223372036854775808, 9223372036854775807]"},
        Caso{"CadenasDentro", "PUSH_CONST 6\nPUSH_CONST 7\nPUSH_CONST 6\nNEW_ARRAY 3",
             "[x, [y], , x, [y]]"},
        Caso{"Vacios", "NEW_ARRAY 0\nNEW_ARRAY 0\nNEW_ARRAY 1\nNEW_ARRAY 2", "[[], [[]]]"},
        Caso{"Booleanos", "PUSH_FALSO\nPUSH_VERDADERO\nPUSH_NULO\nNEW_ARRAY 3",
             "[falso, verdadero, nulo]"},
        Caso{"Real", "PUSH_CONST 9", "2.5"},
        Caso{"ArregloConReal",
             "PUSH_CONST 0\nPUSH_CONST 1\nPUSH_VERDADERO\nPUSH_NULO\nNEW_ARRAY 2\nPUSH_CONST 9\n"
             "NEW_ARRAY 4",
             "[1, a, [verdadero, nulo], 2.5]"},
        Caso{"RealesDentro", "PUSH_CONST 10\nPUSH_CONST 11\nPUSH_CONST 12\nPUSH_CONST 10\nNEW_ARRAY 1\nNEW_ARRAY 4",
             "[-0, 0.10000000000000001, 1e+17, [-0]]"}),
    [](const auto& info) { return std::string(info.param.nombre); });

// n arreglos nested around the entero 7.
std::string anidar(int n) {
  // Each NEW_ARRAY 1 wraps the value before it, so n = 2 gives [[7]].
  std::string c = "PUSH_CONST 8";
  for (int i = 0; i < n; ++i) c += "\nNEW_ARRAY 1";
  return c;
}

// The std::string fill constructor repeats a single character; the cyclic case needs a longer
// piece repeated.
std::string repetir(const std::string& s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

TEST(Profundidad, DieciseisNivelesSeImprimenEnteros) {
  EXPECT_TRUE(sale(programa(anidar(16)), std::string(16, '[') + "7" + std::string(16, ']') + "\n"));
}

// The seventeenth arreglo is written as [...] in place of its contents, so 40 levels give the same
// text as 17.
TEST(Profundidad, ElDecimoseptimoNivelSeAbrevia) {
  EXPECT_TRUE(
      sale(programa(anidar(17)), std::string(16, '[') + "[...]" + std::string(16, ']') + "\n"));
  EXPECT_TRUE(sale(programa(anidar(40)), std::string(16, '[') + "[...]" + std::string(16, ']') + "\n"));
}

// STORE_LOCAL leaves its value on the stack, and that copy is the target of SET_INDEX: slot 0 of
// [1, 0] becomes the arreglo itself. Each of the 16 printed levels opens with itself and closes
// with its own ", 0]".
TEST(Profundidad, UnArregloQueSeContieneASiMismo) {
  EXPECT_TRUE(sale(programa(R"(
PUSH_CONST 0
PUSH_CONST 2
NEW_ARRAY 2
STORE_LOCAL 0
PUSH_CONST 2
LOAD_LOCAL 0
SET_INDEX
POP
LOAD_LOCAL 0
)",
                            1),
                   std::string(16, '[') + "[...]" + repetir(", 0]", 16) + "\n"));
}

// The first arreglo, A, stays on the stack after STORE_LOCAL, so NEW_ARRAY 1 makes B = [A]. Native
// 2 then appends B to A. Printing B alternates between the two, one element per level, until the
// limit cuts it.
TEST(Profundidad, DosArreglosQueSeContienenMutuamente) {
  EXPECT_TRUE(sale(programa(R"(
NEW_ARRAY 0
STORE_LOCAL 0
NEW_ARRAY 1
STORE_LOCAL 1
POP
LOAD_LOCAL 0
LOAD_LOCAL 1
CALL_NATIVE 2 2
POP
LOAD_LOCAL 1
)",
                            2),
                   std::string(16, '[') + "[...]" + std::string(16, ']') + "\n"));
}

// A slot whose tag is none of 0 to 6: what came before it is written, then
// the program ends with status 1.
TEST(EtiquetaDesconocida, FatalTrasLoYaEscrito) {
  const std::string imagen = zovezodid::prueba::imagen_a_mano([](zovezodid::BufferCodigo& b) {
    zovezodid::x64_push_constante(b, 2, 1);
    zovezodid::x64_push_constante(b, 7, 0);
    zovezodid::x64_push_constante(b, 2, 3);
    // The explicit length 5 is needed because the immediate holds zero bytes, where a plain C
    // string would end. The count in ecx must match the three values pushed above.
    zovezodid::x64_emitir(b, std::string("\xB9\x03\x00\x00\x00", 5));  // mov ecx,3
    zovezodid::x64_llamar_runtime(b, "xh_array", 3);
    zovezodid::x64_pop_valor(b);
    zovezodid::x64_call(b, "xh_print");
  });
  const wine::ResultadoWine r = wine::ejecutar_imagen_en_wine(imagen);
  EXPECT_EQ(r.estado, 1) << ::testing::PrintToString(r);
  // The separator is out before the second slot's tag is found unknown, and the 3 after it is
  // never reached.
  EXPECT_EQ(r.salida, "[1, ");
  EXPECT_EQ(r.errores, "");
}

}  // namespace
