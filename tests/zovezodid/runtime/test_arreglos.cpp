// Arreglos: NEW_ARRAY, INDEX, SET_INDEX, append, pop, growth and its limit,
// and their fatal cases.

#include <gtest/gtest.h>

#include <string>

#include "tests/zovezodid/runtime/comprobar_valores.h"

namespace {

using zovezodid::prueba::CasoFatal;
using zovezodid::prueba::sale;

// The programs refer to these by position, so a new constant belongs at the end; inserting one
// would change what every later PUSH_CONST means.
constexpr const char* kConstantes = R"(
entero 0        # 0
entero 1        # 1
entero 2        # 2
entero 3        # 3
entero 4        # 4
entero 5        # 5
entero -1       # 6
real 1.0        # 7
cadena "a"      # 8
entero 1000     # 9
)";

// Wraps the code as the main function, with the constants in front and a return of nulo behind it.
std::string programa(const std::string& codigo, int locales = 0) {
  return std::string("version 10\n") + kConstantes + "principal " + std::to_string(locales) +
         "\n" + codigo + "\nPUSH_NULO\nRET\n";
}

// Prints the top value and drops the result of the print. It begins and ends with a line break, so
// it can follow code that has none.
constexpr const char* kImprimir = "\nCALL_NATIVE 0 1\nPOP\n";

// The first value pushed becomes element 0. DUP keeps a second reference to the six-element
// arreglo, so its length can be printed after its contents.
TEST(NuevoArreglo, ElementosEnElOrdenEmpujado) {
  EXPECT_TRUE(sale(programa(std::string("PUSH_CONST 1\nPUSH_CONST 2\nPUSH_CONST 3\nNEW_ARRAY 3") +
                            kImprimir + "NEW_ARRAY 0" + kImprimir +
                            "NEW_ARRAY 0\nCALL_NATIVE 1 1" + kImprimir +
                            "PUSH_CONST 0\nPUSH_CONST 8\nPUSH_NULO\nPUSH_VERDADERO\nPUSH_CONST 6\n"
                            "PUSH_FALSO\nNEW_ARRAY 6\nDUP" + kImprimir + "CALL_NATIVE 1 1" +
                            kImprimir + "NEW_ARRAY 0\nCALL_NATIVE 4 1" + kImprimir),
                   "[1, 2, 3]\n[]\n0\n[0, a, nulo, verdadero, -1, falso]\n6\narreglo\n"));
}

// SET_INDEX leaves the stored value on the stack, which is why 5 is printed before any reading
// back. The arreglo is then stored in its own slot 0 and compared with itself; after that, only
// slot 1 and the length are printed, not the arreglo as a whole.
TEST(IndexarYGuardar, LeerCadaElementoYReemplazarUno) {
  EXPECT_TRUE(sale(programa(std::string(R"(
PUSH_CONST 8
PUSH_CONST 1
PUSH_NULO
NEW_ARRAY 3
STORE_LOCAL 0
POP
LOAD_LOCAL 0
PUSH_CONST 0
INDEX
)") + kImprimir + R"(
LOAD_LOCAL 0
PUSH_CONST 1
INDEX
)" + kImprimir + R"(
LOAD_LOCAL 0
PUSH_CONST 2
INDEX
)" + kImprimir + R"(
LOAD_LOCAL 0
PUSH_CONST 2
PUSH_CONST 5
SET_INDEX
)" + kImprimir + R"(
LOAD_LOCAL 0
PUSH_CONST 0
LOAD_LOCAL 0
SET_INDEX
POP
LOAD_LOCAL 0
PUSH_CONST 0
INDEX
LOAD_LOCAL 0
EQ
)" + kImprimir + R"(
LOAD_LOCAL 0
PUSH_CONST 1
INDEX
)" + kImprimir + R"(
LOAD_LOCAL 0
CALL_NATIVE 1 1
)" + kImprimir,
                            1),
                   "a\n1\nnulo\n5\nverdadero\n1\n3\n"));
}

