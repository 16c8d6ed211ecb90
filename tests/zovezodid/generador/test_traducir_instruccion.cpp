// Code of every opcode but CALL_NATIVE. Each row: the instruction, the code
// appended ([x] a rel32 to x, {x} a label defined there).

#include <gtest/gtest.h>

#include <string>

#include "tests/comun/constructor_modulo.h"
#include "tests/zovezodid/x64/hex.h"
#include "zovezodid/generador/traducir_instruccion.h"
#include "zovezodid/pcode/cargador.h"
#include "zovezodid/pcode/opcodes.h"

using namespace zovezodid;
using ::prueba::normal;
using ::prueba::vista;

namespace {

// Constants 0 to 6 of the module the rows refer to.
ModuloPcode modulo_de_constantes() {
  // The rows name constants by number, so the order of these calls is fixed and a new constant
  // belongs at the end. 3 and 5 repeat one text so that CadenasIgualesCompartenUnRegistro can tell
  // a shared record from two.
  zovezodid::prueba::ConstructorModulo m;
  m.entero(-1);                                 // 0
  m.entero(INT64_MIN);                          // 1
  m.real(1.0);                                  // 2
  m.cadena("hola");                             // 3
  m.cadena("");                                 // 4
  m.cadena("hola");                             // 5
  m.entero(0x0102030405060708);                 // 6
  m.principal().op("PUSH_NULO").op("RET");
  return cargar_modulo_v110(m.bytes());
}

struct Fila {
  InstruccionPcode ins;
  const char* esperado;
};

// Each call starts from a new buffer, which is why a string constant comes out as dato:0 whichever
// row ran before. ip matters just to the operators, whose labels carry it; the fixed sequences
// must not depend on the default 7.
std::string traducir(const ModuloPcode& m, const InstruccionPcode& ins, int64_t ip = 7) {
  BufferCodigo b = nuevo_buffer_codigo_disperso();
  traducir_instruccion(b, m, ip, ins);
  return vista(b);
}

}  // namespace

TEST(TraducirInstruccion, SecuenciasFijas) {
  const ModuloPcode m = modulo_de_constantes();
  // A value takes 16 bytes: the payload on top of the stack and the type tag above it at offset 8,
  // with 2 for an integer, 3 for a string and 5 for a real. Offsets follow from that. Local n lies
  // at -16 * (n + 1), so local 2 is at -48, written D0 FF FF FF; global n lies at 16 * n, so
  // global 5 is at 0x50. Calls drop 16 bytes per argument: CALL with 2 drops 0x20 and NEW_ARRAY
  // with 3 drops 0x30. With none the adjustment is still emitted, with a zero.
  const Fila filas[] = {
      {{PUSH_NULO}, "48 B8 00 00 00 00 00 00 00 00 BA 00 00 00 00 52 50"},
      {{PUSH_FALSO}, "48 B8 00 00 00 00 00 00 00 00 BA 01 00 00 00 52 50"},
      {{PUSH_VERDADERO}, "48 B8 01 00 00 00 00 00 00 00 BA 01 00 00 00 52 50"},
      {{PUSH_CONST, 0}, "48 B8 FF FF FF FF FF FF FF FF BA 02 00 00 00 52 50"},
      {{PUSH_CONST, 1}, "48 B8 00 00 00 00 00 00 00 80 BA 02 00 00 00 52 50"},
      {{PUSH_CONST, 2}, "48 B8 00 00 00 00 00 00 F0 3F BA 05 00 00 00 52 50"},
      {{PUSH_CONST, 6}, "48 B8 08 07 06 05 04 03 02 01 BA 02 00 00 00 52 50"},
      {{PUSH_CONST, 3}, "48 8D 05 [dato:0] BA 03 00 00 00 52 50"},
      {{POP}, "58 5A"},
      {{DUP}, "48 8B 04 24 48 8B 54 24 08 52 50"},
      {{LOAD_LOCAL, 0}, "48 8B 85 F0 FF FF FF 48 8B 95 F8 FF FF FF 52 50"},
      {{STORE_LOCAL, 2}, "48 8B 04 24 48 8B 54 24 08 48 89 85 D0 FF FF FF 48 89 95 D8 FF FF FF"},
      {{LOAD_GLOBAL, 1}, "49 8B 87 10 00 00 00 49 8B 97 18 00 00 00 52 50"},
      {{STORE_GLOBAL, 5}, "48 8B 04 24 48 8B 54 24 08 49 89 87 50 00 00 00 49 89 97 58 00 00 00"},
      {{NOT}, "58 5A E8 [xreal_truth] 48 85 C0 0F 94 C0 0F B6 C0 BA 01 00 00 00 52 50"},
      {{JMP, 8}, "E9 [ip:8]"},
      {{JMP_FALSO, 1234}, "58 5A E8 [xreal_truth] 48 85 C0 0F 84 [ip:1234]"},
      {{JMP_VERDADERO, 0}, "58 5A E8 [xreal_truth] 48 85 C0 0F 85 [ip:0]"},
      {{CALL, 3, 2}, "E8 [fn:3] 48 81 C4 20 00 00 00 52 50"},
      {{CALL, 12, 0}, "E8 [fn:12] 48 81 C4 00 00 00 00 52 50"},
      {{RET}, "58 5A 48 89 EC 5D 49 FF CD C3"},
      {{NEW_ARRAY, 3}, "B9 03 00 00 00 E8 [xh_array] 48 81 C4 30 00 00 00 52 50"},
      {{NEW_ARRAY, 0}, "B9 00 00 00 00 E8 [xh_array] 48 81 C4 00 00 00 00 52 50"},
      {{INDEX}, "E8 [xh_index] 48 81 C4 20 00 00 00 52 50"},
      {{SET_INDEX}, "E8 [xh_set] 48 81 C4 30 00 00 00 52 50"},
  };
  for (const Fila& f : filas) {
    EXPECT_EQ(traducir(m, f.ins), normal(f.esperado)) << tabla_opcodes[f.ins.opcode].nombre << " " << f.ins.a;
  }
}

