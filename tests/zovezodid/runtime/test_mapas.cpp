// Mapas: setting, reading, testing and removing keys, the key list, growth,
// and their fatal cases.

#include <gtest/gtest.h>

#include <string>

#include "tests/zovezodid/runtime/comprobar_valores.h"

namespace {

using zovezodid::prueba::CasoFatal;
using zovezodid::prueba::sale;

// Test code refers to these by position. "a", "b" and "ab" allow the same bytes to be had both as
// a constant and by joining two others.
constexpr const char* kConstantes = R"(
cadena "a"      # 0
cadena "b"      # 1
cadena "c"      # 2
cadena ""       # 3
cadena "A"      # 4
entero 1        # 5
entero 2        # 6
entero 3        # 7
entero 0        # 8
cadena "ab"     # 9
real 1.0        # 10
)";

// Local 0 holds a new mapa; then `codigo`.
std::string programa(const std::string& codigo) {
  // STORE_LOCAL keeps the value on the stack, so POP clears it and the code starts with nothing
  // left over. Local 1 is free for a test's own use.
  return std::string("version 10\n") + kConstantes +
         "principal 2\nCALL_NATIVE 16 0\nSTORE_LOCAL 0\nPOP\n" + codigo + "\nPUSH_NULO\nRET\n";
}

// The leading newline ends the instruction before it, so this can follow a fragment that has none.
// Together with the final POP it leaves the stack as it was, which lets the helpers below be
// joined in any order.
constexpr const char* kImprimir = "\nCALL_NATIVE 0 1\nPOP\n";

// m[k] = v, the result dropped.
std::string poner(const std::string& k, const std::string& v) {
  // SET_INDEX takes the mapa, the key and the value in that order and leaves the value, which POP
  // discards.
  return "LOAD_LOCAL 0\n" + k + "\n" + v + "\nSET_INDEX\nPOP\n";
}
// Reading an absent key ends the program, so this is only for keys known to be present.
std::string leer(const std::string& k) { return "LOAD_LOCAL 0\n" + k + "\nINDEX" + kImprimir; }
std::string claves() { return std::string("LOAD_LOCAL 0\nCALL_NATIVE 18 1") + kImprimir; }
// Prints verdadero if the key was there and falso if it was not.
std::string quitar(const std::string& k) {
  return "LOAD_LOCAL 0\n" + k + "\nCALL_NATIVE 19 2" + kImprimir;
}
std::string contiene(const std::string& k) {
  return "LOAD_LOCAL 0\n" + k + "\nCALL_NATIVE 17 2" + kImprimir;
}
std::string longitud() { return std::string("LOAD_LOCAL 0\nCALL_NATIVE 1 1") + kImprimir; }

const std::string kA = "PUSH_CONST 0", kB = "PUSH_CONST 1", kC = "PUSH_CONST 2";
const std::string kUno = "PUSH_CONST 5", kDos = "PUSH_CONST 6", kTres = "PUSH_CONST 7";

TEST(Mapa, PonerLeerYLongitud) {
  EXPECT_TRUE(sale(programa(longitud() + poner(kA, kUno) + poner(kB, "PUSH_CONST 9") + leer(kA) +
                            leer(kB) + longitud() + "LOAD_LOCAL 0" + kImprimir +
                            "LOAD_LOCAL 0\nCALL_NATIVE 4 1" + kImprimir),
                   "0\n1\nab\n2\n<mapa>\nmapa\n"));
}

// The value comes back both when the key is new (3) and when it replaces an earlier one (2).
TEST(Mapa, GuardarDevuelveElValor) {
  EXPECT_TRUE(sale(programa("LOAD_LOCAL 0\n" + kA + "\n" + kTres + "\nSET_INDEX" + kImprimir +
                            "LOAD_LOCAL 0\n" + kA + "\n" + kDos + "\nSET_INDEX" + kImprimir),
                   "3\n2\n"));
}

// Key a is written again after b yet stays first in the key list, and the length stays 2.
TEST(Mapa, ReponerUnaClaveSoloCambiaSuValor) {
  EXPECT_TRUE(sale(programa(poner(kA, kUno) + poner(kB, kDos) + poner(kA, kTres) + leer(kA) +
                            leer(kB) + claves() + longitud()),
                   "3\n2\n[a, b]\n2\n"));
}

// Removal fills the gap with the last entry, so key order is not insertion order afterwards: [a,
// b, c] without a is [c, b]. The value moves along with its key, which is why c still reads 3.
TEST(Mapa, QuitarMueveLaUltimaEntradaASuLugar) {
  const std::string abc = poner(kA, kUno) + poner(kB, kDos) + poner(kC, kTres);
  EXPECT_TRUE(sale(programa(abc + quitar(kA) + claves() + leer(kC) + leer(kB) + longitud()),
                   "verdadero\n[c, b]\n3\n2\n2\n"));
  // Removing the last entry moves nothing, and the others keep their order.
  EXPECT_TRUE(sale(programa(abc + quitar(kC) + claves() + leer(kA) + leer(kB)),
                   "verdadero\n[a, b]\n1\n2\n"));
  // Emptying goes [a, c], [a], []. The mapa must still accept a key after that.
  EXPECT_TRUE(sale(programa(abc + quitar(kB) + quitar(kC) + quitar(kA) + claves() + longitud() +
                            poner(kB, kUno) + claves()),
                   "verdadero\nverdadero\nverdadero\n[]\n0\n[b]\n"));
}