// The fifth element moves the slots; the arreglo keeps its identity.
TEST(Anadir, CrecimientoConservaLaIdentidad) {
  // STORE_LOCAL keeps its value on the stack, hence the POP after it. Append returns the arreglo
  // itself, so the comparison with local 0 gives verdadero after the growth. The last write checks
  // that the moved slots are the ones that local 0 sees.
  EXPECT_TRUE(sale(programa(std::string(R"(
PUSH_CONST 1
PUSH_CONST 2
PUSH_CONST 3
PUSH_CONST 4
NEW_ARRAY 4
STORE_LOCAL 0
POP
LOAD_LOCAL 0
PUSH_CONST 5
CALL_NATIVE 2 2
LOAD_LOCAL 0
EQ
)") + kImprimir + R"(
LOAD_LOCAL 0
)" + kImprimir + R"(
LOAD_LOCAL 0
CALL_NATIVE 1 1
)" + kImprimir + R"(
LOAD_LOCAL 0
PUSH_CONST 4
INDEX
)" + kImprimir + R"(
LOAD_LOCAL 0
PUSH_CONST 0
PUSH_CONST 8
SET_INDEX
POP
LOAD_LOCAL 0
)" + kImprimir,
                            1),
                   "verdadero\n[1, 2, 3, 4, 5]\n5\n5\n[a, 2, 3, 4, 5]\n"));
}

// Popping shortens the arreglo in place, as printing local 0 in between shows, and an emptied
// arreglo can be appended to again.
TEST(Sacar, DevuelveElUltimoHastaVaciar) {
  EXPECT_TRUE(sale(programa(std::string(R"(
PUSH_CONST 1
PUSH_CONST 8
NEW_ARRAY 2
STORE_LOCAL 0
POP
LOAD_LOCAL 0
CALL_NATIVE 3 1
)") + kImprimir + R"(
LOAD_LOCAL 0
)" + kImprimir + R"(
LOAD_LOCAL 0
CALL_NATIVE 3 1
)" + kImprimir + R"(
LOAD_LOCAL 0
)" + kImprimir + R"(
LOAD_LOCAL 0
PUSH_CONST 3
CALL_NATIVE 2 2
)" + kImprimir,
                            1),
                   "a\n[1]\n1\n[]\n[3]\n"));
}

// Appends n values (0 to n-1) to the arreglo that `crear` leaves, prints the
// length and the sum of the elements read back, then `despues`.
std::string anadir_n(const std::string& crear, int64_t n, const std::string& despues) {
  // Constant 2 is n, so `crear` can name constants 0 to 2 only. Local 0 holds the arreglo, local 1
  // the counter and local 2 the sum. The second loop runs up to the arreglo's length, not n, so
  // elements left by `crear` are counted too. Both lines are printed before `despues`, so they
  // appear even when it ends fatally.
  return "version 10\nentero 0\nentero 1\nentero " + std::to_string(n) + "\nprincipal 3\n" + crear +
         R"(
STORE_LOCAL 0
POP
PUSH_CONST 0
STORE_LOCAL 1
POP
@bucle:
LOAD_LOCAL 1
PUSH_CONST 2
LT
JMP_FALSO @sumar
LOAD_LOCAL 0
LOAD_LOCAL 1
CALL_NATIVE 2 2
POP
LOAD_LOCAL 1
PUSH_CONST 1
ADD
STORE_LOCAL 1
POP
JMP @bucle
@sumar:
PUSH_CONST 0
STORE_LOCAL 1
STORE_LOCAL 2
POP
@suma:
LOAD_LOCAL 1
LOAD_LOCAL 0
CALL_NATIVE 1 1
LT
JMP_FALSO @fin
LOAD_LOCAL 2
LOAD_LOCAL 0
LOAD_LOCAL 1
INDEX
ADD
STORE_LOCAL 2
POP
LOAD_LOCAL 1
PUSH_CONST 1
ADD
STORE_LOCAL 1
POP
JMP @suma
@fin:
LOAD_LOCAL 0
CALL_NATIVE 1 1
CALL_NATIVE 0 1
POP
LOAD_LOCAL 2
CALL_NATIVE 0 1
POP
)" + despues + "\nPUSH_NULO\nRET\n";
}

TEST(Anadir, MilElementos) {
  // The sum of 0 to 999 is 999 * 1000 / 2 = 499500; a value lost or copied twice while the slots
  // grow would change it.
  EXPECT_TRUE(sale(anadir_n("NEW_ARRAY 0", 1000, ""), "1000\n499500\n"));
}

// From NEW_ARRAY 0 the slots double up to 0x100000: exactly 1,048,576
// elements, and one more is fatal.
TEST(Anadir, LimiteDesdeCuatroHuecos) {
  // Four slots doubled 18 times make 1048576. The values 0 to 1048575 add up to 1048576 * 1048575
  // / 2 = 549755289600.
  EXPECT_TRUE(sale(anadir_n("NEW_ARRAY 0", 1048576, "LOAD_LOCAL 0\nPUSH_NULO\nCALL_NATIVE 2 2\nPOP"),
                   "1048576\n549755289600\n", 1));
}

