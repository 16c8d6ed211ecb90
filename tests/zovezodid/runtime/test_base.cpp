// The base block as programs reach it: ordering of cadenas, truth of values,
// the stage printer, exit statuses and fatal ends.

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "tests/wine/ejecutar_wine.h"
#include "tests/zovezodid/runtime/comprobar_valores.h"
#include "tests/zovezodid/runtime/programa_a_mano.h"
#include "zovezodid/x64/buffer.h"
#include "zovezodid/x64/codificadores.h"
#include "zovezodid/x64/ensamblador.h"
#include "zovezodid/x64/valores.h"

namespace {

using zovezodid::BufferCodigo;
using zovezodid::prueba::sale;
using zovezodid::prueba::imagen_a_mano;

// The text form of a cadena constant.
std::string literal(const std::string& bytes) {
  std::string s = "\"";
  static const char* hex = "0123456789ABCDEF";
  for (unsigned char c : bytes) {
    s += "\\x";
    s += hex[c >> 4];
    s += hex[c & 15];
  }
  return s + "\"";
}

struct Orden {
  std::string izquierda;
  std::string derecha;
  int orden;  // -1, 0 or 1
};

void PrintTo(const Orden& o, std::ostream* os) {
  *os << literal(o.izquierda) << " " << literal(o.derecha) << " " << o.orden;
}

class OrdenCadenas : public ::testing::TestWithParam<Orden> {};

// The six comparisons of the two cadenas, the right one once as a literal
// and once rebuilt by concatenation (another object, same bytes).
TEST_P(OrdenCadenas, LasSeisComparaciones) {
  const Orden& o = GetParam();
  std::string texto = "version 10\ncadena " + literal(o.izquierda) + "\ncadena " +
                      literal(o.derecha) + "\ncadena \"\"\nprincipal 0\n";
  std::string esperado;
  const char* ops[] = {"LT", "LE", "GT", "GE", "EQ", "NE"};
  const bool valores[] = {o.orden < 0, o.orden <= 0, o.orden > 0,
                          o.orden >= 0, o.orden == 0, o.orden != 0};
  for (int copia = 0; copia < 2; ++copia) {
    for (int k = 0; k < 6; ++k) {
      texto += "PUSH_CONST 0\n";
      texto += copia == 0 ? "PUSH_CONST 1\n" : "PUSH_CONST 2\nPUSH_CONST 1\nADD\n";
      texto += std::string(ops[k]) + "\nCALL_NATIVE 0 1\nPOP\n";
      esperado += valores[k] ? "verdadero\n" : "falso\n";
    }
  }
  texto += "PUSH_NULO\nRET\n";
  EXPECT_TRUE(sale(texto, esperado));
}

INSTANTIATE_TEST_SUITE_P(
    Cmpstr, OrdenCadenas,
    ::testing::Values(Orden{"", "", 0}, Orden{"", "a", -1}, Orden{"a", "", 1},
                      Orden{"ab", "abc", -1}, Orden{"abc", "ab", 1}, Orden{"\xFF", "a", 1},
                      Orden{"a", "\xFF", -1}, Orden{"hola", "hola", 0}, Orden{"abd", "abc", 1},
                      Orden{"b", "ab", 1}, Orden{"A", "a", -1},
                      Orden{std::string("a\0b", 3), std::string("a\0c", 3), -1},
                      Orden{std::string("a\0", 2), "a", 1}),
    [](const auto& info) { return "Par" + std::to_string(info.index); });

struct Verdad {
  const char* nombre;
  const char* empujar;  // instructions that leave the value on the stack
  bool verdadero;
};

void PrintTo(const Verdad& v, std::ostream* os) { *os << v.nombre; }

class VerdadValores : public ::testing::TestWithParam<Verdad> {};

TEST_P(VerdadValores, SaltosYNegacion) {
  const Verdad& v = GetParam();
  const std::string texto = std::string(R"(
version 10
cadena ""
cadena "0"
cadena "V"
cadena "F"
entero 0
entero -1
principal 0
)") + v.empujar + R"(
  JMP_FALSO @falso
  PUSH_CONST 2
  JMP @imprimir
@falso:
  PUSH_CONST 3
@imprimir:
  CALL_NATIVE 0 1
  POP
)" + v.empujar + R"(
  JMP_VERDADERO @verdadero
  PUSH_CONST 3
  JMP @imprimir2
@verdadero:
  PUSH_CONST 2
@imprimir2:
  CALL_NATIVE 0 1
  POP
)" + v.empujar + R"(
  NOT
  CALL_NATIVE 0 1
  POP
  PUSH_NULO
  RET
)";
  EXPECT_TRUE(sale(texto, v.verdadero ? "V\nV\nfalso\n" : "F\nF\nverdadero\n"));
}

INSTANTIATE_TEST_SUITE_P(
    Truth, VerdadValores,
    ::testing::Values(Verdad{"CadenaVacia", "PUSH_CONST 0", false},
                      Verdad{"CadenaCero", "PUSH_CONST 1", true},
                      Verdad{"CadenaVaciaHecha", "PUSH_CONST 0\nPUSH_CONST 0\nADD", false},
                      Verdad{"Nulo", "PUSH_NULO", false}, Verdad{"Falso", "PUSH_FALSO", false},
                      Verdad{"Verdadero", "PUSH_VERDADERO", true},
                      Verdad{"EnteroCero", "PUSH_CONST 4", false},
                      Verdad{"EnteroNegativo", "PUSH_CONST 5", true},
                      Verdad{"ArregloVacio", "NEW_ARRAY 0", true},
                      Verdad{"MapaVacio", "CALL_NATIVE 16 0", true}),
    [](const auto& info) { return std::string(info.param.nombre); });

// The stage printer of the base block (print and its entries), which only
// stage programs call: reached here by hand-written code.
TEST(Print, CadaEtiquetaYLosExtremosDeLosEnteros) {
  struct Valor {
    int64_t tag;
    int64_t carga;
  };
  const std::vector<Valor> valores = {{0, 0},  {1, 0},  {1, 1},         {2, 0},
                                      {2, -1}, {2, 42}, {2, INT64_MIN}, {2, INT64_MAX}};
  const std::string imagen = imagen_a_mano([&](BufferCodigo& b) {
    for (const Valor& v : valores) {
      zovezodid::x64_mov_rax(b, v.carga);
      zovezodid::x64_mov_edx(b, v.tag);
      zovezodid::x64_call(b, "print");
    }
    for (const char* t : {"hola", ""}) {
      zovezodid::x64_lea_rax(b, zovezodid::x64_dato(b, zovezodid::registro_literal(t)));
      zovezodid::x64_mov_edx(b, 3);
      zovezodid::x64_call(b, "print");
    }
    // print_int and print_str called directly.
    zovezodid::x64_mov_rax(b, -120);
    zovezodid::x64_call(b, "print_int");
    zovezodid::x64_lea_rax(b, zovezodid::x64_dato(b, zovezodid::registro_literal("fin")));
    zovezodid::x64_call(b, "print_str");
  });
  auto r = wine::ejecutar_imagen_en_wine(imagen);
  EXPECT_EQ(r.estado, 0) << ::testing::PrintToString(r);
  EXPECT_EQ(r.salida,
            "nulo\nfalso\nverdadero\n0\n-1\n42\n-9223372036854775808\n9223372036854775807\n"
            "hola\n\n-120\nfin\n");
}

// cmpstr called by hand: the full 64-bit -1, 0 and 1, and rcx kept.
TEST(Cmpstr, ResultadoDeSesentaYCuatroBitsYRcxIntacto) {
  const std::string imagen = imagen_a_mano([&](BufferCodigo& b) {
    const std::string a = zovezodid::x64_dato(b, zovezodid::registro_literal("a"));
    const std::string bb = zovezodid::x64_dato(b, zovezodid::registro_literal("b"));
    for (auto [izq, der] : {std::pair{a, bb}, std::pair{bb, a}, std::pair{a, a}}) {
      // lea rcx,[rip+izq]; lea rax,[rip+der]; call cmpstr; print_int; then
      // print_str of rcx after the call.
      zovezodid::x64_rel32(b, "\x48\x8D\x0D", izq);
      zovezodid::x64_lea_rax(b, der);
      zovezodid::x64_call(b, "cmpstr");
      zovezodid::x64_emitir(b, "\x51");  // push rcx
      zovezodid::x64_call(b, "print_int");
      zovezodid::x64_emitir(b, "\x58");  // pop rax
      zovezodid::x64_call(b, "print_str");
    }
  });
  auto r = wine::ejecutar_imagen_en_wine(imagen);
  EXPECT_EQ(r.estado, 0) << ::testing::PrintToString(r);
  EXPECT_EQ(r.salida, "-1\na\n1\nb\n0\na\n");
}

TEST(Salida, EstadoCeroAlTerminarElPrincipalSeaCualSeaSuResultado) {
  EXPECT_TRUE(sale(R"(
version 10
entero 7
principal 0
  PUSH_CONST 0
  RET
)",
                   ""));
}

