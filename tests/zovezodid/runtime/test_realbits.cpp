// The text-to-real module and its link, in-process: the module itself, the
// link's counts and relocations, and the conversion run by a p-code
// interpreter over a large corpus against strtod.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/comun/constructor_modulo.h"
#include "tests/zovezodid/runtime/corpus_reales.h"
#include "tests/zovezodid/runtime/interprete_pcode.h"
#include "zovezodid/pcode/cargador.h"
#include "zovezodid/pcode/opcodes.h"
#include "zovezodid/runtime/realbits.h"
#include "zovezodid/runtime/realbits/literales.h"
#include "zovezodid/runtime/realbits/texto_pcode.h"

using namespace zovezodid;
using prueba_pcode::Valor;

namespace {

// Instructions that the link appends: the module's code before its main
// function. The code generator's limit test depends on this number.
constexpr uint32_t kInstruccionesEnlazadas = 851;

// In function order: entry j-1 names function j of the module, because function 0 is its main
// function. The link tests rely on at_realbits coming last, six places after the first one.
const std::vector<std::string> kNombres = {"at_bigmul",  "at_bigcmp",   "at_bigsub",  "at_bigshift",
                                           "at_bigpow10", "at_bighalf", "at_realbits"};

// Loads the module on its own, without any program around it, so the link tests can compare what
// was appended with the unlinked original.
ModuloPcode embebido() { return cargar_modulo_v12(modulo_realbits()); }

// A level-1.10 module with two functions of its own, three constants and
// native 20 at `veces` places (0: none).
ModuloPcode programa(int veces, const std::vector<std::string>& nombres = {"f", "g"}) {
  // Function 0 is the main function, so nombres[0] becomes function 1 and nombres[1] function 2.
  // The three constants, three functions and these instructions are what the link has to shift its
  // own indices past.
  prueba::ConstructorModulo m(10);
  const uint32_t texto = m.cadena("2.5");
  m.entero(7);
  m.real(1.5);
  const uint32_t f = m.funcion(nombres[0], 1, 2);
  m.cuerpo(f).op("LOAD_LOCAL", 0).op("CALL_NATIVE", 5, 1).op("RET");
  const uint32_t g = m.funcion(nombres[1], 0, 0);
  // A constant, a call and a backward jump give the program operands of each kind that the link
  // rewrites in the appended code. The program's own operands have to come through unchanged.
  m.cuerpo(g).etiqueta("arriba").op("PUSH_CONST", texto).op("CALL", f, 1).op("POP");
  m.cuerpo(g).op("PUSH_FALSO").salto("JMP_VERDADERO", "arriba").op("PUSH_NULO").op("RET");
  auto& p = m.principal();
  p.op("CALL", g, 0).op("POP");
  // Each round leaves the stack as it found it: the text goes to native 20, its result to native
  // 0, and that result is popped.
  for (int i = 0; i < veces; ++i)
    p.op("PUSH_CONST", texto).op("CALL_NATIVE", 20, 1).op("CALL_NATIVE", 0, 1).op("POP");
  p.op("PUSH_NULO").op("RET");
  return cargar_modulo_v110(m.bytes());
}

TEST(ModuloRealbits, SeCargaComoPcode10ConSusFuncionesEnOrden) {
  const ModuloPcode r = embebido();
  EXPECT_EQ(r.version_menor, 0);
  EXPECT_TRUE(r.globales.empty());
  ASSERT_EQ(r.funciones.size(), 8u);
  EXPECT_EQ(r.funciones[0].nombre, "<principal>");
  // Parameter counts in the order of kNombres: the five helpers that take a second operand have 2,
  // at_bighalf and at_realbits have 1.
  const uint32_t parametros[] = {2, 2, 2, 2, 2, 1, 1};
  for (size_t j = 1; j < 8; ++j) {
    EXPECT_EQ(r.funciones[j].nombre, kNombres[j - 1]);
    EXPECT_EQ(r.funciones[j].parametros, parametros[j - 1]) << kNombres[j - 1];
  }
  // The main function's code is the last in the module. Everything before it is the block that the
  // link copies, so its start equals the count of linked instructions.
  EXPECT_EQ(r.funciones[0].fin, r.num_instrucciones);
  EXPECT_EQ(r.funciones[0].inicio, kInstruccionesEnlazadas);
}

TEST(ModuloRealbits, UsaSoloSusNativasYUnaConstantePorPushConst) {
  const ModuloPcode r = embebido();
  std::set<uint32_t> nativas;
  size_t push_const = 0;
  std::vector<uint32_t> indices;
  for (uint32_t ip = 0; ip < r.num_instrucciones; ++ip) {
    const InstruccionPcode ins = decodificar_instruccion(r, ip);
    if (ins.opcode == CALL_NATIVE) nativas.insert(ins.a);
    if (ins.opcode == PUSH_CONST) indices.push_back(ins.a), ++push_const;
  }
  // Native 20 is not in the set, so linking the module never brings in another call that would
  // itself need linking.
  EXPECT_EQ(nativas, (std::set<uint32_t>{1, 2, 3, 8, 14}));
  ASSERT_EQ(push_const, r.constantes.size());
  // Together with the equal counts above, this means that the k-th PUSH_CONST in code order uses
  // constant k: no constant is shared, unused or out of order.
  for (uint32_t k = 0; k < indices.size(); ++k) EXPECT_EQ(indices[k], k);
  for (const auto& c : r.constantes) EXPECT_TRUE(c.tipo == 2 || c.tipo == 3);
}

TEST(ModuloRealbits, CadaLlamadaDaUnaCopiaNueva) {
  std::string a = modulo_realbits();
  const std::string b = modulo_realbits();
  ASSERT_EQ(a, b);
  // Changing the returned string must not reach the bytes that the next call hands out.
  a[0] = 'X';
  EXPECT_EQ(modulo_realbits(), b);
}

TEST(ModuloRealbits, LosBytesSonLosDeLaFuente) {
  // Binary mode keeps line endings as they are on disk, so the assembler sees the same text on
  // each platform.
  std::ifstream f(ZV_FUENTE_REALBITS, std::ios::binary);
  ASSERT_TRUE(f) << ZV_FUENTE_REALBITS;
  std::stringstream texto;
  texto << f.rdbuf();
  const auto r = texto_pcode::ensamblar(texto.str());
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.bytes, modulo_realbits());
  // Must hold before the last piece is read below: with zero pieces, num_piezas - 1 would wrap
  // around to a huge index.
  ASSERT_GT(realbits_literales::num_piezas, 0u);
  // Every piece but the last is exactly full; only the last may be shorter.
  for (size_t i = 0; i + 1 < realbits_literales::num_piezas; ++i)
    EXPECT_EQ(realbits_literales::piezas[i].size(), realbits_literales::BYTES_POR_PIEZA);
  EXPECT_LE(realbits_literales::piezas[realbits_literales::num_piezas - 1].size(),
            realbits_literales::BYTES_POR_PIEZA);
}

