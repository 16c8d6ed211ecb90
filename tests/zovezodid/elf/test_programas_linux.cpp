// Small programs translated by every Linux stage driver that takes them and
// run natively: their standard output, standard error and exit status.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/zovezodid/elf/programa_linux.h"

using namespace prueba_elf;

namespace {

// Each Caso holds a program for the stack machine as text, with the result expected from it.
// casos() builds the table, partly from literal programs and partly through fatal_tras, and
// TablaEnCadaEtapa translates and runs each entry once per stage in its range, comparing both
// output streams, the exit status and the signal. Expected texts too long to write out come from
// vivos_esperados and kHondo. DescriptoresCerrados stays outside the table because it needs a
// shell to close a descriptor before the program starts.
struct Caso {
  const char* nombre;
  // Both ends are included, so a case with 2, 2 runs in a single stage.
  int desde, hasta;  // stage orders 1 (etapa1) to 6 (etapa5b)
  std::string texto;
  std::string salida;
  // When set, the fatal line and status 1 are expected, and salida is what must already have been
  // printed by then.
  bool fatal = false;
};

// A fatal case: "antes" printed, then the operation, whose result is never
// printed.
Caso fatal_tras(const char* nombre, int desde, const std::string& constantes, const std::string& cuerpo) {
  // "antes" takes constant 0, so the constants of the case start at index 1. The body must leave
  // one value on the stack for the print that follows. If the operation wrongly succeeded, that
  // print would add a second line and the program would end with status 0, so the case would fail
  // on output, error and status alike.
  return {nombre, desde, 6,
          "cadena \"antes\"\n" + constantes + "principal 0\n PUSH_CONST 0\n CALL_NATIVE 0 1\n POP\n" + cuerpo +
              "\n CALL_NATIVE 0 1\n POP\n PUSH_NULO\n RET\n",
          "antes\n", true};
}

// The live arreglo of the collection case: "A-" to "Z-", 1000 of them.
std::string vivos_esperados() {
  std::string s = "[";
  for (int i = 0; i < 1000; ++i) {
    if (i) s += ", ";
    // This mirrors the program's own arithmetic, i MOD 26 plus 65, turned into a one-byte cadena:
    // i = 27 gives 66, the text "B-".
    s += static_cast<char>('A' + i % 26);
    s += '-';
  }
  return s + "]\n";
}

// Sixteen levels are printed in full and the seventeenth is shortened to "[...]". Two prints give
// this same text: an empty arreglo wrapped 16 times, which is 17 levels, and an arreglo that
// contains itself, where the depth limit is what ends the recursion.
const std::string kHondo = repetir("[", 16) + "[...]" + repetir("]", 16) + "\n";

// Constants, like globals, are numbered from 0 in order of appearance, so inserting one shifts the
// operands of the PUSH_CONST lines that refer to those after it. CALL_NATIVE takes the number of
// the native and its argument count; number 0 prints and leaves a value, hence the POP after each
// print. STORE_GLOBAL also leaves its value on the stack: the heap case prints the arreglo
// straight after storing it, without loading it again.
std::vector<Caso> casos() {
  // Several results pin down a choice of semantics. -7 DIV 2 is -3 and -7 MOD 2 is -1, so division
  // truncates towards zero. -1 SHR 60 is 15, a logical shift. The cadena with bytes C3 A9 sorts
  // after "z", so bytes compare as unsigned. EQ between an entero and a cadena gives falso instead
  // of ending the program. For nested calls, f(n) makes n + 1 active calls: f(126) and the main
  // function reach 128 and pass, f(127) reaches 129. Literal entries that end in true finish with
  // an operation that must be fatal, such as 1.5 DIV 0.0.
  std::vector<Caso> c = {
      {"sale con 0", 1, 6, "principal 0\n PUSH_NULO\n RET\n", ""},
      {"enteros", 1, 6, R"(
entero 2
entero 3
entero -7
entero 9223372036854775807
entero -9223372036854775808
entero -1
entero 62
entero 60
entero 12
entero 10
principal 0
  PUSH_CONST 0
  PUSH_CONST 1
  ADD
  CALL_NATIVE 0 1
  POP
  PUSH_CONST 0
  PUSH_CONST 1
  SUB
  CALL_NATIVE 0 1
  POP
  PUSH_CONST 2
  PUSH_CONST 1
  MUL
  CALL_NATIVE 0 1
  POP
  PUSH_CONST 2
  PUSH_CONST 0
  DIV
  CALL_NATIVE 0 1
  POP
  PUSH_CONST 2
  PUSH_CONST 0
  MOD
  CALL_NATIVE 0 1
  POP
  PUSH_CONST 3
  CALL_NATIVE 0 1
  POP
  PUSH_CONST 4
  CALL_NATIVE 0 1
  POP
  PUSH_CONST 4
  PUSH_CONST 5
  MOD
  CALL_NATIVE 0 1
  POP
  PUSH_CONST 5
  PUSH_CONST 6
  SHL
  CALL_NATIVE 0 1
  POP
  PUSH_CONST 5
  PUSH_CONST 7
  SHR
  CALL_NATIVE 0 1
  POP
  PUSH_CONST 8
  PUSH_CONST 9
  BAND
  CALL_NATIVE 0 1
  POP
  PUSH_CONST 8
  PUSH_CONST 9
  BOR
  CALL_NATIVE 0 1
  POP
  PUSH_CONST 8
  PUSH_CONST 9
  BXOR
  CALL_NATIVE 0 1
  POP
  PUSH_CONST 8
  BNOT
  CALL_NATIVE 0 1
  POP
  PUSH_CONST 8
  NEG
  CALL_NATIVE 0 1
  POP
  PUSH_NULO
  RET
)",
       "5\n-1\n-21\n-3\n-1\n9223372036854775807\n-9223372036854775808\n0\n-4611686018427387904\n15\n8\n14\n"
       "6\n-13\n-12\n"},
      {"cadenas y nombres de tipo", 1, 6, R"(
cadena "hola"
cadena ""
cadena "x"
entero 5
principal 0
  PUSH_CONST 0
  CALL_NATIVE 0 1
  POP
  PUSH_CONST 1
  CALL_NATIVE 0 1
  POP
  PUSH_CONST 0
  CALL_NATIVE 1 1
  CALL_NATIVE 0 1
  POP
  PUSH_NULO
  CALL_NATIVE 0 1
  POP
  PUSH_FALSO
  CALL_NATIVE 0 1
  POP
  PUSH_VERDADERO
  CALL_NATIVE 0 1
  POP
  PUSH_NULO
  CALL_NATIVE 4 1
  CALL_NATIVE 0 1
  POP
  PUSH_FALSO
  CALL_NATIVE 4 1
  CALL_NATIVE 0 1
  POP
  PUSH_CONST 3
  CALL_NATIVE 4 1
  CALL_NATIVE 0 1
  POP
  PUSH_CONST 2
  CALL_NATIVE 4 1
  CALL_NATIVE 0 1
  POP
  PUSH_NULO
  RET
)",
       "hola\n\n4\nnulo\nfalso\nverdadero\nnulo\nbooleano\nentero\ncadena\n"},
      {"comparaciones", 1, 6, R"(
cadena "abc"
cadena "abd"
cadena "ab"
cadena "ab"
cadena "\xC3\xA9"
cadena "z"
entero 1
cadena "1"
entero 3
entero -1
entero 0
entero 4
principal 0
  PUSH_CONST 0
  PUSH_CONST 1
  LT
  CALL_NATIVE 0 1
  POP
  PUSH_CONST 0
  PUSH_CONST 2
  GT
  CALL_NATIVE 0 1
  POP
  PUSH_CONST 2
  PUSH_CONST 0
  LT
  CALL_NATIVE 0 1
  POP
  PUSH_CONST 2
  PUSH_CONST 3
  EQ
  CALL_NATIVE 0 1
  POP
  PUSH_CONST 4
  PUSH_CONST 5
  GT
  CALL_NATIVE 0 1
  POP
  PUSH_CONST 6
  PUSH_CONST 7
  EQ
  CALL_NATIVE 0 1
  POP
  PUSH_CONST 6
  PUSH_NULO
  NE
  CALL_NATIVE 0 1
  POP
  PUSH_CONST 8
  PUSH_CONST 8
  LE
  CALL_NATIVE 0 1
  POP
  PUSH_CONST 9
  PUSH_CONST 10
  LT
  CALL_NATIVE 0 1
  POP
  PUSH_CONST 8
  PUSH_CONST 11
  GE
  CALL_NATIVE 0 1
  POP
  PUSH_NULO
  RET
)",
       "verdadero\nverdadero\nverdadero\nverdadero\nverdadero\nfalso\nverdadero\nverdadero\nverdadero\nfalso\n"},
      {"bucles, globales, llamadas y verdad", 1, 6, R"(
entero 0
entero 1
entero 100
entero 10
entero 3
cadena ""
cadena "si"
cadena "no"
global suma
global i
funcion resta 2 2
  LOAD_LOCAL 0
  LOAD_LOCAL 1
  SUB
  RET
principal 0
  PUSH_CONST 0
  STORE_GLOBAL 0
  POP
  PUSH_CONST 1
  STORE_GLOBAL 1
  POP
@bucle:
  LOAD_GLOBAL 1
  PUSH_CONST 2
  LE
  JMP_FALSO @fin
  LOAD_GLOBAL 0
  LOAD_GLOBAL 1
  ADD
  STORE_GLOBAL 0
  POP
  LOAD_GLOBAL 1
  PUSH_CONST 1
  ADD
  STORE_GLOBAL 1
  POP
  JMP @bucle
@fin:
  LOAD_GLOBAL 0
  CALL_NATIVE 0 1
  POP
  PUSH_CONST 3
  PUSH_CONST 4
  CALL resta 2
  CALL_NATIVE 0 1
  POP
  PUSH_CONST 0
  NOT
  CALL_NATIVE 0 1
  POP
  PUSH_CONST 5
  JMP_VERDADERO @lleno
  PUSH_CONST 7
  CALL_NATIVE 0 1
  POP
  JMP @listo
@lleno:
  PUSH_CONST 6
  CALL_NATIVE 0 1
  POP
@listo:
  PUSH_NULO
  RET
)",
       "5050\n7\nverdadero\nno\n"},
      // 128 active calls with the main function; the 129th is fatal.
      {"129 llamadas anidadas", 1, 6, R"(
entero 0
entero 1
entero 126
entero 127
cadena "ok"
funcion f 1 1
  LOAD_LOCAL 0
  JMP_FALSO @fin
  LOAD_LOCAL 0
  PUSH_CONST 1
  SUB
  CALL f 1
  POP
@fin:
  PUSH_NULO
  RET
principal 0
  PUSH_CONST 2
  CALL f 1
  POP
  PUSH_CONST 4
  CALL_NATIVE 0 1
  POP
  PUSH_CONST 3
  CALL f 1
  POP
  PUSH_CONST 4
  CALL_NATIVE 0 1
  POP
  PUSH_NULO
  RET
)",
       "ok\n", true},
      {"arreglos y cadenas hechas en el heap", 2, 6, R"(
entero 1
cadena "a"
entero 2
entero 7
entero 0
cadena "hola"
entero 65
cadena "A"
entero 3
cadena "mundo"
global a
principal 0
  PUSH_CONST 0
  PUSH_CONST 1
  PUSH_NULO
  NEW_ARRAY 3
  STORE_GLOBAL 0
  CALL_NATIVE 0 1
  POP
  LOAD_GLOBAL 0
  PUSH_CONST 0
  INDEX
  CALL_NATIVE 0 1
  POP
  LOAD_GLOBAL 0
  PUSH_CONST 2
  PUSH_CONST 3
  SET_INDEX
  POP
  LOAD_GLOBAL 0
  PUSH_CONST 3
  CALL_NATIVE 2 2
  POP
  LOAD_GLOBAL 0
  CALL_NATIVE 0 1
  POP
  LOAD_GLOBAL 0
  CALL_NATIVE 3 1
  CALL_NATIVE 0 1
  POP
  LOAD_GLOBAL 0
  CALL_NATIVE 1 1
  CALL_NATIVE 0 1
  POP
  PUSH_CONST 0
  NEW_ARRAY 1
  NEW_ARRAY 0
  NEW_ARRAY 2
  CALL_NATIVE 0 1
  POP
  PUSH_CONST 5
  PUSH_CONST 0
  INDEX
  CALL_NATIVE 0 1
  POP
  PUSH_CONST 5
  PUSH_CONST 0
  PUSH_CONST 8
  CALL_NATIVE 9 3
  CALL_NATIVE 0 1
  POP
  PUSH_CONST 6
  CALL_NATIVE 7 1
  CALL_NATIVE 0 1
  POP
  PUSH_CONST 7
  CALL_NATIVE 8 1
  CALL_NATIVE 0 1
  POP
  PUSH_CONST 5
  PUSH_CONST 9
  ADD
  CALL_NATIVE 0 1
  POP
  LOAD_GLOBAL 0
  CALL_NATIVE 4 1
  CALL_NATIVE 0 1
  POP
  PUSH_NULO
  RET
)",
       "[1, a, nulo]\na\n[1, a, 7, 7]\n7\n3\n[[1], []]\no\nol\nA\n65\nholamundo\narreglo\n"},
      {"anidamiento y ciclos al imprimir", 2, 6, R"(
entero 0
entero 1
entero 17
global g
global i
principal 0
  NEW_ARRAY 0
  STORE_GLOBAL 0
  POP
  PUSH_CONST 1
  STORE_GLOBAL 1
  POP
@bucle:
  LOAD_GLOBAL 1
  PUSH_CONST 2
  LT
  JMP_FALSO @fin
  LOAD_GLOBAL 0
  NEW_ARRAY 1
  STORE_GLOBAL 0
  POP
  LOAD_GLOBAL 1
  PUSH_CONST 1
  ADD
  STORE_GLOBAL 1
  POP
  JMP @bucle
@fin:
  LOAD_GLOBAL 0
  CALL_NATIVE 0 1
  POP
  PUSH_NULO
  NEW_ARRAY 1
  STORE_GLOBAL 0
  POP
  LOAD_GLOBAL 0
  PUSH_CONST 0
  LOAD_GLOBAL 0
  SET_INDEX
  POP
  LOAD_GLOBAL 0
  CALL_NATIVE 0 1
  POP
  PUSH_NULO
  RET
)",
       kHondo + kHondo},
      {"mapas", 3, 6, R"(
cadena "a"
cadena "b"
entero 1
entero 2
cadena "c"
global m
principal 0
  CALL_NATIVE 16 0
  STORE_GLOBAL 0
  POP
  LOAD_GLOBAL 0
  PUSH_CONST 0
  PUSH_CONST 2
  SET_INDEX
  POP
  LOAD_GLOBAL 0
  PUSH_CONST 1
  PUSH_CONST 3
  SET_INDEX
  POP
  LOAD_GLOBAL 0
  PUSH_CONST 0
  INDEX
  CALL_NATIVE 0 1
  POP
  LOAD_GLOBAL 0
  PUSH_CONST 1
  CALL_NATIVE 17 2
  CALL_NATIVE 0 1
  POP
  LOAD_GLOBAL 0
  PUSH_CONST 4
  CALL_NATIVE 17 2
  CALL_NATIVE 0 1
  POP
  LOAD_GLOBAL 0
  CALL_NATIVE 18 1
  CALL_NATIVE 0 1
  POP
  LOAD_GLOBAL 0
  PUSH_CONST 0
  CALL_NATIVE 19 2
  CALL_NATIVE 0 1
  POP
  LOAD_GLOBAL 0
  CALL_NATIVE 1 1
  CALL_NATIVE 0 1
  POP
  LOAD_GLOBAL 0
  CALL_NATIVE 4 1
  CALL_NATIVE 0 1
  POP
  LOAD_GLOBAL 0
  CALL_NATIVE 0 1
  POP
  LOAD_GLOBAL 0
  PUSH_CONST 0
  INDEX
  CALL_NATIVE 0 1
  POP
  PUSH_NULO
  RET
)",
       "1\nverdadero\nfalso\n[a, b]\nverdadero\n1\nmapa\n<mapa>\n", true},
      {"reales", 4, 6, R"(
real 1.5
real 2.25
real 0.1
real 0.2
real -2.9
entero 3
real 0.0
principal 0
  PUSH_CONST 0
  PUSH_CONST 1
  ADD
  CALL_NATIVE 0 1
  POP
  PUSH_CONST 2
  PUSH_CONST 3
  ADD
  CALL_NATIVE 0 1
  POP
  PUSH_CONST 0
  PUSH_CONST 1
  LT
  CALL_NATIVE 0 1
  POP
  PUSH_CONST 0
  NEG
  CALL_NATIVE 0 1
  POP
  PUSH_CONST 4
  CALL_NATIVE 6 1
  CALL_NATIVE 0 1
  POP
  PUSH_CONST 5
  CALL_NATIVE 20 1
  CALL_NATIVE 0 1
  POP
  PUSH_CONST 0
  CALL_NATIVE 4 1
  CALL_NATIVE 0 1
  POP
  PUSH_CONST 0
  PUSH_CONST 1
  MUL
  CALL_NATIVE 0 1
  POP
  PUSH_CONST 0
  PUSH_CONST 6
  DIV
  CALL_NATIVE 0 1
  POP
  PUSH_NULO
  RET
)",
       "3.75\n0.30000000000000004\nverdadero\n-1.5\n-2\n3\nreal\n3.375\n", true},
      {"conversiones de texto", 5, 6, R"(
entero 42
real 0.1
cadena "+12"
cadena "-9223372036854775808"
cadena "a"
cadena "b"
cadena "c"
cadena "-"
cadena "0.1"
cadena "12a"
principal 0
  PUSH_CONST 0
  CALL_NATIVE 5 1
  CALL_NATIVE 0 1
  POP
  PUSH_VERDADERO
  CALL_NATIVE 5 1
  CALL_NATIVE 0 1
  POP
  PUSH_CONST 1
  CALL_NATIVE 5 1
  CALL_NATIVE 0 1
  POP
  PUSH_NULO
  CALL_NATIVE 5 1
  CALL_NATIVE 0 1
  POP
  PUSH_CONST 2
  CALL_NATIVE 6 1
  CALL_NATIVE 0 1
  POP
  PUSH_CONST 3
  CALL_NATIVE 6 1
  CALL_NATIVE 0 1
  POP
  PUSH_CONST 4
  PUSH_CONST 5
  PUSH_CONST 6
  NEW_ARRAY 3
  PUSH_CONST 7
  CALL_NATIVE 15 2
  CALL_NATIVE 0 1
  POP
  PUSH_CONST 8
  CALL_NATIVE 20 1
  CALL_NATIVE 0 1
  POP
  PUSH_CONST 9
  CALL_NATIVE 6 1
  CALL_NATIVE 0 1
  POP
  PUSH_NULO
  RET
)",
       "42\nverdadero\n0.10000000000000001\nnulo\n12\n-9223372036854775808\na-b-c\n0.10000000000000001\n",
       true},
  };

  // Collection: 1000 live cadenas kept in an arreglo while 100000 cadenas of
  // 800 bytes (about 80 MiB) become garbage. Stage 2 never frees.
  const std::string coleccion = R"(