// The operators go to their templates with the instruction's index: the
// local labels carry it, and the real path is tested first.
TEST(TraducirInstruccion, OperadoresConSuIndice) {
  const ModuloPcode m = modulo_de_constantes();
  // comienzo need only match the start of the code, while etiqueta may be defined anywhere in it.
  // The 05 compared first is the tag of a real, the same one PUSH_CONST gives for 1.0.
  const struct {
    int opcode;
    const char* comienzo;
    const char* etiqueta;
  } filas[] = {
      {ADD, "48 83 7C 24 08 05 0F 85 [real:bin:41:otro] BF 0A 00 00 00 E8 [xreal_bin]", "suma:41:cadena"},
      {SUB, "48 83 7C 24 08 05 0F 85 [real:bin:41:otro] BF 0B 00 00 00 E8 [xreal_bin]", "real:bin:41:fin"},
      {DIV, "48 83 7C 24 08 05 0F 85 [real:bin:41:otro] BF 0D 00 00 00 E8 [xreal_bin]", "div:41:normal"},
      {SHR, "48 83 7C 24 08 05 0F 85 [real:bin:41:otro] BF 1C 00 00 00 E8 [xreal_bin]", "real:bin:41:fin"},
      {EQ, "48 83 7C 24 08 05 0F 85 [real:cmp:41:otro] BF 11 00 00 00 E8 [xreal_cmp]", "cmp:41:mismo"},
      {GE, "48 83 7C 24 08 05 0F 85 [real:cmp:41:otro] BF 16 00 00 00 E8 [xreal_cmp]", "cmp:41:resultado"},
      {NEG, "48 83 7C 24 08 05 0F 85 [real:neg:41:otro] E8 [xreal_neg]", "real:neg:41:fin"},
  };
  for (const auto& f : filas) {
    // Index 41 differs from the default 7, so a template that ignored the index it is given would
    // not produce these labels.
    const std::string v = traducir(m, InstruccionPcode{f.opcode}, 41);
    EXPECT_EQ(v.rfind(normal(f.comienzo), 0), 0u) << tabla_opcodes[f.opcode].nombre << ": " << v;
    // The braces ask for the definition of the label; a jump to it, shown in square brackets,
    // would not be enough.
    EXPECT_NE(v.find("{" + std::string(f.etiqueta) + "}"), std::string::npos) << tabla_opcodes[f.opcode].nombre;
  }
  // BNOT has no real path.
  EXPECT_EQ(traducir(m, InstruccionPcode{BNOT}, 41).find("xreal"), std::string::npos);
}

TEST(TraducirInstruccion, CadenasIgualesCompartenUnRegistro) {
  const ModuloPcode m = modulo_de_constantes();
  // One buffer for the three instructions, unlike traducir, which makes a new one per call and so
  // could not show any sharing.
  BufferCodigo b = nuevo_buffer_codigo_disperso();
  traducir_instruccion(b, m, 0, InstruccionPcode{PUSH_CONST, 3});
  traducir_instruccion(b, m, 1, InstruccionPcode{PUSH_CONST, 4});
  traducir_instruccion(b, m, 2, InstruccionPcode{PUSH_CONST, 5});
  // Fatal on a mismatch, because the next lines index both records.
  ASSERT_EQ(b.lista_datos.size(), 2u);
  // A record is the length in 8 little-endian bytes, the text and a newline: 8 + 4 + 1 = 13 for
  // this one. The size is passed explicitly because the length holds zero bytes.
  EXPECT_EQ(b.lista_datos[0].bytes, std::string("\x04\0\0\0\0\0\0\0hola\n", 13));
  EXPECT_EQ(b.lista_datos[1].bytes, std::string("\0\0\0\0\0\0\0\0\n", 9));
  EXPECT_EQ(vista(b), normal("48 8D 05 [dato:0] BA 03 00 00 00 52 50 48 8D 05 [dato:1] BA 03 00 00 00 52 50 "
                             "48 8D 05 [dato:0] BA 03 00 00 00 52 50"));
}

TEST(TraducirInstruccionMuerte, OpcodeSinSecuencia) {
  const ModuloPcode m = modulo_de_constantes();
  // The message must end with the number of the opcode, and the pattern is anchored at both ends,
  // so further output on stderr would fail too.
  for (int op : {33, 38, 255}) {
    EXPECT_EXIT(traducir(m, InstruccionPcode{op, 1, 1}), ::testing::ExitedWithCode(1),
                "^Quivrena: error de ejecucion: backend x86-64: opcode no soportado: " + std::to_string(op) +
                    "\n$")
        << op;
  }
}