// ---- the link

TEST(EnlazarRealbits, SinNativa20NoCambiaNada) {
  ModuloPcode m = programa(0);
  // The link edits the module in place, so the state to compare with has to be copied first.
  const ModuloPcode antes = m;
  const EnlaceRealbits e = enlazar_realbits(m);
  // -1 means that nothing was linked. primera_enlazada then equals the instruction count, one past
  // the last instruction, so the range of linked instructions is empty.
  EXPECT_EQ(e.funcion_realbits, -1);
  EXPECT_EQ(e.primera_enlazada, antes.num_instrucciones);
  EXPECT_EQ(m.instrucciones, antes.instrucciones);
  EXPECT_EQ(m.num_instrucciones, antes.num_instrucciones);
  EXPECT_EQ(m.constantes.size(), antes.constantes.size());
  EXPECT_EQ(m.funciones.size(), antes.funciones.size());
}

TEST(EnlazarRealbits, AnadeConstantesFuncionesEInstruccionesReubicadas) {
  // Two uses of native 20 still bring in a single copy of the module: the size checks below allow
  // for seven functions and one block of instructions.
  ModuloPcode m = programa(2);
  const ModuloPcode antes = m;
  const ModuloPcode r = embebido();
  const auto k0 = static_cast<uint32_t>(antes.constantes.size());
  // One less than the function count, because the module's main function is not copied and its
  // function 1 takes the first free index. With three functions of the program, f0 is 2: function
  // 1 lands at 3 and function 7, at_realbits, at 9.
  const auto f0 = static_cast<uint32_t>(antes.funciones.size() - 1);
  const uint32_t i0 = antes.num_instrucciones;

  const EnlaceRealbits e = enlazar_realbits(m);
  EXPECT_EQ(e.funcion_realbits, antes.funciones.size() + 6);
  EXPECT_EQ(m.funciones[e.funcion_realbits].nombre, "at_realbits");
  EXPECT_EQ(e.primera_enlazada, i0);
  EXPECT_EQ(m.version_menor, 10);
  EXPECT_EQ(m.globales, antes.globales);

  ASSERT_EQ(m.constantes.size(), k0 + r.constantes.size());
  for (size_t k = 0; k < m.constantes.size(); ++k) {
    const ConstantePcode& c = k < k0 ? antes.constantes[k] : r.constantes[k - k0];
    EXPECT_EQ(m.constantes[k].tipo, c.tipo) << k;
    EXPECT_EQ(m.constantes[k].contenido, c.contenido) << k;
  }

  ASSERT_EQ(m.funciones.size(), antes.funciones.size() + 7);
  for (size_t j = 0; j < antes.funciones.size(); ++j)
    EXPECT_EQ(m.funciones[j].nombre, antes.funciones[j].nombre);
  for (size_t j = 1; j <= 7; ++j) {
    const FuncionPcode& f = m.funciones[f0 + j];
    EXPECT_EQ(f.nombre, kNombres[j - 1]);
    EXPECT_EQ(f.parametros, r.funciones[j].parametros);
    EXPECT_EQ(f.locales, r.funciones[j].locales);
    EXPECT_EQ(f.inicio, r.funciones[j].inicio + i0);
    EXPECT_EQ(f.fin, r.funciones[j].fin + i0);
  }

  ASSERT_EQ(m.num_instrucciones, i0 + kInstruccionesEnlazadas);
  ASSERT_EQ(m.instrucciones.size(), size_t{m.num_instrucciones} * BYTES_INSTRUCCION);
  // The old code stays a byte-for-byte prefix, including its CALL_NATIVE 20 instructions: the link
  // only appends.
  EXPECT_EQ(m.instrucciones.substr(0, antes.instrucciones.size()), antes.instrucciones);
  int saltos = 0, llamadas = 0, constantes = 0;
  for (uint32_t k = 0; k < kInstruccionesEnlazadas; ++k) {
    const InstruccionPcode o = decodificar_instruccion(r, k);
    const InstruccionPcode n = decodificar_instruccion(m, i0 + k);
    EXPECT_EQ(n.opcode, o.opcode);
    EXPECT_EQ(n.b, o.b);
    EXPECT_EQ(n.linea, o.linea);
    // Only operand a is relocated, and by a different base for each kind: constants by k0, jump
    // targets by i0, called functions by f0. For all other opcodes it must stay equal, so a native
    // number, for example, is not shifted.
    uint32_t a = o.a;
    if (o.opcode == PUSH_CONST) a += k0, ++constantes;
    if (o.opcode == JMP || o.opcode == JMP_FALSO || o.opcode == JMP_VERDADERO) a += i0, ++saltos;
    if (o.opcode == CALL) a += f0, ++llamadas;
    EXPECT_EQ(n.a, a) << "instruccion " << k;
    if (o.opcode == CALL) {
      // Strictly greater, since f0 itself would be the dropped main function of the module. Linked
      // code therefore calls only linked functions, never one of the program's.
      EXPECT_GT(n.a, f0);
      EXPECT_EQ(m.funciones[n.a].nombre, r.funciones[o.a].nombre);
    }
    if (o.opcode == JMP) {
      EXPECT_GE(n.a, i0);
    }
  }
  // These three counts keep the loop from passing without having met any operand to relocate.
  EXPECT_GT(saltos, 0);
  EXPECT_GT(llamadas, 0);
  EXPECT_GT(constantes, 0);
}

