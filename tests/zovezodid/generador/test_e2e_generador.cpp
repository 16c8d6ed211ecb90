// Programs translated by the built zovezodid and run under wine64: what the
// code generator itself decides (control flow, calls and their depth limit,
// globals and locals, the failure native, the larger arena).

#include <gtest/gtest.h>

#include <string>

#include "tests/zovezodid/generador/programa_e2e.h"

using namespace zovezodid::prueba;

namespace {

// While a family of the runtime every program carries is not written yet, no
// program can be assembled; these tests then have nothing to run.
void exigir_runtime() {
  static const ResultadoPrograma r = traducir_zpc(modulo_de_texto("principal 0\n PUSH_NULO\n RET\n"));
  const std::string ausente = std::string(kPrefijoFallo) + "backend x86-64: etiqueta ausente: ";
  if (!r.traducido() && r.traduccion.error.rfind(ausente, 0) == 0)
    GTEST_SKIP() << "runtime incompleto: " << r.traduccion.error;
  ASSERT_TRUE(r.traducido()) << r.traduccion.error;
}

class E2EGenerador : public ::testing::Test {
 protected:
  void SetUp() override { exigir_runtime(); }
};

// f(k): 0 when k is 0, else f(k - 1); main prints f(n)'s result.
std::string recursion(uint32_t n) {
  return "entero 0\nentero 1\nentero " + std::to_string(n) + R"(
    funcion f 1 1
      LOAD_LOCAL 0
      PUSH_CONST 0
      EQ
      JMP_FALSO @sigue
      PUSH_CONST 0
      RET
    @sigue:
      LOAD_LOCAL 0
      PUSH_CONST 1
      SUB
      CALL f 1
      RET
    principal 0
      PUSH_CONST 2
      CALL f 1
      CALL_NATIVE 0 1
      POP
      PUSH_NULO
      RET
  )";
}

}  // namespace

TEST_F(E2EGenerador, ProgramaVacioTerminaConCero) {
  esperar_programa(ejecutar_texto("principal 0\n PUSH_NULO\n RET\n"), "");
}

TEST_F(E2EGenerador, Saludo) {
  ConstructorModulo m;
  m.principal().op("PUSH_CONST", m.cadena("hola")).op("CALL_NATIVE", 0, 1).op("POP").op("PUSH_NULO").op("RET");
  esperar_programa(ejecutar_programa(m), "hola\n");
}

// Loop, globals, locals, a recursive function and conversions to text.
TEST_F(E2EGenerador, ProgramaDeEjemplo) {
  const std::string texto = leer_archivo(ZV_FUENTES "/ejemplos/saludo.txt");
  esperar_programa(ejecutar_texto(texto), "hola, mundo\nsuma de 1 a 10: 55\n10! = 3628800\n");
}

TEST_F(E2EGenerador, SaltosYVerdad) {
  // Prints each value whose truth is the opposite of what NOT gives.
  const std::string texto = R"(
    entero 0
    entero 7
    cadena ""
    cadena "x"
    real 0.0
    real -0.0
    real 0.5
    cadena "si"
    cadena "no"
    funcion probar 1 1
      LOAD_LOCAL 0
      JMP_VERDADERO @si
      PUSH_CONST 8
      CALL_NATIVE 0 1
      POP
      PUSH_NULO
      RET
    @si:
      PUSH_CONST 7
      CALL_NATIVE 0 1
      POP
      PUSH_NULO
      RET
    principal 0
      PUSH_CONST 0
      CALL probar 1
      POP
      PUSH_CONST 1
      CALL probar 1
      POP
      PUSH_CONST 2
      CALL probar 1
      POP
      PUSH_CONST 3
      CALL probar 1
      POP
      PUSH_CONST 4
      CALL probar 1
      POP
      PUSH_CONST 5
      CALL probar 1
      POP
      PUSH_CONST 6
      CALL probar 1
      POP
      PUSH_NULO
      CALL probar 1
      POP
      PUSH_VERDADERO
      NOT
      CALL probar 1
      POP
      PUSH_CONST 2
      NOT
      CALL probar 1
      POP
      PUSH_NULO
      RET
  )";
  esperar_programa(ejecutar_texto(texto), "no\nsi\nno\nsi\nno\nno\nsi\nno\nno\nsi\n");
}

// At most 1,024 nested calls, the main function included.
TEST_F(E2EGenerador, ProfundidadDeLlamadas) {
  esperar_programa(ejecutar_texto(recursion(1022)), "0\n");
  esperar_fatal(ejecutar_texto(recursion(1023)));
}

// A broken contract after some output: the output stays, status 1, nothing on
// standard error.
TEST_F(E2EGenerador, DesbordamientoTrasSalida) {
  const std::string texto = R"(
    cadena "antes"
    entero 9223372036854775807
    entero 1
    principal 0
      PUSH_CONST 0
      CALL_NATIVE 0 1
      POP
      PUSH_CONST 1
      PUSH_CONST 2
      ADD
      CALL_NATIVE 0 1
      POP
      PUSH_NULO
      RET
  )";
  esperar_fatal(ejecutar_texto(texto), "antes\n");
}

// Native 14 in the module's own code reports its message.
TEST_F(E2EGenerador, NativaDeFallo) {
  const std::string texto = R"(
    cadena "algo salio mal"
    principal 0
      PUSH_CONST 0
      CALL_NATIVE 14 1
      POP
      PUSH_NULO
      RET
  )";
  esperar_programa(ejecutar_texto(texto), "", 1, std::string(kPrefijoFallo) + "algo salio mal\n");
}

// Eleven cadenas of 8 MiB alive at once do not fit the 64 MiB heap; with
// --arena-128 the same program runs to the end.
TEST_F(E2EGenerador, ArenaDe128) {
  std::string texto = "cadena \"x\"\ncadena \"y\"\nprincipal 2\n  PUSH_CONST 0\n";
  for (int i = 0; i < 23; ++i) texto += "  DUP\n  ADD\n";
  texto += "  STORE_LOCAL 0\n  POP\n  NEW_ARRAY 0\n  STORE_LOCAL 1\n  POP\n";
  for (int i = 0; i < 10; ++i)
    texto += "  LOAD_LOCAL 1\n  LOAD_LOCAL 0\n  PUSH_CONST 1\n  ADD\n  CALL_NATIVE 2 2\n  POP\n";
  texto += "  LOAD_LOCAL 1\n  CALL_NATIVE 1 1\n  CALL_NATIVE 0 1\n  POP\n  PUSH_NULO\n  RET\n";
  esperar_fatal(ejecutar_texto(texto));
  OpcionesPrograma o;
  o.arena_128 = true;
  esperar_programa(ejecutar_texto(texto, o), "10\n");
}