// fatal reached from inside a routine (misaligned stack) after some output:
// status 1, what was written stays, nothing more.
TEST(Salida, FatalDentroDeUnaRutinaTrasEscribir) {
  EXPECT_TRUE(sale(R"(
version 10
cadena "antes"
entero 5
principal 0
  PUSH_CONST 0
  CALL_NATIVE 0 1
  POP
  NEW_ARRAY 0
  PUSH_CONST 1
  INDEX
  CALL_NATIVE 0 1
  POP
  PUSH_NULO
  RET
)",
                   "antes\n", 1));
}

// The empty cadena makes a write of 0 bytes, which succeeds.
TEST(Salida, EscrituraDeCeroBytes) {
  EXPECT_TRUE(sale(R"(
version 10
cadena ""
cadena "x"
principal 0
  PUSH_CONST 0
  CALL_NATIVE 0 1
  POP
  PUSH_CONST 1
  CALL_NATIVE 0 1
  POP
  PUSH_NULO
  RET
)",
                   "\nx\n"));
}

// Standard output closed by the program itself: the first write fails and
// the program ends with status 1.
TEST(Salida, EscrituraFallidaEsFatal) {
  const std::string imagen = imagen_a_mano([](BufferCodigo& b) {
    using namespace zovezodid::x64;
    zovezodid::plantar_simbolo(b, "iat_close", 0x4000F8);  // CloseHandle, KERNEL32 slot 5
    Ensamblador a(b);
    a.mov(rbx, rsp);
    a.and_(rsp, -16);
    a.sub(rsp, 32);
    a.mov(ecx, -11);
    a.call_iat("iat_get");
    a.mov(rcx, rax);
    a.call_iat("iat_close");
    a.mov(rsp, rbx);
    a.lea(rax, etq(a.dato(zovezodid::registro_literal("hola"))));
    a.mov(edx, 3);
    a.call("xh_print");
  });
  auto r = wine::ejecutar_imagen_en_wine(imagen);
  EXPECT_EQ(r.estado, 1) << ::testing::PrintToString(r);
  EXPECT_EQ(r.salida, "");
}

}  // namespace