TEST(EnlazarRealbits, FuncionesPropiasConLosMismosNombres) {
  ModuloPcode m = programa(1, {"at_realbits", "at_bigmul"});
  const size_t f = m.funciones.size();
  const EnlaceRealbits e = enlazar_realbits(m);
  // The program has three functions, so the linked at_realbits is number 9 while the program's own
  // stays at 1. Callers must use the returned index, because a search by name would find the wrong
  // one first.
  EXPECT_EQ(e.funcion_realbits, f + 6);
  EXPECT_EQ(m.funciones[1].nombre, "at_realbits");
  EXPECT_EQ(m.funciones[f + 6].nombre, "at_realbits");
}

TEST(EnlazarRealbits, NativaQueNingunSaltoAlcanzaTambienEnlaza) {
  prueba::ConstructorModulo c(1);
  const uint32_t t = c.cadena("1");
  // The native call comes after RET, where control never arrives. The link must still count it, so
  // it goes by the presence of the instruction and not by whether it can run.
  c.principal().op("PUSH_NULO").op("RET").op("PUSH_CONST", t).op("CALL_NATIVE", 20, 1);
  ModuloPcode m = cargar_modulo_v12(c.bytes());
  // The program has only its main function, so the seven linked ones take indices 1 to 7.
  EXPECT_EQ(enlazar_realbits(m).funcion_realbits, 7);
  EXPECT_EQ(m.num_instrucciones, 4 + kInstruccionesEnlazadas);
}