// From NEW_ARRAY 5 the growth 5, 10, ... stops at 655,360 slots.
TEST(Anadir, LimiteDesdeCincoHuecos) {
  // Five slots doubled 17 times make 655360, and one more doubling would give 1310720, above the
  // limit of 1048576. The five zeros already present leave 655355 values to append, 0 to 655354,
  // whose sum is 655355 * 655354 / 2 = 214744760335.
  EXPECT_TRUE(sale(anadir_n("PUSH_CONST 0\nPUSH_CONST 0\nPUSH_CONST 0\nPUSH_CONST 0\nPUSH_CONST 0\n"
                            "NEW_ARRAY 5",
                            655360 - 5, "LOAD_LOCAL 0\nPUSH_NULO\nCALL_NATIVE 2 2\nPOP"),
                   "655360\n214744760335\n", 1));
}

// Constant 6 is -1, 7 is the real 1.0 and 8 is a cadena. Indexes are checked against the number of
// elements, not the slots: a new empty arreglo has room, yet index 0 is fatal. A real or booleano
// index is refused even where its value would suggest a valid position. In SacarDeVaciadoYa, DUP
// keeps a second reference, so the second pop meets an arreglo that the first one emptied.
ZV_CASOS_FATALES(
    ArreglosFatales,
    CasoFatal{"IndiceNegativo", kConstantes, "PUSH_CONST 1\nNEW_ARRAY 1\nPUSH_CONST 6\nINDEX"},
    CasoFatal{"IndiceIgualALaCuenta", kConstantes, "PUSH_CONST 1\nNEW_ARRAY 1\nPUSH_CONST 1\nINDEX"},
    CasoFatal{"IndiceDentroDeLaCapacidad", kConstantes, "NEW_ARRAY 0\nPUSH_CONST 0\nINDEX"},
    CasoFatal{"IndiceReal", kConstantes, "PUSH_CONST 1\nNEW_ARRAY 1\nPUSH_CONST 7\nINDEX"},
    CasoFatal{"IndiceBooleano", kConstantes, "PUSH_CONST 1\nNEW_ARRAY 1\nPUSH_FALSO\nINDEX"},
    CasoFatal{"IndiceNulo", kConstantes, "PUSH_CONST 1\nNEW_ARRAY 1\nPUSH_NULO\nINDEX"},
    CasoFatal{"GuardarEnLaCuenta", kConstantes,
              "PUSH_CONST 1\nNEW_ARRAY 1\nPUSH_CONST 1\nPUSH_CONST 2\nSET_INDEX"},
    CasoFatal{"GuardarEnIndiceNegativo", kConstantes,
              "PUSH_CONST 1\nNEW_ARRAY 1\nPUSH_CONST 6\nPUSH_CONST 2\nSET_INDEX"},
    CasoFatal{"GuardarConIndiceCadena", kConstantes,
              "PUSH_CONST 1\nNEW_ARRAY 1\nPUSH_CONST 8\nPUSH_CONST 2\nSET_INDEX"},
    CasoFatal{"GuardarEnUnEntero", kConstantes,
              "PUSH_CONST 1\nPUSH_CONST 0\nPUSH_CONST 2\nSET_INDEX"},
    CasoFatal{"GuardarEnNulo", kConstantes, "PUSH_NULO\nPUSH_CONST 0\nPUSH_CONST 2\nSET_INDEX"},
    CasoFatal{"AnadirAUnaCadena", kConstantes, "PUSH_CONST 8\nPUSH_CONST 1\nCALL_NATIVE 2 2"},
    CasoFatal{"AnadirAUnMapa", kConstantes, "CALL_NATIVE 16 0\nPUSH_CONST 1\nCALL_NATIVE 2 2"},
    CasoFatal{"AnadirANulo", kConstantes, "PUSH_NULO\nPUSH_CONST 1\nCALL_NATIVE 2 2"},
    CasoFatal{"SacarDeVacio", kConstantes, "NEW_ARRAY 0\nCALL_NATIVE 3 1"},
    CasoFatal{"SacarDeVaciadoYa", kConstantes,
              "PUSH_CONST 1\nNEW_ARRAY 1\nDUP\nCALL_NATIVE 3 1\nPOP\nCALL_NATIVE 3 1"},
    CasoFatal{"SacarDeUnMapa", kConstantes, "CALL_NATIVE 16 0\nCALL_NATIVE 3 1"},
    CasoFatal{"SacarDeUnaCadena", kConstantes, "PUSH_CONST 8\nCALL_NATIVE 3 1"});

}  // namespace
