// Cadenas: concatenation, indexing, slicing, byte and code, and their fatal
// cases.

#include <gtest/gtest.h>

#include "tests/zovezodid/runtime/comprobar_valores.h"

namespace {

using zovezodid::prueba::CasoFatal;
using zovezodid::prueba::sale;

// Constants are numbered from 0 by their order here, whatever their kind, and the code below
// refers to them by that number: PUSH_CONST 4 pushes the entero 0, while PUSH_CONST 0 pushes
// "hola". A new constant belongs at the end, since one placed earlier would shift the operands of
// the tests and of the fatal cases.
constexpr const char* kConstantes = R"(
cadena "hola"   # 0
cadena ""       # 1
cadena "ab"     # 2
cadena "c"      # 3
entero 0        # 4
entero 1        # 5
entero 2        # 6
entero 3        # 7
entero 4        # 8
entero 5        # 9
entero -1       # 10
entero 255      # 11
entero 256      # 12
entero 65       # 13
real 1.0        # 14
cadena "A"      # 15
)";

// Completes a fragment into a module whose principal has no locals, so `codigo` has to keep its
// values on the stack. The closing PUSH_NULO supplies the value that RET takes.
std::string programa(const std::string& codigo) {
  return std::string("version 10\n") + kConstantes + "principal 0\n" + codigo + "\nPUSH_NULO\nRET\n";
}

// Each line of `pasos` leaves one value; it is printed, then its type name.
std::string imprimir_con_tipo(std::initializer_list<const char*> pasos) {
  std::string c;
  for (const char* p : pasos) {
    // DUP keeps a second copy because printing uses up the first. Native 0 prints and leaves a
    // result that POP drops; native 4 then turns the copy into its type name. Each step thus adds
    // two lines to the output, such as "abc" and "cadena", and leaves the stack as it found it.
    c += std::string(p) + "\nDUP\nCALL_NATIVE 0 1\nPOP\nCALL_NATIVE 4 1\nCALL_NATIVE 0 1\nPOP\n";
  }
  return c;
}

// An empty operand on either side or on both must still give a cadena, so "" + "" prints an empty
// line before its type. The last step chains three ADDs, using results as left operands: "hola" +
// "ab" + "c" + "hola".
TEST(Concatenar, BytesDeAmbasEnOrden) {
  EXPECT_TRUE(sale(programa(imprimir_con_tipo({
                       "PUSH_CONST 2\nPUSH_CONST 3\nADD",
                       "PUSH_CONST 1\nPUSH_CONST 1\nADD",
                       "PUSH_CONST 0\nPUSH_CONST 1\nADD",
                       "PUSH_CONST 1\nPUSH_CONST 0\nADD",
                       "PUSH_CONST 0\nPUSH_CONST 2\nADD\nPUSH_CONST 3\nADD\nPUSH_CONST 0\nADD",
                   })),
                   "abc\ncadena\n\ncadena\nhola\ncadena\nhola\ncadena\nholaabchola\ncadena\n"));
}

// Native 1 gives the length, here of cadenas made at run time: 4 + 2 = 6, and 0 for two empty
// ones.
TEST(Concatenar, LongitudDelResultado) {
  EXPECT_TRUE(sale(programa(R"(
PUSH_CONST 0
PUSH_CONST 2
ADD
CALL_NATIVE 1 1
CALL_NATIVE 0 1
POP
PUSH_CONST 1
PUSH_CONST 1
ADD
CALL_NATIVE 1 1
CALL_NATIVE 0 1
POP
)"),
                   "6\n0\n"));
}

// Covers the first and last valid index of "hola" (0 and 3), then index 2 of "abc" built by ADD,
// so that indexing is not tested on constants alone.
TEST(Indexar, DevuelveUnaCadenaDeUnByte) {
  EXPECT_TRUE(sale(programa(imprimir_con_tipo({
                       "PUSH_CONST 0\nPUSH_CONST 4\nINDEX",
                       "PUSH_CONST 0\nPUSH_CONST 7\nINDEX",
                       "PUSH_CONST 2\nPUSH_CONST 3\nADD\nPUSH_CONST 6\nINDEX",
                   })),
                   "h\ncadena\na\ncadena\nc\ncadena\n"));
}