// ---- the conversion, interpreted

struct Conversion {
  // Mutable because the call operator is const but still creates a text in it for each conversion.
  mutable prueba_pcode::Memoria memoria;
  ModuloPcode modulo = programa(1);
  // Has to be declared after modulo: members are initialised in declaration order, and this
  // initialiser links into the module that must already exist.
  EnlaceRealbits enlace = enlazar_realbits(modulo);

  prueba_pcode::Resultado operator()(const std::string& texto) const {
    return prueba_pcode::ejecutar(modulo, static_cast<uint32_t>(enlace.funcion_realbits),
                                  {memoria.texto(texto)});
  }
};

const Conversion& conversion() {
  // Built on first use and then shared, so the corpus does not load and link a module for each
  // text.
  static const Conversion c;
  return c;
}

// Shortens a text for failure messages only; the conversion gets it whole.
std::string corto(const std::string& s) { return s.size() > 80 ? s.substr(0, 80) + "..." : s; }

TEST(AtRealbits, EjemplosDeLaConversion) {
  struct Caso {
    const char* texto;
    double valor;
  };
  // 9007199254740993 is 2^53 + 1, halfway between two doubles, and goes down to the even ...992;
  // ...995 is halfway too and goes up to the even ...996. The two 2.47e-324 texts lie just above
  // and just below half of the smallest subnormal, so one rounds to it and the other to zero.
  const Caso casos[] = {{"1", 1.0},         {"0.1", 0.1},   {"-2.5", -2.5}, {".5", 0.5},
                        {"5.", 5.0},        {"1E5", 1e5},   {"+.5e-3", 0.0005},
                        {"-0", -0.0},       {"+0", 0.0},    {"0e99999999999999", 0.0},
                        {"9007199254740993", 9007199254740992.0},
                        {"9007199254740995", 9007199254740996.0},
                        {"1.7976931348623157e308", 1.7976931348623157e308},
                        {"4.9e-324", 4.9406564584124654e-324},
                        {"2.4703282292062328e-324", 4.9406564584124654e-324},
                        {"2.4703282292062327e-324", 0.0},
                        {"2.2250738585072014e-308", 2.2250738585072014e-308},
                        {"1e-400", 0.0},    {"-1e-400", -0.0}};
  for (const auto& c : casos) {
    const auto r = conversion()(c.texto);
    ASSERT_EQ(r.fin, prueba_pcode::Resultado::devuelto) << c.texto << " " << r.mensaje;
    ASSERT_EQ(r.valor.tag, 2);
    // The result carries the double's bit pattern in n. Comparing bits tells -0 from +0, which ==
    // on doubles would take as equal.
    EXPECT_EQ(static_cast<uint64_t>(r.valor.n), std::bit_cast<uint64_t>(c.valor)) << c.texto;
    EXPECT_LE(r.profundidad, 3) << c.texto;
  }
}

