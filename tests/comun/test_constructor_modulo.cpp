/*
 * Checks the module builder from two sides: a text description and the equivalent chained calls
 * must give the same bytes, and the loader must read those bytes back as the values put in. Other
 * tests look at the ArchivoPcode in between, where regions are already laid out, or change its
 * fields before serializing it to get a damaged file. Malformed descriptions must throw
 * std::invalid_argument.
 */
#include <gtest/gtest.h>

#include <bit>
#include <stdexcept>

#include "tests/comun/constructor_modulo.h"
#include "zovezodid/pcode/cargador.h"
#include "zovezodid/pcode/opcodes.h"

using namespace zovezodid;
using namespace zovezodid::prueba;

namespace {

// The literal is raw, so the escapes in the cadena line reach modulo_de_texto undecoded and
// decoding them is part of the test.
constexpr const char* kEjemplo = R"(
version 10
entero -7            # constant 0
real 2.5
cadena "ho\x00la\n"
global contador
funcion doble 1 1
  LOAD_LOCAL 0
  DUP
  ADD
  RET
principal 0
  PUSH_CONST 0
  CALL doble 1
  JMP_FALSO @fin
  PUSH_NULO
  POP
@fin:
  PUSH_NULO
  RET 0 0 42
)";

ConstructorModulo ejemplo_por_api() {
  ConstructorModulo m(10);
  m.entero(-7);
  m.real(2.5);
  // The explicit length keeps the zero byte and what follows it; without it the string would end
  // at "ho".
  m.cadena(std::string("ho\0la\n", 6));
  m.global("contador");
  const uint32_t g = m.funcion("doble", 1, 1);
  m.cuerpo(g).op("LOAD_LOCAL", 0).op("DUP").op("ADD").op("RET");
  m.principal()
      .op("PUSH_CONST", 0)
      .op("CALL", g, 1)
      .salto("JMP_FALSO", "fin")
      .op("PUSH_NULO")
      .op("POP")
      .etiqueta("fin")
      .op("PUSH_NULO")
      .op("RET", 0, 0, 42);
  return m;
}

}  // namespace

TEST(ConstructorModulo, TextoYApiDanLosMismosBytes) {
  EXPECT_EQ(modulo_de_texto(kEjemplo), ejemplo_por_api().bytes());
}