// The first removal of a succeeds and the second finds nothing, so a removed key does not linger.
TEST(Mapa, QuitarUnaClaveAusenteNoCambiaNada) {
  EXPECT_TRUE(sale(programa(poner(kA, kUno) + quitar(kB) + claves() + longitud() + quitar(kA) +
                            quitar(kA)),
                   "falso\n[a]\n1\nverdadero\nfalso\n"));
}

TEST(Mapa, Contiene) {
  EXPECT_TRUE(sale(programa(contiene(kA) + poner(kA, kUno) + contiene(kA) + contiene(kB) +
                            "LOAD_LOCAL 0\n" + kA + "\nCALL_NATIVE 17 2\nCALL_NATIVE 4 1" +
                            kImprimir),
                   "falso\nverdadero\nfalso\nbooleano\n"));
}

// The third key moves the entries out of the inline slots; the mapa keeps
// its identity.
TEST(Mapa, CrecimientoConservaLaIdentidad) {
  // Local 1 gets the same mapa before any key is set. EQ after the third key shows that growth did
  // not replace the object, and the reads show that the entries were carried over in order.
  EXPECT_TRUE(sale(programa("LOAD_LOCAL 0\nSTORE_LOCAL 1\nPOP\n" + poner(kA, kUno) +
                            poner(kB, kDos) + poner(kC, kTres) + "LOAD_LOCAL 0\nLOAD_LOCAL 1\nEQ" +
                            kImprimir + leer(kA) + leer(kB) + leer(kC) + claves()),
                   "verdadero\n1\n2\n3\n[a, b, c]\n"));
}

// The empty cadena is a key of its own; letter case counts; equal bytes in
// another object name the same entry.
TEST(Mapa, ClavesPorContenido) {
  // Both keys are built at run time by joining constants, "" with "a" and "a" with "b", to test
  // lookup by bytes.
  const std::string a_hecha = "PUSH_CONST 3\nPUSH_CONST 0\nADD";
  const std::string ab_hecha = "PUSH_CONST 0\nPUSH_CONST 1\nADD";
  // Four distinct keys are set: "", "A", "a" and "ab". Writing 0 through the joined "ab" must
  // change the entry made with the constant, so that constant then reads 0 and the length stays 4.
  EXPECT_TRUE(sale(programa(poner("PUSH_CONST 3", kUno) + poner("PUSH_CONST 4", kDos) +
                            poner(a_hecha, kTres) + poner("PUSH_CONST 9", kUno) +
                            leer("PUSH_CONST 3") + leer("PUSH_CONST 4") + leer(kA) +
                            leer(ab_hecha) + contiene(a_hecha) + longitud() +
                            poner(ab_hecha, "PUSH_CONST 8") + leer("PUSH_CONST 9") + longitud()),
                   "1\n2\n3\n1\nverdadero\n4\n0\n4\n"));
}

// Appending b to the returned arreglo must not reach the mapa, whose keys remain [a] with length
// 1.
TEST(Mapa, ClavesEsUnArregloNuevo) {
  EXPECT_TRUE(sale(programa(claves() + "LOAD_LOCAL 0\nCALL_NATIVE 18 1\nCALL_NATIVE 4 1" +
                            kImprimir + poner(kA, kUno) +
                            "LOAD_LOCAL 0\nCALL_NATIVE 18 1\nSTORE_LOCAL 1\nPOP\n"
                            "LOAD_LOCAL 1\n" + kB + "\nCALL_NATIVE 2 2\nPOP\n"
                            "LOAD_LOCAL 1" + kImprimir + claves() + longitud() +
                            "LOAD_LOCAL 1\nPUSH_CONST 8\nINDEX\nCALL_NATIVE 4 1" + kImprimir),
                   "[]\narreglo\n[a, b]\n[a]\n1\ncadena\n"));
}