TEST(AtRealbits, MitadDelMenorSubnormal) {
  // 2^-1075 exactly (752 significant digits) rounds to +0; the same digits
  // padded with zeros to 1,100 and followed by a 1, to the smallest subnormal.
  std::vector<char> buf(2000);
  // 2^-1075 is half of the smallest double subnormal, so it needs a long double with a wider
  // exponent range. 800 decimals are more than the exact value has; the surplus zeros are stripped
  // below.
  std::snprintf(buf.data(), buf.size(), "%.*Le", 800, std::ldexp(1.0L, -1075));
  const std::string mitad = buf.data();
  const size_t e = mitad.find('e');
  std::string cifras = mitad.substr(0, e);  // d.ddd...
  while (cifras.back() == '0') cifras.pop_back();
  // The subtracted 1 is the decimal point, which is not a digit.
  ASSERT_EQ(cifras.size() - 1, 752u);
  const std::string expo = mitad.substr(e);
  // An exact tie between 0 and the subnormal with bits 1 goes to the even one, 0.
  EXPECT_EQ(conversion()(cifras + expo).valor.n, 0);
  // 752 digits and 348 zeros make 1,100, so the final 1 is digit 1,101; two lines down it is digit
  // 1,100. A conversion that forgot a nonzero digit so far out would see a tie and give 0 instead
  // of 1.
  const std::string relleno = cifras + std::string(1100 - 752, '0') + "1";
  EXPECT_EQ(conversion()(relleno + expo).valor.n, 1);
  EXPECT_EQ(conversion()(cifras + std::string(1100 - 753, '0') + "1" + expo).valor.n, 1);
}

TEST(AtRealbits, CorpusIgualQueStrtod) {
  const auto textos = corpus_reales::textos_decimales(10000, 20240611);
  size_t rechazados = 0;
  for (const auto& t : textos) {
    const auto r = conversion()(t);
    const auto esperado = corpus_reales::bits_de_strtod(t);
    // No bits from the reference means that the text is out of range, and then the conversion must
    // fail with its own message instead of returning infinity.
    if (!esperado) {
      ++rechazados;
      EXPECT_EQ(r.fin, prueba_pcode::Resultado::fallo) << corto(t);
      EXPECT_EQ(r.mensaje, "real fuera de rango") << corto(t);
      continue;
    }
    ASSERT_EQ(r.fin, prueba_pcode::Resultado::devuelto) << corto(t) << " " << r.mensaje;
    EXPECT_EQ(static_cast<uint64_t>(r.valor.n), *esperado) << corto(t);
    EXPECT_LE(r.profundidad, 3);
  }
  // Makes sure that the corpus really contains out-of-range texts, so the branch above has been
  // exercised.
  EXPECT_GT(rechazados, 3u);
}

TEST(AtRealbits, TextosInvalidos) {
  for (const auto& t : corpus_reales::textos_invalidos()) {
    const auto r = conversion()(t);
    EXPECT_EQ(r.fin, prueba_pcode::Resultado::fallo) << "'" << t << "'";
    // A malformed text has a different message from one that is well formed but too large.
    EXPECT_EQ(r.mensaje, "real invalido") << "'" << t << "'";
  }
}

TEST(AtRealbits, FueraDeRango) {
  // The first text is just past the largest double, 1.7976931348623157e308, and too far to round
  // back to it. In the last one the exponent alone would fit; the long mantissa takes the value
  // over. Values that are too small are no failure: 1e-400 gives zero.
  for (const char* t : {"1.7976931348623159e308", "1e309", "-1e309", "1e99999999999",
                        "1000000000000000000000000000000000000000e300"}) {
    const auto r = conversion()(t);
    EXPECT_EQ(r.fin, prueba_pcode::Resultado::fallo) << t;
    EXPECT_EQ(r.mensaje, "real fuera de rango") << t;
  }
}

// ---- the big-number helpers, one call each

Valor limbos(prueba_pcode::Memoria& mem, const std::vector<int64_t>& v) {
  // Numbers are arrays of 30-bit limbs, the lowest first: {0, 1} stands for 2^30.
  prueba_pcode::Arreglo a;
  for (int64_t x : v) a.push_back(Valor::entero(x));
  return mem.arreglo(std::move(a));
}

std::vector<int64_t> de_limbos(const Valor& v) {
  std::vector<int64_t> r;
  // Reads through the array pointer, so it shows changes that a helper made in place after the
  // value was passed.
  for (const auto& x : *v.arreglo) r.push_back(x.n);
  return r;
}