// The one-byte results of INDEX serve as ADD operands: indexes 1 and 2 of "hola" give "o" and "l".
TEST(Indexar, LosBytesSeConcatenan) {
  EXPECT_TRUE(sale(programa(R"(
PUSH_CONST 0
PUSH_CONST 5
INDEX
PUSH_CONST 0
PUSH_CONST 6
INDEX
ADD
CALL_NATIVE 0 1
POP
)"),
                   "ol\n"));
}

// Native 9 takes cadena, start and end. The range 1 to 3 of "hola" gives "ol", and equal bounds
// give an empty cadena. A start equal to the length is accepted here (4 to 4), although INDEX at 4
// is fatal.
TEST(Trozo, BytesDelInicioAlFinSinIncluirlo) {
  EXPECT_TRUE(sale(programa(imprimir_con_tipo({
                       "PUSH_CONST 0\nPUSH_CONST 5\nPUSH_CONST 7\nCALL_NATIVE 9 3",
                       "PUSH_CONST 0\nPUSH_CONST 6\nPUSH_CONST 6\nCALL_NATIVE 9 3",
                       "PUSH_CONST 0\nPUSH_CONST 4\nPUSH_CONST 8\nCALL_NATIVE 9 3",
                       "PUSH_CONST 0\nPUSH_CONST 8\nPUSH_CONST 8\nCALL_NATIVE 9 3",
                       "PUSH_CONST 1\nPUSH_CONST 4\nPUSH_CONST 4\nCALL_NATIVE 9 3",
                   })),
                   "ol\ncadena\n\ncadena\nhola\ncadena\n\ncadena\n\ncadena\n"));
}

// Native 7 makes a one-byte cadena from an entero and native 8 goes back. Both ends of the range
// are tried: 255 must have length 1 and return as 255, not as a negative number, and 0 must
// survive as a real byte. The final EQ compares a made "A" with the constant "A", so equality has
// to go by content.
TEST(ByteYCodigo, IdaYVuelta) {
  EXPECT_TRUE(sale(programa(R"(
PUSH_CONST 13
CALL_NATIVE 7 1
DUP
CALL_NATIVE 0 1
POP
CALL_NATIVE 8 1
CALL_NATIVE 0 1
POP
PUSH_CONST 11
CALL_NATIVE 7 1
DUP
CALL_NATIVE 1 1
CALL_NATIVE 0 1
POP
CALL_NATIVE 8 1
CALL_NATIVE 0 1
POP
PUSH_CONST 4
CALL_NATIVE 7 1
CALL_NATIVE 8 1
CALL_NATIVE 0 1
POP
PUSH_CONST 15
CALL_NATIVE 8 1
CALL_NATIVE 0 1
POP
PUSH_CONST 13
CALL_NATIVE 7 1
PUSH_CONST 15
EQ
CALL_NATIVE 0 1
POP
)"),
                   "A\n65\n1\n255\n0\n65\nverdadero\n"));
}

// The output must hold the single byte FF and the newline, with no conversion to a longer
// encoding.
TEST(ByteYCodigo, ElByteFFSeEscribeTalCual) {
  EXPECT_TRUE(sale(programa(R"(
PUSH_CONST 11
CALL_NATIVE 7 1
CALL_NATIVE 0 1
POP
)"),
                   "\xFF\n"));
}

