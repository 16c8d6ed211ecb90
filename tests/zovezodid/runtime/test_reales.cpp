// Reals, text conversions and native 20, end to end: modules translated by
// the built zovezodid and run under wine64. Corpora are batched into a few
// programs; each fatal case is a program of its own.

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "tests/zovezodid/generador/programa_e2e.h"
#include "tests/zovezodid/runtime/corpus_reales.h"

using namespace zovezodid::prueba;

namespace {

// Reinterprets the eight bytes without any conversion, so -0.0 keeps its sign bit and a subnormal
// keeps its exact pattern. Its inverse, real(), builds the smallest subnormal as real(1).
uint64_t bits(double d) { return std::bit_cast<uint64_t>(d); }
double real(uint64_t b) { return std::bit_cast<double>(b); }

// The first line where two outputs differ, for short failure messages.
std::string primera_diferencia(const std::string& obtenido, const std::string& esperado) {
  // Walks the common prefix and remembers the number and start of the current line. Since both
  // texts are equal up to i, inicio is a valid position in both: "1\n2\n" against "1\n3\n" stops
  // at i = 2 with linea 2 and inicio 2.
  size_t i = 0, linea = 1, inicio = 0;
  while (i < obtenido.size() && i < esperado.size() && obtenido[i] == esperado[i]) {
    if (obtenido[i] == '\n') ++linea, inicio = i + 1;
    ++i;
  }
  // Equality needs both texts to end together. When one is a prefix of the other the code goes on,
  // and the text that ended can show an empty line, since substr accepts a start equal to the
  // size.
  if (i == obtenido.size() && i == esperado.size()) return "";
  auto linea_de = [&](const std::string& s) {
    // A last line without a newline runs to the end of the text; an npos length makes substr take
    // the rest.
    const size_t fin = s.find('\n', inicio);
    return s.substr(inicio, fin == std::string::npos ? std::string::npos : fin - inicio);
  };
  return "linea " + std::to_string(linea) + ": obtenido '" + linea_de(obtenido) +
         "', esperado '" + linea_de(esperado) + "'";
}

// Checks the translation first: the ASSERT leaves this function, so state and output are not
// examined for a module that was not translated. It does not stop the calling test.
void esperar_salida(const ResultadoPrograma& r, const std::string& esperado) {
  ASSERT_TRUE(r.traducido()) << r.traduccion.error;
  EXPECT_EQ(r.estado(), 0) << r.errores();
  EXPECT_EQ(r.errores(), "");
  EXPECT_EQ(primera_diferencia(r.salida(), esperado), "");
}

// Prints the value on top of the stack and drops it.
void imprimir(CuerpoFuncion& p) { p.op("CALL_NATIVE", 0, 1).op("POP"); }

// Must come last in a body: RET returns the nulo pushed here, and anything that should be printed
// has to be emitted before it.
void terminar(CuerpoFuncion& p) { p.op("PUSH_NULO").op("RET"); }

// ---- printing

TEST(RealesE2E, ImprimeConDiecisieteCifrasComoPrintf) {
  const auto corpus = corpus_reales::bits_para_imprimir(8000, 77);
  // Guards against a corpus that came out small: with an empty one, both the expected and the real
  // output would be empty and the comparison would pass without testing anything.
  ASSERT_GT(corpus.size(), 12000u);
  ConstructorModulo m;
  std::string esperado;
  // Values are added to the module and to the expected text in the same order, one line each, so
  // the line number in a failure is also the position in the corpus, counted from one.
  for (uint64_t b : corpus) {
    m.principal().op("PUSH_CONST", m.real_bits(b));
    imprimir(m.principal());
    esperado += corpus_reales::texto_17(b) + "\n";
  }
  terminar(m.principal());
  esperar_salida(ejecutar_programa(m), esperado);
}

TEST(RealesE2E, TextoDeRealesPorLaNativa5) {
  const auto corpus = corpus_reales::bits_para_imprimir(1500, 78);
  ConstructorModulo m;
  std::string esperado;
  // The step of two sends half of the corpus through native 5, which turns the real into text
  // before native 0 prints it. The expected line is the same one that printing the real directly
  // gives.
  for (size_t i = 0; i < corpus.size(); i += 2) {
    m.principal().op("PUSH_CONST", m.real_bits(corpus[i])).op("CALL_NATIVE", 5, 1);
    imprimir(m.principal());
    esperado += corpus_reales::texto_17(corpus[i]) + "\n";
  }
  terminar(m.principal());
  esperar_salida(ejecutar_programa(m), esperado);
}

TEST(RealesE2E, EjemplosDelTexto) {
  // The rows sit on both sides of the notation limits of %.17g: exponent 16 is still written in
  // full and 17 is not, while 0.0001 (exponent -4) stays positional and 0.00001 (exponent -5) does
  // not.
  const struct {
    double valor;
    const char* texto;
  } casos[] = {{0.0, "0"},
               {-0.0, "-0"},
               {1.0, "1"},
               {100.0, "100"},
               {2.5, "2.5"},
               {0.1, "0.10000000000000001"},
               {1.0 / 3, "0.33333333333333331"},
               {1e16, "10000000000000000"},
               {1e17, "1e+17"},
               {0.0001, "0.0001"},
               {0.00001, "1.0000000000000001e-05"},
               {DBL_MAX, "1.7976931348623157e+308"},
               {real(1), "4.9406564584124654e-324"}};
  ConstructorModulo m;
  std::string esperado;
  for (const auto& c : casos) {
    // Each value is printed twice, first as a real and then as the text native 5 makes of it, so
    // the expected text holds two equal lines per row.
    m.principal().op("PUSH_CONST", m.real(c.valor));
    imprimir(m.principal());
    m.principal().op("PUSH_CONST", m.real(c.valor)).op("CALL_NATIVE", 5, 1);
    imprimir(m.principal());
    esperado += std::string(c.texto) + "\n" + c.texto + "\n";
  }
  // Inside an arreglo the printer writes a real with the same text.
  m.principal().op("PUSH_CONST", m.entero(1)).op("PUSH_CONST", m.real(2.5));
  // NEW_ARRAY 3 gathers the last three pushed values in the order of pushing, so the entero 1
  // comes first and -0.0 last.
  m.principal().op("PUSH_CONST", m.real(-0.0)).op("NEW_ARRAY", 3);
  imprimir(m.principal());
  esperado += "[1, 2.5, -0]\n";
  terminar(m.principal());
  esperar_salida(ejecutar_programa(m), esperado);
}

// ---- arithmetic, comparison, negation, truth

TEST(RealesE2E, OperacionesComoElProcesador) {
  std::vector<double> valores = {0.0, -0.0, 1.0, -1.0, 0.1, 0.2, 0.3, 2.5, 1e308, -1e308, 1e-308,
                                 1e-320, real(1), 3.0, 1.0 / 3, DBL_MAX, 1e16, 123.456, -7.25};
  // A fixed seed gives the same values on each run with the same C library, so a failure can be
  // repeated.
  std::srand(5);
  for (int i = 0; i < 15; ++i) {
    uint64_t b;
    // The first rand(), shifted by 40, reaches into the exponent field that starts at bit 52, so
    // the XOR can leave that field at 0x7FF. Such a pattern is infinity or NaN and is drawn again;
    // the loop ends with a finite value.
    do b = (uint64_t(std::rand()) << 40) ^ (uint64_t(std::rand()) << 20) ^ uint64_t(std::rand()) ^
           (uint64_t(std::rand() % 2) << 63) ^ (uint64_t(900 + std::rand() % 250) << 52);
    while (((b >> 52) & 0x7FF) >= 0x7FF);
    valores.push_back(real(b));
  }
  ConstructorModulo m;
  auto& p = m.principal();
  std::string esperado;
  const char* ops[] = {"ADD", "SUB", "MUL", "DIV"};
  const char* cmps[] = {"EQ", "NE", "LT", "LE", "GT", "GE"};
  for (size_t i = 0; i < valores.size(); ++i)
    for (double y : valores) {
      const double x = valores[i];
      // The host computes the expected results in the order of ops. A zero divisor of either sign
      // gives NAN here, because y == 0 also holds for -0.0, and the finite check below then drops
      // that division.
      const double r[] = {x + y, x - y, x * y, y == 0 ? NAN : x / y};
      for (int k = 0; k < 4; ++k) {
        if (!std::isfinite(r[k])) continue;  // those end the program: tested one by one
        p.op("PUSH_CONST", m.real(x)).op("PUSH_CONST", m.real(y)).op(ops[k]);
        imprimir(p);
        esperado += corpus_reales::texto_17(bits(r[k])) + "\n";
      }
      // Comparisons are emitted for the x at indices 0, 3, 6 and so on, against all values of y,
      // in the order of cmps.
      if (i % 3 == 0) {
        const bool c[] = {x == y, x != y, x < y, x <= y, x > y, x >= y};
        for (int k = 0; k < 6; ++k) {
          p.op("PUSH_CONST", m.real(x)).op("PUSH_CONST", m.real(y)).op(cmps[k]);
          imprimir(p);
          esperado += c[k] ? "verdadero\n" : "falso\n";
        }
      }
    }
  // NEG flips the sign of zeros too, so 0.0 is expected to print "-0". NOT treats both zeros as
  // false and yields verdadero for them; subnormals such as real(1) count as true.
  for (double x : valores) {
    p.op("PUSH_CONST", m.real(x)).op("NEG");
    imprimir(p);
    esperado += corpus_reales::texto_17(bits(-x)) + "\n";
    p.op("PUSH_CONST", m.real(x)).op("NOT");
    imprimir(p);
    esperado += x == 0 ? "verdadero\n" : "falso\n";
  }
  terminar(p);
  esperar_salida(ejecutar_programa(m), esperado);
}

TEST(RealesE2E, CasosDeBorde) {
  ConstructorModulo m;
  auto& p = m.principal();
  // Pushes x before y, which makes x the left operand. The values dos prints have no expected text
  // added here: the literal at the end of the test must list them in the same order.
  auto dos = [&](double x, double y, const char* op) {
    p.op("PUSH_CONST", m.real(x)).op("PUSH_CONST", m.real(y)).op(op);
    imprimir(p);
  };
  dos(0.0, 1.0, "DIV");         // 0
  dos(1e-308, 1e10, "DIV");     // subnormal
  dos(-1e-308, 1e300, "DIV");   // underflows to -0
  dos(0.0, -0.0, "EQ");         // verdadero
  dos(-0.0, 0.0, "LT");         // falso
  dos(0.1 + 0.2, 0.3, "GT");    // verdadero
  // EQ and NE accept operands of different kinds and find them unequal without converting: entero
  // 2 is not real 2.0. The ordering LT on the same pair is fatal, as the case EnteroMenorQueReal
  // shows.
  p.op("PUSH_CONST", m.entero(2)).op("PUSH_CONST", m.real(2.0)).op("EQ");
  imprimir(p);  // falso
  p.op("PUSH_CONST", m.entero(2)).op("PUSH_CONST", m.real(2.0)).op("NE");
  imprimir(p);  // verdadero
  p.op("PUSH_CONST", m.cadena("2")).op("PUSH_CONST", m.real(2.0)).op("EQ");
  imprimir(p);  // falso
  p.op("PUSH_CONST", m.real(0.0)).op("NEG");
  imprimir(p);  // -0
  // Truth in jumps: -0.0 is false, a subnormal true.
  for (double x : {-0.0, real(1)}) {
    p.op("PUSH_CONST", m.real(x));
    // Both rounds append to one body, so each needs its own label; a repeated name would clash.
    // For -0.0 the jump is taken and skips the print, while real(1) falls through, which is why
    // "cierto" is expected once.
    p.salto("JMP_FALSO", x == 0 ? "f1" : "f2");
    p.op("PUSH_CONST", m.cadena("cierto"));
    imprimir(p);
    p.etiqueta(x == 0 ? "f1" : "f2");
  }
  terminar(p);
  esperar_salida(ejecutar_programa(m),
                 "0\n" + corpus_reales::texto_17(bits(1e-308 / 1e10)) +
                     "\n-0\nverdadero\nfalso\nverdadero\nfalso\nverdadero\nfalso\n-0\ncierto\n");
}

// ---- conversions

TEST(RealesE2E, ConversionesEntreEnterosYReales) {
  ConstructorModulo m;
  auto& p = m.principal();
  std::string esperado;
  // The expected text comes from the host's own conversion, which rounds to the nearest double
  // and, on a tie, to the even one.
  auto a_real = [&](int64_t v) {
    p.op("PUSH_CONST", m.entero(v)).op("CALL_NATIVE", 20, 1);
    imprimir(p);
    esperado += corpus_reales::texto_17(bits(static_cast<double>(v))) + "\n";
  };
  // Above 2^53 not all enteros have a double: 2^53 + 1 is a tie that goes down to
  // 9007199254740992, and 2^53 + 3 one that goes up to 9007199254740996. INT64_MAX rounds up to
  // 2^63.
  for (int64_t v : {int64_t{0}, int64_t{-7}, int64_t{1} << 53, (int64_t{1} << 53) + 1,
                    (int64_t{1} << 53) + 3, INT64_MAX, INT64_MIN, int64_t{123456789012345678}})
    a_real(v);
  // Native 20 also takes a real and gives the same value back.
  p.op("PUSH_CONST", m.real(2.5)).op("CALL_NATIVE", 20, 1);
  imprimir(p);
  esperado += "2.5\n";
  auto a_entero = [&](double x, const char* texto) {
    p.op("PUSH_CONST", m.real(x)).op("CALL_NATIVE", 6, 1);
    imprimir(p);
    esperado += std::string(texto) + "\n";
  };
  // Native 6 drops the fraction towards zero, so -2.9 becomes -2 and not -3, and -0.0 becomes a
  // plain 0.
  a_entero(2.9, "2");
  a_entero(-2.9, "-2");
  a_entero(-0.0, "0");
  a_entero(0.5, "0");
  // These two are the ends of the accepted range. -2^63 is exactly representable, and
  // 9223372036854774784 = 2^63 - 1024 is the largest double below 2^63; 2^63 itself is fatal, see
  // RealDosA63AEntero.
  a_entero(-9223372036854775808.0, "-9223372036854775808");
  a_entero(9223372036854774784.0, "9223372036854774784");
  a_entero(1e18, "1000000000000000000");
  p.op("PUSH_VERDADERO").op("CALL_NATIVE", 6, 1);
  imprimir(p);
  p.op("PUSH_FALSO").op("CALL_NATIVE", 6, 1);
  imprimir(p);
  p.op("PUSH_CONST", m.entero(-42)).op("CALL_NATIVE", 6, 1);
  imprimir(p);
  esperado += "1\n0\n-42\n";
  terminar(p);
  esperar_salida(ejecutar_programa(m), esperado);
}

TEST(RealesE2E, TextoDeValoresEnterosYLeidos) {
  ConstructorModulo m;
  auto& p = m.principal();
  std::string esperado;
  // Native 5 of each kind of value, joined with "|" by native 15 and printed.
  const std::vector<std::function<void()>> valores = {
      [&] { p.op("PUSH_CONST", m.entero(0)); },
      [&] { p.op("PUSH_CONST", m.entero(-1)); },
      [&] { p.op("PUSH_CONST", m.entero(INT64_MIN)); },
      [&] { p.op("PUSH_CONST", m.entero(INT64_MAX)); },
      [&] { p.op("PUSH_CONST", m.entero(1234567890)); },
      [&] { p.op("PUSH_NULO"); },
      [&] { p.op("PUSH_VERDADERO"); },
      [&] { p.op("PUSH_FALSO"); },
      [&] { p.op("NEW_ARRAY", 0); },
      [&] { p.op("CALL_NATIVE", 16, 0); },
      [&] { p.op("PUSH_CONST", m.cadena("tal cual")); },
      [&] { p.op("PUSH_CONST", m.cadena("")); },
      [&] { p.op("PUSH_CONST", m.real(-2.5e-7)); },
  };
  // Each entry leaves one value, which native 5 replaces with its text. The texts pile up on the
  // stack until NEW_ARRAY collects them, so nothing may be popped in between.
  for (const auto& v : valores) {
    v();
    p.op("CALL_NATIVE", 5, 1);
  }
  // The operand has to match the number of texts on the stack. The join that follows also proves
  // that native 5 returned a cadena each time, since an element of another kind is fatal in native
  // 15.
  p.op("NEW_ARRAY", static_cast<uint32_t>(valores.size()));
  p.op("PUSH_CONST", m.cadena("|")).op("CALL_NATIVE", 15, 2);
  imprimir(p);
  esperado +=
      "0|-1|-9223372036854775808|9223372036854775807|1234567890|nulo|verdadero|falso|<arreglo>|"
      "<mapa>|tal cual||-2.4999999999999999e-07\n";

  // Native 6 on cadenas.
  for (const char* t : {"+5", "-0", "007", "0", "9223372036854775807", "-9223372036854775808",
                        "922337203685477580", "-922337203685477580"}) {
    p.op("PUSH_CONST", m.cadena(t)).op("CALL_NATIVE", 6, 1);
    imprimir(p);
    // strtoll gives the value and to_string its normal form, so "+5" is expected as 5, "007" as 7
    // and "-0" as 0.
    esperado += std::to_string(std::strtoll(t, nullptr, 10)) + "\n";
  }

  // Joins: empty list, one element, several, empty separator and elements.
  auto junta = [&](const std::vector<std::string>& partes, const std::string& sep) {
    // The join is emitted twice because native 1 consumes the joined text to give its length. The
    // first round prints the length in bytes and the second the text.
    for (const auto& s : partes) p.op("PUSH_CONST", m.cadena(s));
    p.op("NEW_ARRAY", static_cast<uint32_t>(partes.size()));
    p.op("PUSH_CONST", m.cadena(sep)).op("CALL_NATIVE", 15, 2);
    p.op("CALL_NATIVE", 1, 1);  // its length, then the text itself
    imprimir(p);
    for (const auto& s : partes) p.op("PUSH_CONST", m.cadena(s));
    p.op("NEW_ARRAY", static_cast<uint32_t>(partes.size()));
    p.op("PUSH_CONST", m.cadena(sep)).op("CALL_NATIVE", 15, 2);
    imprimir(p);
    std::string r;
    // The separator goes before each element but the first: {"x", "", "y"} with "--" gives
    // "x----y", 6 bytes. An empty list gives "" and the expected lines "0" and an empty one.
    for (size_t i = 0; i < partes.size(); ++i) r += (i ? sep : "") + partes[i];
    esperado += std::to_string(r.size()) + "\n" + r + "\n";
  };
  junta({}, ", ");
  junta({"solo"}, ", ");
  junta({"a", "b", "c"}, ", ");
  junta({"", "", ""}, "");
  junta({"x", "", "y"}, "--");
  terminar(p);
  esperar_salida(ejecutar_programa(m), esperado);
}

// A join of exactly 16 MiB passes; one byte more is fatal.
ConstructorModulo junta_grande(uint32_t copias, uint32_t extra) {
  ConstructorModulo m;
  auto& p = m.principal();
  // Local 0 holds the block of text, local 1 the arreglo and local 2 the loop counter. STORE_LOCAL
  // leaves its value on the stack, hence the POP after each one.
  p.locales = 3;
  // l0 = 4096 bytes of "x" by doubling; l1 = an arreglo of `copias` of it.
  p.op("PUSH_CONST", m.cadena("x")).op("STORE_LOCAL", 0).op("POP");
  // Twelve doublings turn 1 byte into 2^12 = 4096.
  for (int i = 0; i < 12; ++i) p.op("LOAD_LOCAL", 0).op("LOAD_LOCAL", 0).op("ADD").op("STORE_LOCAL", 0).op("POP");
  p.op("NEW_ARRAY", 0).op("STORE_LOCAL", 1).op("POP");
  p.op("PUSH_CONST", m.entero(0)).op("STORE_LOCAL", 2).op("POP");
  p.etiqueta("bucle");
  p.op("LOAD_LOCAL", 2).op("PUSH_CONST", m.entero(copias)).op("LT").salto("JMP_FALSO", "listo");
  // Native 2 appends the block to the arreglo and leaves a result that has to be popped, or the
  // stack would grow with each round.
  p.op("LOAD_LOCAL", 1).op("LOAD_LOCAL", 0).op("CALL_NATIVE", 2, 2).op("POP");
  p.op("LOAD_LOCAL", 2).op("PUSH_CONST", m.entero(1)).op("ADD").op("STORE_LOCAL", 2).op("POP");
  p.salto("JMP", "bucle");
  p.etiqueta("listo");
  // The separator is `extra` bytes long and appears copias - 1 times. The length is printed
  // instead of the text, which keeps the output to one line.
  p.op("LOAD_LOCAL", 1).op("PUSH_CONST", m.cadena(std::string(extra, 'y')));
  p.op("CALL_NATIVE", 15, 2).op("CALL_NATIVE", 1, 1);
  imprimir(p);
  terminar(p);
  return m;
}

TEST(RealesE2E, JuntaDeDieciseisMiB) {
  // 4096 copies of 4096 bytes with an empty separator make exactly 16,777,216 bytes.
  esperar_programa(ejecutar_programa(junta_grande(4096, 0)), "16777216\n");
  // A separator of one byte is used 4095 times, giving 16,781,311 bytes: the separators count
  // towards the limit. In the next case a further copy goes past it by elements alone, with
  // 16,781,312.
  esperar_fatal(ejecutar_programa(junta_grande(4096, 1)));
  esperar_fatal(ejecutar_programa(junta_grande(4097, 0)));
}

// ---- every fatal case, one program each

struct CasoFatal {
  // Also becomes the name of the test, so it must be unique within the suite and made of letters,
  // digits or underscores, as GoogleTest requires.
  const char* nombre;
  // Emits the code under test. It has to leave one value on the stack as if it succeeded, because
  // the test appends a print after it.
  std::function<void(ConstructorModulo&, CuerpoFuncion&)> cuerpo;
};

// GoogleTest finds this function by the type of its argument and uses it to show the parameter;
// without it the message would show raw bytes.
void PrintTo(const CasoFatal& c, std::ostream* os) { *os << c.nombre; }

// Builds an emitter out of two others: x runs first and so supplies the left operand. The captures
// are by value because the result is stored in the parameter list and runs long after this call
// has returned.
std::function<void(ConstructorModulo&, CuerpoFuncion&)> binaria(std::function<void(ConstructorModulo&, CuerpoFuncion&)> x,
                                                               std::function<void(ConstructorModulo&, CuerpoFuncion&)> y,
                                                               const char* op) {
  return [=](ConstructorModulo& m, CuerpoFuncion& p) {
    x(m, p);
    y(m, p);
    p.op(op);
  };
}
// Returns an emitter instead of emitting: the constant is added later, to the module of whichever
// test runs the case. E and C do the same for enteros and cadenas.
auto R(double v) {
  return [v](ConstructorModulo& m, CuerpoFuncion& p) { p.op("PUSH_CONST", m.real(v)); };
}
auto E(int64_t v) {
  return [v](ConstructorModulo& m, CuerpoFuncion& p) { p.op("PUSH_CONST", m.entero(v)); };
}
auto C(const char* v) {
  return [v](ConstructorModulo& m, CuerpoFuncion& p) { p.op("PUSH_CONST", m.cadena(v)); };
}
// For an opcode that pushes its value without an operand, such as PUSH_NULO.
auto N(const char* op) {
  return [op](ConstructorModulo&, CuerpoFuncion& p) { p.op(op); };
}
// Calls native n with the one value that x leaves; natives with two arguments need a body of their
// own.
auto nativa(std::function<void(ConstructorModulo&, CuerpoFuncion&)> x, uint32_t n) {
  return [=](ConstructorModulo& m, CuerpoFuncion& p) {
    x(m, p);
    p.op("CALL_NATIVE", n, 1);
  };
}

class RealesFatales : public ::testing::TestWithParam<CasoFatal> {};

TEST_P(RealesFatales, TerminaConUnoSinSalida) {
  ConstructorModulo m;
  auto& p = m.principal();
  GetParam().cuerpo(m, p);
  // If the body fails to end the program, this print puts its value in the output, so a missed
  // check shows up there as well as in the exit state.
  imprimir(p);
  terminar(p);
  esperar_fatal(ejecutar_programa(m));
}

INSTANTIATE_TEST_SUITE_P(
    Casos, RealesFatales,
    ::testing::Values(
        CasoFatal{"RealMasEntero", binaria(R(1.5), E(2), "ADD")},
        CasoFatal{"EnteroMasReal", binaria(E(2), R(1.5), "ADD")},
        CasoFatal{"DivisionPorCero", binaria(R(1.0), R(0.0), "DIV")},
        CasoFatal{"DivisionPorMenosCero", binaria(R(1.0), R(-0.0), "DIV")},
        CasoFatal{"CeroEntreCero", binaria(R(0.0), R(0.0), "DIV")},
        CasoFatal{"Desborde", binaria(R(1e308), R(10.0), "MUL")},
        CasoFatal{"DesbordeSuma", binaria(R(DBL_MAX), R(DBL_MAX), "ADD")},
        CasoFatal{"Modulo", binaria(R(2.5), R(1.0), "MOD")},
        CasoFatal{"YBinario", binaria(R(2.5), R(1.0), "BAND")},
        CasoFatal{"Desplazamiento", binaria(R(2.5), R(1.0), "SHL")},
        CasoFatal{"CadenaMasReal", binaria(C("a"), R(1.0), "ADD")},
        CasoFatal{"EnteroMenorQueReal", binaria(E(2), R(2.0), "LT")},
        CasoFatal{"CadenaMayorQueReal", binaria(C("a"), R(2.0), "GE")},
        CasoFatal{"RealMenorQueEntero", binaria(R(2.0), E(2), "LT")},
        CasoFatal{"NoBinarioDeReal", [](ConstructorModulo& m, CuerpoFuncion& p) { R(1.5)(m, p); p.op("BNOT"); }},
        CasoFatal{"RealDosA63AEntero", nativa(R(9223372036854775808.0), 6)},
        CasoFatal{"RealEnormeAEntero", nativa(R(-1e300), 6)},
        CasoFatal{"NuloAEntero", nativa(N("PUSH_NULO"), 6)},
        CasoFatal{"NuloAReal", nativa(N("PUSH_NULO"), 20)},
        CasoFatal{"BooleanoAReal", nativa(N("PUSH_VERDADERO"), 20)},
        CasoFatal{"ArregloAReal", nativa([](ConstructorModulo&, CuerpoFuncion& p) { p.op("NEW_ARRAY", 0); }, 20)},
        CasoFatal{"TextoVacioAEntero", nativa(C(""), 6)},
        CasoFatal{"SignoSoloAEntero", nativa(C("-"), 6)},
        CasoFatal{"MasSoloAEntero", nativa(C("+"), 6)},
        CasoFatal{"EspacioAEntero", nativa(C("5 "), 6)},
        CasoFatal{"ExponenteAEntero", nativa(C("1e3"), 6)},
        CasoFatal{"PuntoAEntero", nativa(C("1.0"), 6)},
        CasoFatal{"DosSignosAEntero", nativa(C("--1"), 6)},
        CasoFatal{"MaximoMasUnoAEntero", nativa(C("9223372036854775808"), 6)},
        CasoFatal{"MinimoMenosUnoAEntero", nativa(C("-9223372036854775809"), 6)},
        CasoFatal{"MuyLargoAEntero", nativa(C("99999999999999999999"), 6)},
        CasoFatal{"ArregloAEnteroPorArreglo", nativa([](ConstructorModulo&, CuerpoFuncion& p) { p.op("NEW_ARRAY", 0); }, 6)},
        CasoFatal{"JuntaDeEnteros", [](ConstructorModulo& m, CuerpoFuncion& p) {
                    // The first element is a good cadena and the second is not, so a check of the
                    // first one alone would not catch this case.
                    p.op("PUSH_CONST", m.cadena("a")).op("PUSH_CONST", m.entero(1)).op("NEW_ARRAY", 2);
                    p.op("PUSH_CONST", m.cadena(",")).op("CALL_NATIVE", 15, 2);
                  }},
        CasoFatal{"JuntaSinArreglo", [](ConstructorModulo& m, CuerpoFuncion& p) {
                    p.op("PUSH_CONST", m.cadena("a")).op("PUSH_CONST", m.cadena(",")).op("CALL_NATIVE", 15, 2);
                  }},
        CasoFatal{"JuntaConSeparadorNoCadena", [](ConstructorModulo& m, CuerpoFuncion& p) {
                    // A join of no elements never uses its separator, yet the separator's kind
                    // must still be checked.
                    p.op("NEW_ARRAY", 0).op("PUSH_CONST", m.entero(0)).op("CALL_NATIVE", 15, 2);
                  }}),
    [](const ::testing::TestParamInfo<CasoFatal>& i) { return std::string(i.param.nombre); });

// ---- native 20 on cadenas

TEST(TextoARealE2E, CorpusIgualQueStrtod) {
  const auto textos = corpus_reales::textos_decimales(9000, 4242);
  ConstructorModulo m;
  auto& p = m.principal();
  std::string esperado;
  size_t n = 0;
  for (const auto& t : textos) {
    const auto b = corpus_reales::bits_de_strtod(t);
    if (!b) continue;  // overflow ends the program: tested one by one
    p.op("PUSH_CONST", m.cadena(t)).op("CALL_NATIVE", 20, 1);
    imprimir(p);
    esperado += corpus_reales::texto_17(*b) + "\n";
    ++n;
  }
  // As above, a guard against a small corpus: it counts the texts actually emitted, after those
  // that overflow were left out.
  ASSERT_GT(n, 9000u);
  terminar(p);
  OpcionesPrograma o;
  // More than 9000 conversions run in this one program, so it gets its own time limit in seconds.
  o.wine.segundos_limite = 300;
  esperar_salida(ejecutar_programa(m, o), esperado);
}

TEST(TextoARealE2E, EjemplosDeLaConversion) {
  // The rows include ties and edges. 9007199254740993 and 9007199254740995 lie halfway between two
  // doubles and go to the even one, down and up. Half of the smallest subnormal is about
  // 2.47032822920623272e-324, so the text ending in 328 rounds up to it and the one ending in 327
  // down to 0. A zero mantissa stays 0 under a huge exponent, and underflow keeps the sign.
  const struct {
    const char* texto;
    const char* salida;
  } casos[] = {{"1", "1"},
               {"0.1", "0.10000000000000001"},
               {"-2.5", "-2.5"},
               {".5", "0.5"},
               {"5.", "5"},
               {"1E5", "100000"},
               {"+.5e-3", "0.00050000000000000001"},
               {"-0", "-0"},
               {"+0", "0"},
               {"0e99999999999999", "0"},
               {"9007199254740993", "9007199254740992"},
               {"9007199254740995", "9007199254740996"},
               {"1.7976931348623157e308", "1.7976931348623157e+308"},
               {"4.9e-324", "4.9406564584124654e-324"},
               {"2.4703282292062328e-324", "4.9406564584124654e-324"},
               {"2.4703282292062327e-324", "0"},
               {"2.2250738585072014e-308", "2.2250738585072014e-308"},
               {"1e-400", "0"},
               {"-1e-400", "-0"}};
  ConstructorModulo m;
  auto& p = m.principal();
  std::string esperado;
  for (const auto& c : casos) {
    p.op("PUSH_CONST", m.cadena(c.texto)).op("CALL_NATIVE", 20, 1);
    imprimir(p);
    esperado += std::string(c.salida) + "\n";
  }
  // The result is a real: it adds to a real, and its tag name is real.
  p.op("PUSH_CONST", m.cadena("0.5")).op("CALL_NATIVE", 20, 1).op("PUSH_CONST", m.real(0.25)).op("ADD");
  imprimir(p);
  p.op("PUSH_CONST", m.cadena("7")).op("CALL_NATIVE", 20, 1).op("CALL_NATIVE", 4, 1);
  imprimir(p);
  esperado += "0.75\nreal\n";
  terminar(p);
  esperar_salida(ejecutar_programa(m), esperado);
}

class TextoARealRechazos : public ::testing::TestWithParam<std::string> {};

TEST_P(TextoARealRechazos, TerminaConUnoSinSalida) {
  ConstructorModulo m;
  m.principal().op("PUSH_CONST", m.cadena(GetParam())).op("CALL_NATIVE", 20, 1);
  imprimir(m.principal());
  terminar(m.principal());
  esperar_fatal(ejecutar_programa(m));
}

// "0x10", "inf", "nan" and " 1" are texts that strtod itself accepts, so it cannot serve as the
// reference here: the native takes plain decimal notation and nothing around it.
INSTANTIATE_TEST_SUITE_P(Invalidos, TextoARealRechazos,
                         ::testing::Values("", "+", "-", ".", "e5", "1e", "1e+", "1.2.3", "--1",
                                           "0x10", "inf", "nan", " 1", "1 ", "1,5"));
// The third text is just above the point where rounding still gives DBL_MAX, so it overflows
// although its exponent is 308. Overflow is fatal, whereas underflow gives a zero.
INSTANTIATE_TEST_SUITE_P(FueraDeRango, TextoARealRechazos,
                         ::testing::Values("1e309", "-1e309", "1.7976931348623159e308",
                                           "1e99999999999"));

// f(k) calls itself down to k = 0, where it converts a text: the three
// nested calls of the conversion fit below 1,024 active calls when the
// converting function is at depth 1,021, not at 1,022.
ConstructorModulo conversion_a_profundidad(uint32_t profundidad) {
  ConstructorModulo m;
  const uint32_t f = m.funcion("f", 1, 1);
  auto& c = m.cuerpo(f);
  // The argument k arrives in local 0. At k = 0 the function converts and returns; otherwise it
  // calls itself with k - 1, one level deeper.
  c.op("LOAD_LOCAL", 0).op("PUSH_CONST", m.entero(0)).op("EQ").salto("JMP_FALSO", "baja");
  c.op("PUSH_CONST", m.cadena("1e5")).op("CALL_NATIVE", 20, 1).op("RET");
  c.etiqueta("baja");
  c.op("LOAD_LOCAL", 0).op("PUSH_CONST", m.entero(1)).op("SUB").op("CALL", f, 1).op("RET");
  // The principal body is at depth 1 and f(k) at depth 2, so f(0) runs at depth k + 2: for 1021
  // the first k is 1019. The argument must be at least 2, or the unsigned subtraction wraps.
  m.principal().op("PUSH_CONST", m.entero(profundidad - 2)).op("CALL", f, 1);
  imprimir(m.principal());
  terminar(m.principal());
  return m;
}

TEST(TextoARealE2E, TresLlamadasAnidadasDentroDelLimite) {
  esperar_programa(ejecutar_programa(conversion_a_profundidad(1021)), "100000\n");
  esperar_fatal(ejecutar_programa(conversion_a_profundidad(1022)));
}

// Conversions in a loop make garbage well past the collector's threshold;
// the results stay right.
TEST(TextoARealE2E, ConElColector) {
  ConstructorModulo m;
  auto& p = m.principal();
  p.locales = 2;
  // 61 significant digits are more than a 64-bit integer can hold, so the digits cannot be
  // gathered in a single one.
  const std::string texto = "1." + std::string(60, '3') + "e-200";
  p.op("PUSH_CONST", m.entero(0)).op("STORE_LOCAL", 0).op("POP");
  p.op("PUSH_CONST", m.real(0.0)).op("STORE_LOCAL", 1).op("POP");
  p.etiqueta("bucle");
  p.op("LOAD_LOCAL", 0).op("PUSH_CONST", m.entero(3000)).op("LT").salto("JMP_FALSO", "fin");
  // The running sum is already on the stack while the conversion runs, so a collection at that
  // moment happens with a live value beneath the call.
  p.op("LOAD_LOCAL", 1).op("PUSH_CONST", m.cadena(texto)).op("CALL_NATIVE", 20, 1).op("ADD");
  p.op("STORE_LOCAL", 1).op("POP");
  p.op("LOAD_LOCAL", 0).op("PUSH_CONST", m.entero(1)).op("ADD").op("STORE_LOCAL", 0).op("POP");
  p.salto("JMP", "bucle");
  p.etiqueta("fin");
  p.op("LOAD_LOCAL", 1);
  imprimir(p);
  terminar(p);
  // Repeats the 3000 additions instead of multiplying, because each addition rounds and the last
  // digits of 3000 * x could differ.
  double suma = 0, x = std::strtod(texto.c_str(), nullptr);
  for (int i = 0; i < 3000; ++i) suma += x;
  esperar_programa(ejecutar_programa(m), corpus_reales::texto_17(bits(suma)) + "\n");
}

}  // namespace