entero 0
entero 1
entero 1000
entero 100000
entero 65
entero 26
cadena ")" + std::string(400, 'r') + R"("
cadena "-"
global vivos
global i
principal 0
  NEW_ARRAY 0
  STORE_GLOBAL 0
  POP
  PUSH_CONST 0
  STORE_GLOBAL 1
  POP
@llenar:
  LOAD_GLOBAL 1
  PUSH_CONST 2
  LT
  JMP_FALSO @basura
  LOAD_GLOBAL 0
  LOAD_GLOBAL 1
  PUSH_CONST 5
  MOD
  PUSH_CONST 4
  ADD
  CALL_NATIVE 7 1
  PUSH_CONST 7
  ADD
  CALL_NATIVE 2 2
  POP
  LOAD_GLOBAL 1
  PUSH_CONST 1
  ADD
  STORE_GLOBAL 1
  POP
  JMP @llenar
@basura:
  PUSH_CONST 0
  STORE_GLOBAL 1
  POP
@bucle:
  LOAD_GLOBAL 1
  PUSH_CONST 3
  LT
  JMP_FALSO @fin
  PUSH_CONST 6
  PUSH_CONST 6
  ADD
  POP
  LOAD_GLOBAL 1
  PUSH_CONST 1
  ADD
  STORE_GLOBAL 1
  POP
  JMP @bucle