TEST(ConstructorModulo, ElCargadorLeeLoQueSeEscribio) {
  const ModuloPcode m = cargar_modulo_v110(modulo_de_texto(kEjemplo));
  EXPECT_EQ(m.version_menor, 10);
  ASSERT_EQ(m.constantes.size(), 3u);
  EXPECT_EQ(m.constantes[0].tipo, 2);
  // -7 in two's complement as eight bytes, lowest first.
  EXPECT_EQ(m.constantes[0].contenido, std::string("\xF9\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8));
  EXPECT_EQ(m.constantes[1].tipo, 5);
  // The shift binds tighter than the |, so this joins the low half with the high half moved up 32
  // bits.
  EXPECT_EQ(leer_u32_en(m.constantes[1].contenido, 0) |
                uint64_t{leer_u32_en(m.constantes[1].contenido, 4)} << 32,
            std::bit_cast<uint64_t>(2.5));
  EXPECT_EQ(m.constantes[2].tipo, 3);
  EXPECT_EQ(m.constantes[2].contenido, std::string("ho\0la\n", 6));
  ASSERT_EQ(m.globales.size(), 1u);
  EXPECT_EQ(m.globales[0], "contador");
  // The main function is laid out after function 1.
  ASSERT_EQ(m.funciones.size(), 2u);
  EXPECT_EQ(m.funciones[0].nombre, "principal");
  // doble takes instructions 0 to 3, so the main region runs from 4 up to, but not including, 11.
  EXPECT_EQ(m.funciones[0].inicio, 4u);
  EXPECT_EQ(m.funciones[0].fin, 11u);
  EXPECT_EQ(m.funciones[1].nombre, "doble");
  EXPECT_EQ(m.funciones[1].parametros, 1u);
  EXPECT_EQ(m.funciones[1].locales, 1u);
  EXPECT_EQ(m.funciones[1].inicio, 0u);
  EXPECT_EQ(m.funciones[1].fin, 4u);
  EXPECT_EQ(m.num_instrucciones, 11u);
  // The label resolves to an absolute index; linea is kept.
  const InstruccionPcode salto = decodificar_instruccion(m, 6);
  EXPECT_EQ(salto.opcode, JMP_FALSO);
  // The label stands before the sixth instruction of the main body: 4 + 5 = 9.
  EXPECT_EQ(salto.a, 9u);
  const InstruccionPcode llamada = decodificar_instruccion(m, 5);
  EXPECT_EQ(llamada.opcode, CALL);
  EXPECT_EQ(llamada.a, 1u);
  EXPECT_EQ(llamada.b, 1u);
  EXPECT_EQ(decodificar_instruccion(m, 10).linea, 42u);
}

TEST(ConstructorModulo, RegionesEnOrdenDeIndiceYPrincipalAlFinal) {
  ConstructorModulo m(7);
  const uint32_t f1 = m.funcion("a", 0, 0);
  const uint32_t f2 = m.funcion("b", 0, 0);
  m.cuerpo(f2).op("PUSH_NULO").op("RET");
  // Filled after f2, yet f1 still gets the first region: the layout follows the function index,
  // not the order of filling.
  m.cuerpo(f1).op("PUSH_NULO").op("PUSH_NULO").op("POP").op("RET");
  m.principal().op("PUSH_NULO").salto_relativo("JMP", 0);
  const ArchivoPcode a = m.archivo();
  EXPECT_EQ(a.version_menor, 7);
  EXPECT_EQ(a.funciones[1].inicio, 0u);
  EXPECT_EQ(a.funciones[1].fin, 4u);
  EXPECT_EQ(a.funciones[2].inicio, 4u);
  EXPECT_EQ(a.funciones[2].fin, 6u);
  EXPECT_EQ(a.funciones[0].inicio, 6u);
  EXPECT_EQ(a.funciones[0].fin, 8u);
  // The relative target 0 counts from the start of the main region, 6, and not from the jump's own
  // index, 7.
  EXPECT_EQ(a.instrucciones[7].a, 6u);
}

TEST(ConstructorModulo, ArchivoRotoEscribeLoQueSeLeDice) {
  ConstructorModulo m(3);
  m.principal().op("PUSH_NULO").op("RET");
  ArchivoPcode a = m.archivo();
  // bytes() writes these fields as they stand, so the header can announce 7 instructions while
  // only two follow.
  a.conteo_instrucciones = 7;
  a.sobrantes = "xy";
  a.firma = "QUIRPD\x01";
  a.funciones[0].fin = 99;
  const std::string b = a.bytes();
  // 24 header bytes, a 4-byte length and the 9 characters of "principal", 16 bytes of function
  // fields, two instructions of 13 bytes and the 2 left over: 81.
  ASSERT_EQ(b.size(), 24u + 4 + 9 + 16 + 2 * 13 + 2);
  EXPECT_EQ(b.substr(0, 8), std::string("QUIRPD\x01\x03", 8));
  EXPECT_EQ(b.substr(20, 4), std::string("\x07\0\0\0", 4));
  // fin is the last of the four 4-byte fields after the name; 99 is 0x63.
  EXPECT_EQ(b.substr(24 + 4 + 9 + 12, 4), std::string("\x63\0\0\0", 4));
  EXPECT_EQ(b.substr(b.size() - 2), "xy");
}

TEST(ConstructorModulo, OpcodePorNumeroAdmiteCualquierByte) {
  ConstructorModulo m;
  m.principal().op(200, 1, 2, 3);
  const ArchivoPcode a = m.archivo();
  // One opcode byte, 200 being 0xC8, then three operands of 4 bytes each, lowest byte first.
  EXPECT_EQ(a.bytes().substr(a.bytes().size() - 13),
            std::string("\xC8\x01\0\0\0\x02\0\0\0\x03\0\0\0", 13));
}

TEST(ConstructorModulo, FallosDelTextoLanzan) {
  // In order: unknown opcode, undefined label, unclosed string, instruction outside a function,
  // missing count, operand that is no number, unknown escape, repeated label.
  const char* casos[] = {
      "principal 0\n  NOPE\n",
      "principal 0\n  JMP @nada\n",
      "cadena \"abierta\n",
      "PUSH_NULO\n",
      "funcion f 1\n",
      "principal 0\n  PUSH_CONST zz\n",
      "cadena \"\\q\"\n",
      "principal 0\n@a:\n@a:\n",
  };
  for (const char* texto : casos)
    EXPECT_THROW(modulo_de_texto(texto), std::invalid_argument) << texto;
  // The chained calls reject an unknown name in op() itself, before any bytes are asked for.
  EXPECT_THROW(ConstructorModulo().principal().op("NOPE"), std::invalid_argument);
}