// Operands are constant numbers, not values: IndiceIgualALaLongitud pushes constant 8, the entero
// 4, against the four bytes of "hola". The range cases sit just past a limit, such as a slice end
// of 5 or byte 256. The type cases show that nothing is converted: the real 1.0 and falso are
// refused as indexes even though they resemble valid ones.
ZV_CASOS_FATALES(
    CadenasFatales,
    CasoFatal{"ConcatenarEnteroYCadena", kConstantes, "PUSH_CONST 5\nPUSH_CONST 0\nADD"},
    CasoFatal{"ConcatenarArregloYCadena", kConstantes, "NEW_ARRAY 0\nPUSH_CONST 0\nADD"},
    CasoFatal{"ConcatenarNuloYCadena", kConstantes, "PUSH_NULO\nPUSH_CONST 0\nADD"},
    CasoFatal{"IndiceIgualALaLongitud", kConstantes, "PUSH_CONST 0\nPUSH_CONST 8\nINDEX"},
    CasoFatal{"IndiceNegativo", kConstantes, "PUSH_CONST 0\nPUSH_CONST 10\nINDEX"},
    CasoFatal{"IndiceDeCadenaVacia", kConstantes, "PUSH_CONST 1\nPUSH_CONST 4\nINDEX"},
    CasoFatal{"IndiceReal", kConstantes, "PUSH_CONST 0\nPUSH_CONST 14\nINDEX"},
    CasoFatal{"IndiceBooleano", kConstantes, "PUSH_CONST 0\nPUSH_FALSO\nINDEX"},
    CasoFatal{"IndiceCadena", kConstantes, "PUSH_CONST 0\nPUSH_CONST 0\nINDEX"},
    CasoFatal{"IndexarUnEntero", kConstantes, "PUSH_CONST 5\nPUSH_CONST 4\nINDEX"},
    CasoFatal{"IndexarNulo", kConstantes, "PUSH_NULO\nPUSH_CONST 4\nINDEX"},
    CasoFatal{"IndexarUnBooleano", kConstantes, "PUSH_VERDADERO\nPUSH_CONST 4\nINDEX"},
    CasoFatal{"GuardarEnUnaCadena", kConstantes,
              "PUSH_CONST 0\nPUSH_CONST 4\nPUSH_CONST 3\nSET_INDEX"},
    CasoFatal{"TrozoAlReves", kConstantes,
              "PUSH_CONST 0\nPUSH_CONST 7\nPUSH_CONST 6\nCALL_NATIVE 9 3"},
    CasoFatal{"TrozoMasAllaDelFin", kConstantes,
              "PUSH_CONST 0\nPUSH_CONST 4\nPUSH_CONST 9\nCALL_NATIVE 9 3"},
    CasoFatal{"TrozoDesdeNegativo", kConstantes,
              "PUSH_CONST 0\nPUSH_CONST 10\nPUSH_CONST 6\nCALL_NATIVE 9 3"},
    CasoFatal{"TrozoHastaNegativo", kConstantes,
              "PUSH_CONST 0\nPUSH_CONST 4\nPUSH_CONST 10\nCALL_NATIVE 9 3"},
    CasoFatal{"TrozoDeUnArreglo", kConstantes,
              "NEW_ARRAY 0\nPUSH_CONST 4\nPUSH_CONST 4\nCALL_NATIVE 9 3"},
    CasoFatal{"TrozoConInicioNulo", kConstantes,
              "PUSH_CONST 0\nPUSH_NULO\nPUSH_CONST 4\nCALL_NATIVE 9 3"},
    CasoFatal{"TrozoConFinCadena", kConstantes,
              "PUSH_CONST 0\nPUSH_CONST 4\nPUSH_CONST 3\nCALL_NATIVE 9 3"},
    CasoFatal{"Byte256", kConstantes, "PUSH_CONST 12\nCALL_NATIVE 7 1"},
    CasoFatal{"ByteNegativo", kConstantes, "PUSH_CONST 10\nCALL_NATIVE 7 1"},
    CasoFatal{"ByteDeUnaCadena", kConstantes, "PUSH_CONST 3\nCALL_NATIVE 7 1"},
    CasoFatal{"CodigoDeCadenaVacia", kConstantes, "PUSH_CONST 1\nCALL_NATIVE 8 1"},
    CasoFatal{"CodigoDeDosBytes", kConstantes, "PUSH_CONST 2\nCALL_NATIVE 8 1"},
    CasoFatal{"CodigoDeUnEntero", kConstantes, "PUSH_CONST 13\nCALL_NATIVE 8 1"});

}  // namespace