@fin:
  LOAD_GLOBAL 0
  CALL_NATIVE 1 1
  CALL_NATIVE 0 1
  POP
  LOAD_GLOBAL 0
  CALL_NATIVE 0 1
  POP
  PUSH_NULO
  RET
)";
  // The expected output is empty because both prints come after the garbage loop, which cannot
  // finish here: 16 MiB holds at most 20971 cadenas of 800 bytes, far fewer than the 100000
  // requested.
  c.push_back({"el heap de la etapa 2 se agota", 2, 2, coleccion, "", true});
  // 131072 arreglos of 6 slots (128 bytes each) fill the 16 MiB exactly; the
  // next allocation is fatal.
  c.push_back({"el heap de la etapa 2 se llena justo", 2, 2, R"(
entero 0
entero 1
entero 131072
cadena "lleno"
entero 65
global i
principal 0
  PUSH_CONST 0
  STORE_GLOBAL 0
  POP
@bucle:
  LOAD_GLOBAL 0
  PUSH_CONST 2
  LT
  JMP_FALSO @fin
)" + repetir("  PUSH_NULO\n", 6) + R"(  NEW_ARRAY 6
  POP
  LOAD_GLOBAL 0
  PUSH_CONST 1
  ADD
  STORE_GLOBAL 0
  POP
  JMP @bucle
@fin:
  PUSH_CONST 3
  CALL_NATIVE 0 1
  POP
  PUSH_CONST 4
  CALL_NATIVE 7 1
  CALL_NATIVE 0 1
  POP
  PUSH_NULO
  RET
)",
               "lleno\n", true});
  // The same program must now finish, although its garbage is almost five times the 16 MiB heap.
  // The live cadenas are reachable just through the global arreglo, so this checks that marking
  // follows a global into the elements. The contents are printed as well as the length, since a
  // cadena freed too early and overwritten would leave the count of 1000 intact.
  c.push_back({"coleccion de mucho mas que el heap", 3, 6, coleccion, "1000\n" + vivos_esperados()});

  // Filler for cases that need small enteros: after "antes" they are constants 1 and 2, and happen
  // to hold those same values.
  const std::string dos = "entero 1\nentero 2\n";
  // Without an overflow check the sum would wrap to -9223372036854775808 and be printed as a
  // normal result.
  c.push_back(fatal_tras("suma desbordada", 1, "entero 9223372036854775807\nentero 1\n",
                         " PUSH_CONST 1\n PUSH_CONST 2\n ADD"));
  c.push_back(fatal_tras("resta desbordada", 1, "entero -9223372036854775808\nentero 1\n",
                         " PUSH_CONST 1\n PUSH_CONST 2\n SUB"));
  // The wrapped product would be -2, a plausible number, so just the fatal line shows that the
  // overflow was noticed.
  c.push_back(fatal_tras("producto desbordado", 1, "entero 9223372036854775807\nentero 2\n",
                         " PUSH_CONST 1\n PUSH_CONST 2\n MUL"));
  // On x86-64 a division by zero raises a processor exception that Linux delivers as SIGFPE. The
  // case passes just when the program tests the divisor first, because the table also requires
  // that no signal ended the process.
  c.push_back(fatal_tras("division por cero", 1, "entero 1\nentero 0\n", " PUSH_CONST 1\n PUSH_CONST 2\n DIV"));
  c.push_back(fatal_tras("resto por cero", 1, "entero 1\nentero 0\n", " PUSH_CONST 1\n PUSH_CONST 2\n MOD"));
  // The quotient, 2^63, does not fit in an entero, and the x86-64 division instruction faults on
  // it as it does on zero. MOD with the same operands is not fatal: the case "enteros" expects 0,
  // so the two operations need different handling of a divisor of -1.
  c.push_back(fatal_tras("minimo entre menos uno", 1, "entero -9223372036854775808\nentero -1\n",
                         " PUSH_CONST 1\n PUSH_CONST 2\n DIV"));
  // The processor uses just the low six bits of a 64-bit shift count, so an unchecked shift by 64
  // would act as a shift by 0 and give 1.
  c.push_back(fatal_tras("desplazamiento de 64", 1, "entero 1\nentero 64\n", " PUSH_CONST 1\n PUSH_CONST 2\n SHL"));
  // A count of -1 would be masked to 63 in the same way and give 0.
  c.push_back(fatal_tras("desplazamiento negativo", 1, "entero 1\nentero -1\n",
                         " PUSH_CONST 1\n PUSH_CONST 2\n SHR"));
  // The minimum has no positive counterpart; plain two's complement negation would return it
  // unchanged.
  c.push_back(fatal_tras("negacion del minimo", 1, "entero -9223372036854775808\n", " PUSH_CONST 1\n NEG"));
  // ADD takes two enteros or two cadenas, as other cases show, but does not convert one into the
  // other.
  c.push_back(fatal_tras("suma de entero y cadena", 1, "entero 1\ncadena \"x\"\n",
                         " PUSH_CONST 1\n PUSH_CONST 2\n ADD"));
  // Ordering across types is fatal, unlike EQ and NE, which give a booleano for mixed operands.
  c.push_back(fatal_tras("orden de entero y cadena", 1, "entero 1\ncadena \"x\"\n",
                         " PUSH_CONST 1\n PUSH_CONST 2\n LT"));
  c.push_back(fatal_tras("longitud de un entero", 1, dos, " PUSH_CONST 1\n CALL_NATIVE 1 1"));
  // The first push becomes the single element and the second is the index. Index 1 is therefore
  // one past the end, the nearest value a wrong bound would let through.
  c.push_back(fatal_tras("indice fuera del arreglo", 2, dos, " PUSH_CONST 1\n NEW_ARRAY 1\n PUSH_CONST 1\n INDEX"));
  // A negative index does not count from the end. Compared as unsigned it would be a huge number,
  // so one comparison against the length can reject it too.
  c.push_back(fatal_tras("indice negativo en una cadena", 2, "cadena \"ab\"\nentero -1\n",
                         " PUSH_CONST 1\n PUSH_CONST 2\n INDEX"));
  c.push_back(fatal_tras("pop de un arreglo vacio", 2, dos, " NEW_ARRAY 0\n CALL_NATIVE 3 1"));
  // 256 is the first value that does not fit in a byte; cut to eight bits it would become a zero
  // byte.
  c.push_back(fatal_tras("byte 256", 2, "entero 256\n", " PUSH_CONST 1\n CALL_NATIVE 7 1"));
  // Both operand orders are tried, here and in the next case, so that a check of just one
  // operand's type cannot pass.
  c.push_back(fatal_tras("entero y real", 4, "entero 2\nreal 1.5\n", " PUSH_CONST 1\n PUSH_CONST 2\n ADD"));
  c.push_back(fatal_tras("real y entero", 4, "real 1.5\nentero 2\n", " PUSH_CONST 1\n PUSH_CONST 2\n ADD"));
  // The text is well formed, but the largest finite double is about 1.8e308. The conversion must
  // end the program instead of giving infinity.
  c.push_back(fatal_tras("real fuera de rango", 5, "cadena \"1e400\"\n", " PUSH_CONST 1\n CALL_NATIVE 20 1"));
  // A valid number followed by one more character: the whole text has to be consumed, not just its
  // longest numeric prefix.
  c.push_back(fatal_tras("texto que no es real", 5, "cadena \"1.5x\"\n", " PUSH_CONST 1\n CALL_NATIVE 20 1"));
  return c;
}