uint32_t indice(const ModuloPcode& r, const std::string& nombre) {
  for (uint32_t j = 0; j < r.funciones.size(); ++j)
    if (r.funciones[j].nombre == nombre) return j;
  // An unknown name gives 0, the index of the main function.
  return 0;
}

TEST(EnteroGrande, CadaFuncionEnSusBordes) {
  const ModuloPcode r = embebido();
  // The largest limb, 2^30 - 1; adding 1 to it carries into the next.
  constexpr int64_t M = (1 << 30) - 1;
  struct Caso {
    const char* funcion;
    std::vector<int64_t> g;
    std::vector<int64_t> otro;  // second EnteroGrande, or {n} for a number
    bool numero;
    std::vector<int64_t> g_despues;  // or the returned EnteroGrande (at_bigshift)
    int64_t devuelto;                // at_bigcmp: its sign
  };
  // Some cases by hand: {M, M} times 2 gives 2M = 2^30 + (M - 1), so M - 1 with carry 1, then 2M +
  // 1 gives M with carry 1. {3, 9} minus {4, 1} borrows: M, then 9 - 1 - 1 = 7. Halving {M, 3}
  // moves the odd bit of 3 down as 2^29, giving {M, 1}. High zero limbs are dropped, but zero
  // keeps one limb, {0}. at_bigshift moves by whole limbs, not bits.
  const Caso casos[] = {
      {"at_bigmul", {M, M}, {2}, true, {M - 1, M, 1}, 0},
      {"at_bigmul", {0}, {1000000000}, true, {0}, 0},
      {"at_bigmul", {1}, {1000000000}, true, {1000000000}, 0},
      {"at_bigcmp", {0, 1}, {M}, false, {0, 1}, 1},
      {"at_bigcmp", {5, 7}, {6, 7}, false, {5, 7}, -1},
      {"at_bigcmp", {5, 7}, {5, 7}, false, {5, 7}, 0},
      {"at_bigsub", {0, 0, 1}, {1}, false, {M, M}, 0},
      {"at_bigsub", {5, 7}, {5, 7}, false, {0}, 0},
      {"at_bigsub", {3, 9}, {4, 1}, false, {M, 7}, 0},
      {"at_bigshift", {4, 5}, {2}, true, {0, 0, 4, 5}, 0},
      {"at_bigshift", {4}, {0}, true, {4}, 0},
      {"at_bigpow10", {1}, {19}, true, {static_cast<int64_t>(10000000000000000000ULL & M), static_cast<int64_t>((10000000000000000000ULL >> 30) & M),
                                        static_cast<int64_t>(10000000000000000000ULL >> 60)}, 0},
      {"at_bighalf", {0, 1}, {}, false, {1 << 29}, 0},
      {"at_bighalf", {1}, {}, false, {0}, 0},
      {"at_bighalf", {M, 3}, {}, false, {M, 1}, 0},
  };
  prueba_pcode::Memoria mem;
  for (const auto& c : casos) {
    Valor g = limbos(mem, c.g);
    std::vector<Valor> args{g};
    // The second argument is a plain number, another limb array, or absent for at_bighalf, which
    // takes one parameter.
    if (c.numero) args.push_back(Valor::entero(c.otro[0]));
    else if (std::string(c.funcion) != "at_bighalf") args.push_back(limbos(mem, c.otro));
    const auto res = prueba_pcode::ejecutar(r, indice(r, c.funcion), args);
    ASSERT_EQ(res.fin, prueba_pcode::Resultado::devuelto) << c.funcion;
    // at_bigshift returns a new array and leaves its argument alone. The others are checked
    // through g itself, which they change in place, except at_bigcmp, whose expected g is the
    // input.
    if (std::string(c.funcion) == "at_bigshift") {
      EXPECT_EQ(de_limbos(res.valor), c.g_despues) << c.funcion;
      EXPECT_EQ(de_limbos(g), c.g) << "g unchanged";
    } else {
      EXPECT_EQ(de_limbos(g), c.g_despues) << c.funcion;
    }
    if (std::string(c.funcion) == "at_bigcmp") {
      // Reduced to -1, 0 or 1, because only the sign of the comparison matters.
      EXPECT_EQ((res.valor.n > 0) - (res.valor.n < 0), c.devuelto);
    }
  }
}

}  // namespace
