// The text form of p-code modules that the build turns into embedded bytes.

#include <gtest/gtest.h>

#include <string>

#include "zovezodid/pcode/cargador.h"
#include "zovezodid/pcode/opcodes.h"
#include "zovezodid/runtime/realbits/texto_pcode.h"

using namespace zovezodid;

namespace {

// Assembles p-code source text into module bytes, loads them back with cargar_modulo_v12 and
// checks what the loader sees, so the assembler and the loader are tested against each other. The
// sample text covers named constants, locals, labels, escapes and both kinds of call. A second
// test feeds broken texts and compares the whole message, line number included. Instruction
// indices and line numbers in the checks are counted from the sample, so inserting a line or an
// instruction there shifts them.
const char* kDoble = R"(version 1          # level 1.1
const DOS 2
funcion doble
  parametros x
  locales t
  LOAD_LOCAL x; PUSH_CONST DOS; MUL; STORE_LOCAL t; POP
  LOAD_LOCAL t; RET
principal
  PUSH_CONST 21; CALL doble; CALL_NATIVE 0; POP
arriba:
  PUSH_CONST "a;#\"\x41\n"; CALL_NATIVE 1 1; PUSH_CONST -3; GT; JMP_FALSO arriba
  PUSH_NULO; RET
)";

TEST(TextoPcode, EnsamblaFuncionesConstantesEtiquetasYLineas) {
  const auto r = texto_pcode::ensamblar(kDoble);
  ASSERT_EQ(r.error, "");
  const ModuloPcode m = cargar_modulo_v12(r.bytes);
  EXPECT_EQ(m.version_menor, 1);
  ASSERT_EQ(m.funciones.size(), 2u);
  // The main function gets index 0 even though its code comes second in the text. That is why
  // doble covers instructions 0 to 6, main starts at 7, and CALL doble carries index 1.
  EXPECT_EQ(m.funciones[0].nombre, "<principal>");
  EXPECT_EQ(m.funciones[1].nombre, "doble");
  EXPECT_EQ(m.funciones[1].parametros, 1u);
  // Parameters count as locals too: x and t make 2.
  EXPECT_EQ(m.funciones[1].locales, 2u);
  EXPECT_EQ(m.funciones[1].inicio, 0u);
  EXPECT_EQ(m.funciones[1].fin, 7u);
  EXPECT_EQ(m.funciones[0].inicio, 7u);
  EXPECT_EQ(m.funciones[0].fin, m.num_instrucciones);

  // One constant per PUSH_CONST, in code order.
  ASSERT_EQ(m.constantes.size(), 4u);
  EXPECT_EQ(m.constantes[0].tipo, 2);
  // Integers are eight bytes, lowest first. The explicit length is needed because a plain literal
  // would end at the first zero byte.
  EXPECT_EQ(m.constantes[0].contenido, std::string("\x02\0\0\0\0\0\0\0", 8));
  EXPECT_EQ(m.constantes[1].contenido, std::string("\x15\0\0\0\0\0\0\0", 8));
  EXPECT_EQ(m.constantes[2].tipo, 3);
  // Inside quotes, ; and # are ordinary characters and the assembler resolves the escapes itself:
  // the raw literal hands it \x41 as four characters, which become A.
  EXPECT_EQ(m.constantes[2].contenido, "a;#\"A\n");
  EXPECT_EQ(m.constantes[3].contenido, std::string("\xFD\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8));

  const InstruccionPcode push = decodificar_instruccion(m, 1);
  EXPECT_EQ(push.opcode, PUSH_CONST);
  EXPECT_EQ(push.a, 0u);
  EXPECT_EQ(push.linea, 6u);  // line of the text
  const InstruccionPcode llamada = decodificar_instruccion(m, 8);
  EXPECT_EQ(llamada.opcode, CALL);
  EXPECT_EQ(llamada.a, 1u);
  EXPECT_EQ(llamada.b, 1u);  // from the callee
  const InstruccionPcode nativa = decodificar_instruccion(m, 9);
  EXPECT_EQ(nativa.b, 1u);  // from the native's arity
  const InstruccionPcode salto = decodificar_instruccion(m, 15);
  EXPECT_EQ(salto.opcode, JMP_FALSO);
  // Seven instructions of doble plus the four before the label put arriba at 11, counted over the
  // whole module and not from the start of main.
  EXPECT_EQ(salto.a, 11u);  // "arriba", absolute
}

TEST(TextoPcode, FallosConSuLinea) {
  struct Caso {
    const char* texto;
    const char* error;
  };
  const Caso casos[] = {
      {"principal\n PUSH_NULO; RET\n", "linea 3: falta la version"},
      {"version 0\n", "linea 2: falta la funcion principal"},
      {"version 0\nprincipal\n JMP fuera\n", "linea 3: JMP: etiqueta desconocida: fuera"},
      {"version 0\nprincipal\n LOAD_LOCAL x\n", "linea 3: LOAD_LOCAL: local desconocida: x"},
      {"version 0\nprincipal\n PUSH_CONST NADA\n", "linea 3: PUSH_CONST: constante desconocida: NADA"},
      {"version 0\nprincipal\n CALL g\n", "linea 3: CALL: funcion desconocida: g"},
      {"version 0\nprincipal\n SALTA\n", "linea 3: opcode desconocido: SALTA"},
      {"version 0\nprincipal\n RET 1\n", "linea 3: RET: numero de operandos"},
      {"version 0\nPUSH_NULO\n", "linea 2: instruccion fuera de funcion"},
      {"version 0\nprincipal\na:\na:\n RET\n", "linea 4: etiqueta repetida: a"},
      {"version 0\nprincipal\n RET\nfin:\n", "linea 2: etiqueta sin instruccion detras: fin"},
      {"version 0\nprincipal\n PUSH_CONST \"abc\n", "linea 3: texto sin cerrar"},
      {"version 0\nprincipal\n PUSH_CONST \"\\q\"\n", "linea 3: escape desconocido \\q"},
      {"version 0\nfuncion f\n RET\nfuncion f\n", "linea 4: funcion repetida: f"},
      {"version 0\nprincipal\n RET\n locales x\n", "linea 4: locales despues del codigo"},
      {"version 11\n", "linea 1: version invalida"},
      {"version 0\nprincipal\n PUSH_NULO @\n", "linea 3: caracter inesperado '@'"},
  };
  for (const auto& c : casos) {
    const auto r = texto_pcode::ensamblar(c.texto);
    EXPECT_EQ(r.error, c.error) << c.texto;
    // A failed assembly gives no partial module, so bytes stay empty whenever error is set.
    EXPECT_TRUE(r.bytes.empty());
  }
}

}  // namespace