TEST(ProgramasLinux, TablaEnCadaEtapa) {
  // The vector is a temporary that the range-for keeps alive until the loop ends, so the
  // references to its entries stay valid.
  for (const Caso& c : casos()) {
    for (int e = c.desde; e <= c.hasta; ++e) {
      const EtapaLinux& etapa = etapa_linux(e);
      // The trace names the case and the stage in each failure. EXPECT is used throughout the
      // loop, so one mismatch does not hide the results of later cases.
      SCOPED_TRACE(std::string(c.nombre) + " / " + etapa.nombre);
      const auto r = ejecutar_texto(etapa, c.texto);
      // This holds for fatal cases too: lines printed before the failure must have reached
      // standard output and not be lost in a buffer.
      EXPECT_EQ(r.salida, c.salida);
      EXPECT_EQ(r.error, c.fatal ? kFatal : "");
      EXPECT_EQ(r.estado, c.fatal ? 1 : 0);
      // Checked apart from the status, so that a crash is told from an orderly fatal end.
      EXPECT_EQ(r.senal, 0);
    }
  }
}

// A failed write to standard output is fatal; fatal ends with status 1 even
// when standard error is closed.
TEST(ProgramasLinux, DescriptoresCerrados) {
  zovezodid::prueba::DirectorioTemporal dir;
  // The print's own result is what the main function returns, so no POP is needed. The print is
  // the sole operation here that can fail once its descriptor is closed.
  const std::string imprime = escribir_ejecutable(
      dir, "imprime", elf_de_texto(etapa_linux(1), "cadena \"hola\"\nprincipal 0\n PUSH_CONST 0\n"
                                                   " CALL_NATIVE 0 1\n RET\n"));
  const std::string falla = escribir_ejecutable(
      dir, "falla", elf_de_texto(etapa_linux(1), "entero 0\nprincipal 0\n PUSH_CONST 0\n PUSH_CONST 0\n"
                                                 " DIV\n RET\n"));
  // The path is passed as $0, so the shell needs no quoting of it inside the command text. ">&-"
  // closes descriptor 1 before the program starts, and its write then fails with EBADF.
  const auto sin_salida = zovezodid::prueba::ejecutar({"/bin/sh", "-c", "\"$0\" >&-", imprime});
  EXPECT_EQ(sin_salida.estado, 1);
  EXPECT_EQ(sin_salida.error, kFatal);
  const auto sin_error = zovezodid::prueba::ejecutar({"/bin/sh", "-c", "\"$0\" 2>&-", falla});
  // The division 0 by 0 is fatal, but its message has nowhere to go. The failed write of that
  // message must neither change the status nor send the program back into its own error path.
  EXPECT_EQ(sin_error.estado, 1);
  EXPECT_EQ(sin_error.error, "");
}

}  // namespace