// 1,000 keys of different lengths and contents: set, read back and removed
// from the front.
TEST(Mapa, MilClaves) {
  // Key i is "k" followed by i letters x, and its value is i. The second loop builds the same keys
  // anew, so lookups depend on content. Removing each key right after reading it keeps moving the
  // last entry forward, and later reads must still find the entries that moved. Storing 0 in
  // locals 1 and 3 with one push relies on STORE_LOCAL leaving its value.
  const std::string texto = std::string("version 10\n") + R"(
entero 0      # 0
entero 1      # 1
entero 1000   # 2
cadena "k"    # 3
cadena "x"    # 4
principal 4   # 0 mapa, 1 i, 2 key, 3 sum
CALL_NATIVE 16 0
STORE_LOCAL 0
POP
PUSH_CONST 3
STORE_LOCAL 2
POP
PUSH_CONST 0
STORE_LOCAL 1
STORE_LOCAL 3
POP
@poner:
LOAD_LOCAL 1
PUSH_CONST 2
LT
JMP_FALSO @leer
LOAD_LOCAL 0
LOAD_LOCAL 2
LOAD_LOCAL 1
SET_INDEX
POP
LOAD_LOCAL 2
PUSH_CONST 4
ADD
STORE_LOCAL 2
POP
LOAD_LOCAL 1
PUSH_CONST 1
ADD
STORE_LOCAL 1
POP
JMP @poner
@leer:
LOAD_LOCAL 0
CALL_NATIVE 1 1
CALL_NATIVE 0 1
POP
PUSH_CONST 3
STORE_LOCAL 2
POP
PUSH_CONST 0
STORE_LOCAL 1
POP
@suma:
LOAD_LOCAL 1
PUSH_CONST 2
LT
JMP_FALSO @fin
LOAD_LOCAL 3
LOAD_LOCAL 0
LOAD_LOCAL 2
INDEX
ADD
STORE_LOCAL 3
POP
LOAD_LOCAL 0
LOAD_LOCAL 2
CALL_NATIVE 19 2
POP
LOAD_LOCAL 2
PUSH_CONST 4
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
LOAD_LOCAL 3
CALL_NATIVE 0 1
POP
LOAD_LOCAL 0
CALL_NATIVE 1 1
CALL_NATIVE 0 1
POP
PUSH_NULO
RET
)";
  // The lines are the length after filling, the sum 0 + 1 + ... + 999 = 999 * 1000 / 2 = 499500,
  // and the length once every key is removed.
  EXPECT_TRUE(sale(texto, "1000\n499500\n0\n"));
}

// These fragments make their own mapa and keep it on the stack instead of in a local. DUP leaves a
// second reference, because SET_INDEX and native 19 each use one up. LeerClaveQuitada sets a key,
// removes it and reads it, so the failure must come from the final INDEX. The other cases give a
// key that is not a cadena, or an operand that is not a mapa.
ZV_CASOS_FATALES(
    MapasFatales,
    CasoFatal{"LeerClaveAusente", kConstantes, "CALL_NATIVE 16 0\nPUSH_CONST 0\nINDEX"},
    CasoFatal{"LeerOtraClave", kConstantes,
              "CALL_NATIVE 16 0\nDUP\nPUSH_CONST 0\nPUSH_CONST 5\nSET_INDEX\nPOP\n"
              "PUSH_CONST 1\nINDEX"},
    CasoFatal{"LeerClaveQuitada", kConstantes,
              "CALL_NATIVE 16 0\nDUP\nPUSH_CONST 0\nPUSH_CONST 5\nSET_INDEX\nPOP\n"
              "DUP\nPUSH_CONST 0\nCALL_NATIVE 19 2\nPOP\nPUSH_CONST 0\nINDEX"},
    CasoFatal{"LeerConClaveEntera", kConstantes, "CALL_NATIVE 16 0\nPUSH_CONST 5\nINDEX"},
    CasoFatal{"LeerConClaveReal", kConstantes, "CALL_NATIVE 16 0\nPUSH_CONST 10\nINDEX"},
    CasoFatal{"PonerConClaveEntera", kConstantes,
              "CALL_NATIVE 16 0\nPUSH_CONST 5\nPUSH_CONST 5\nSET_INDEX"},
    CasoFatal{"PonerConClaveNula", kConstantes,
              "CALL_NATIVE 16 0\nPUSH_NULO\nPUSH_CONST 5\nSET_INDEX"},
    CasoFatal{"ContieneEnArreglo", kConstantes, "NEW_ARRAY 0\nPUSH_CONST 0\nCALL_NATIVE 17 2"},
    CasoFatal{"ContieneConClaveEntera", kConstantes,
              "CALL_NATIVE 16 0\nPUSH_CONST 5\nCALL_NATIVE 17 2"},
    CasoFatal{"QuitarEnCadena", kConstantes, "PUSH_CONST 0\nPUSH_CONST 0\nCALL_NATIVE 19 2"},
    CasoFatal{"QuitarConClaveEntera", kConstantes,
              "CALL_NATIVE 16 0\nPUSH_CONST 5\nCALL_NATIVE 19 2"},
    CasoFatal{"ClavesDeArreglo", kConstantes, "NEW_ARRAY 0\nCALL_NATIVE 18 1"},
    CasoFatal{"ClavesDeNulo", kConstantes, "PUSH_NULO\nCALL_NATIVE 18 1"});

}  // namespace
