// The operator and inline native templates run on this machine: a harness
// written with the typed layer pushes the operands, runs the template and
// hands back the value it leaves, or which routine it reached (`fatal`, or a
// stub standing for a runtime routine).

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "zovezodid/x64/aritmetica.h"
#include "zovezodid/x64/codificadores.h"
#include "zovezodid/x64/ensamblador.h"
#include "zovezodid/x64/nativas.h"

using namespace zovezodid;
using namespace zovezodid::x64;

namespace {

// The harness returns one int that holds both the ending and the routine: 0 and 1 stand for
// themselves, and from kRutina up the excess is an index into kRutinas. So kRutina must stay the
// highest value here, or a routine's code would collide with another ending.
enum Fin { kValor = 0, kFatal = 1, kRutina = 2 };

// The routines the templates may call, each a stub that ends the run.
const char* const kRutinas[] = {"xh_concat", "xreal_bin", "xreal_cmp", "xreal_neg", "cmpstr", "xreal_from_int"};

// The -1 in fin matches no Fin, so a run that never started fails the caller's check on fin. carga
// and etiqueta mean something only after kValor, since at the other endings the output words stay
// zero.
struct Resultado {
  int fin = -1;
  uint64_t carga = 0, etiqueta = 0;
  std::string rutina;
  uint64_t edi = 0;        // at a routine stub
  // extra[0] is the same output word that edi is cut from. A routine stub writes rdi there, while
  // a template that ends with a value may store its own word there.
  uint64_t extra[2] = {};  // the output words a template may add
};

// One value as the templates see it on the stack: two words, with carga at the lower address and
// etiqueta 8 bytes above it.
struct V {
  uint64_t carga, etiqueta;
};
// The numbers double as indexes into nombres in LongitudYNombreDeTipo, so a new tag has to keep
// that array in step.
constexpr uint64_t kNulo = 0, kBooleano = 1, kEntero = 2, kCadena = 3, kArreglo = 4, kReal = 5, kMapa = 6;
V entero(int64_t x) { return V{static_cast<uint64_t>(x), kEntero}; }
V booleano(bool b) { return V{b ? 1u : 0u, kBooleano}; }

// Runs the template with the values pushed in order (the last on top).
Resultado ejecutar(const std::function<void(BufferCodigo&)>& plantilla, const std::vector<V>& valores) {
  BufferCodigo b = nuevo_buffer_codigo_disperso();
  // An 8-byte slot placed with the code, where the generated entry saves rsp. The code writes to
  // it while running, which is why the mapping below must be writable as well as executable.
  const std::string pila = x64_dato(b, std::string(8, '\0'));
  {
    // entry(rdi = values, rsi = count, rdx = output)
    Ensamblador a(b);
    Local bucle = a.local(), listo = a.local();
    // These six are the registers a System V callee must preserve. The templates may overwrite
    // them, so they are saved here and popped in reverse order at salir.
    for (R64 r : {rbx, rbp, r12, r13, r14, r15}) a.push(r);
    // rsp is saved after the register pushes and before any operand is pushed, so restoring it
    // drops whatever the template left behind and lands exactly on the saved registers.
    a.mov(qword[etq(pila)], rsp);
    // r15 holds the output pointer for the whole run. A template that changed it would send the
    // stores below to a wrong address.
    a.mov(r15, rdx);
    a.ligar(bucle);
    // Testing before the first push lets a count of zero through without reading any value.
    a.test(rsi, rsi);
    a.jcc(Cc::e, listo);
    // The tag is pushed before the payload because the stack grows down. This leaves carga at
    // [rsp] and etiqueta at [rsp+8].
    a.push(qword[rdi + 8]);
    a.push(qword[rdi]);
    a.add(rdi, 16);
    a.dec(rsi);
    a.jmp(bucle);
    a.ligar(listo);
  }
  // The template's code follows the loop directly and is entered by falling through from listo, so
  // there is no return address between it and its operands.
  plantilla(b);
  {
    // Reached by falling out of the template, which must leave its result on top. A second
    // Ensamblador writes the rest because the template appended to the buffer itself.
    Ensamblador a(b);
    a.pop(rax);
    a.pop(rdx);
    a.mov(qword[r15], rax);
    a.mov(qword[r15 + 8], rdx);
    a.xor_(eax, eax);
    a.etiqueta("salir");
    // Common exit of every ending. A stub may be reached by a call or with operands still pushed,
    // and reloading the saved rsp discards all of that.
    a.mov(rsp, qword[etq(pila)]);
    for (R64 r : {r15, r14, r13, r12, rbp, rbx}) a.pop(r);
    a.ret();
    a.etiqueta("fatal");
    a.mov(eax, int{kFatal});
    a.jmp("salir");
    for (int k = 0; k < static_cast<int>(std::size(kRutinas)); ++k) {
      a.etiqueta(kRutinas[k]);
      a.mov(qword[r15 + 16], rdi);
      // Stub k returns 2 + k: reaching xreal_cmp, index 2, gives 4, which the C++ side turns back
      // into kRutinas[2]. The stub never returns to the template, so nothing after the call is
      // run.
      a.mov(eax, int{kRutina} + k);
      a.jmp("salir");
    }
  }
  const std::string codigo = x64_ensamblar(b);
  void* p = mmap(nullptr, codigo.size(), PROT_READ | PROT_WRITE | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  // EXPECT and not ASSERT, because a gtest ASSERT returns void and this function returns a
  // Resultado. The early return then gives fin = -1.
  EXPECT_NE(p, MAP_FAILED);
  if (p == MAP_FAILED) return {};
  std::memcpy(p, codigo.data(), codigo.size());
  std::vector<uint64_t> entradas;
  for (const V& v : valores) {
    entradas.push_back(v.carga);
    entradas.push_back(v.etiqueta);
  }
  uint64_t salida[4] = {0, 0, 0, 0};
  auto f = reinterpret_cast<int (*)(const uint64_t*, uint64_t, uint64_t*)>(p);
  const int fin = f(entradas.data(), valores.size(), salida);
  // The code is gone from here on, so a pointer into it, such as a literal's address left in
  // carga, must not be followed by the caller.
  munmap(p, codigo.size());
  Resultado r;
  r.fin = fin >= kRutina ? kRutina : fin;
  if (fin >= kRutina) r.rutina = kRutinas[fin - kRutina];
  r.carga = salida[0];
  r.etiqueta = salida[1];
  // Only the low half counts, because a 32-bit argument leaves the upper half of rdi unspecified.
  r.edi = salida[2] & 0xFFFFFFFF;
  r.extra[0] = salida[2];
  r.extra[1] = salida[3];
  return r;
}

// Picks the generator by opcode: 15 and 26 are the unary ones, 17 to 22 the comparisons, and the
// rest go to the arithmetic. The opcode is captured by value, so the returned function can outlive
// this call.
std::function<void(BufferCodigo&)> op(int64_t opcode) {
  return [opcode](BufferCodigo& b) {
    if (opcode == 15 || opcode == 26) {
      x64_negacion(b, opcode, 1);
    } else if (opcode >= 17 && opcode <= 22) {
      x64_comparacion_real(b, opcode, 1);
    } else {
      x64_aritmetica_real(b, opcode, 1);
    }
  };
}

// Numbering restarts at EQ, since 16 is not used here. That makes GE 22, BAND 23, BNOT 26 and SHR
// 28, the values that op() tests against.
enum { ADD = 10, SUB, MUL, DIV, MOD, NEG, EQ = 17, NE, LT, LE, GT, GE, BAND, BOR, BXOR, BNOT, SHL, SHR };

struct Caso {
  const char* texto;
  int64_t opcode;
  std::vector<V> operandos;
  int fin;
  V esperado;              // for kValor
  const char* rutina;      // for kRutina
};

// The ending is checked first, and a mismatch leaves this function only, so the caller's loop
// still runs the remaining cases. For kFatal nothing else is compared.
void comprobar(const Caso& c) {
  const Resultado r = ejecutar(op(c.opcode), c.operandos);
  ASSERT_EQ(r.fin, c.fin) << c.texto << (r.fin == kRutina ? " reached " + r.rutina : "");
  if (c.fin == kValor) {
    EXPECT_EQ(r.carga, c.esperado.carga) << c.texto;
    EXPECT_EQ(r.etiqueta, c.esperado.etiqueta) << c.texto;
  }
  if (c.fin == kRutina) {
    EXPECT_EQ(r.rutina, c.rutina) << c.texto;
  }
}

constexpr int64_t kMin = INT64_MIN;

}  // namespace

// Pins the edges of 64-bit arithmetic. Results that do not fit are fatal: 2^32 times 2^31 is 2^63,
// one above the maximum. Division truncates toward zero, so -7 DIV 2 is -3 and the remainder is -7
// - (-3 * 2) = -1. MIN by -1 is where idiv would trap: DIV must be fatal, yet MOD must give 0.
// Shift counts run from 0 to 63, and SHR fills with zeros, so -1 SHR 63 is 1.
TEST(Ejecucion, AritmeticaEntera) {
  const Caso casos[] = {
      {"2 ADD 3", ADD, {entero(2), entero(3)}, kValor, entero(5), ""},
      {"2^62 ADD 2^62", ADD, {entero(int64_t{1} << 62), entero(int64_t{1} << 62)}, kFatal, {}, ""},
      {"10 SUB 3", SUB, {entero(10), entero(3)}, kValor, entero(7), ""},
      {"MIN SUB 1", SUB, {entero(kMin), entero(1)}, kFatal, {}, ""},
      {"-4 MUL 5", MUL, {entero(-4), entero(5)}, kValor, entero(-20), ""},
      {"2^32 MUL 2^31", MUL, {entero(int64_t{1} << 32), entero(int64_t{1} << 31)}, kFatal, {}, ""},
      {"5 DIV 0", DIV, {entero(5), entero(0)}, kFatal, {}, ""},
      {"5 MOD 0", MOD, {entero(5), entero(0)}, kFatal, {}, ""},
      {"-7 DIV 2", DIV, {entero(-7), entero(2)}, kValor, entero(-3), ""},
      {"-7 MOD 2", MOD, {entero(-7), entero(2)}, kValor, entero(-1), ""},
      {"7 MOD -2", MOD, {entero(7), entero(-2)}, kValor, entero(1), ""},
      {"7 DIV -1", DIV, {entero(7), entero(-1)}, kValor, entero(-7), ""},
      {"MIN DIV -1", DIV, {entero(kMin), entero(-1)}, kFatal, {}, ""},
      {"MIN MOD -1", MOD, {entero(kMin), entero(-1)}, kValor, entero(0), ""},
      {"MIN DIV 1", DIV, {entero(kMin), entero(1)}, kValor, entero(kMin), ""},
      {"12 BAND 10", BAND, {entero(12), entero(10)}, kValor, entero(8), ""},
      {"12 BOR 10", BOR, {entero(12), entero(10)}, kValor, entero(14), ""},
      {"12 BXOR 10", BXOR, {entero(12), entero(10)}, kValor, entero(6), ""},
      {"1 SHL 63", SHL, {entero(1), entero(63)}, kValor, entero(kMin), ""},
      {"1 SHL 64", SHL, {entero(1), entero(64)}, kFatal, {}, ""},
      {"1 SHL -1", SHL, {entero(1), entero(-1)}, kFatal, {}, ""},
      {"-1 SHR 63", SHR, {entero(-1), entero(63)}, kValor, entero(1), ""},
      {"9 SHL 0", SHL, {entero(9), entero(0)}, kValor, entero(9), ""},
      {"NEG 5", NEG, {entero(5)}, kValor, entero(-5), ""},
      {"NEG MIN", NEG, {entero(kMin)}, kFatal, {}, ""},
      {"BNOT 0", BNOT, {entero(0)}, kValor, entero(-1), ""},
  };
  for (const Caso& c : casos) comprobar(c);
}

// Operand order matters for ADD: a cadena or real on the right leads an entero on the left to a
// routine, while 2.5 ADD 1, with the real on the left, is fatal.
TEST(Ejecucion, EtiquetasQueDecidenElCamino) {
  // 0x1000 is not the address of a real object, so the template has to choose its path from the
  // tags without reading through it. The other payload is the bit pattern of the double 2.5.
  const V cadena{0x1000, kCadena}, real{0x4004000000000000, kReal};
  const Caso casos[] = {
      {"\"a\" ADD 1", ADD, {cadena, entero(1)}, kFatal, {}, ""},
      {"1 ADD \"a\"", ADD, {entero(1), cadena}, kRutina, {}, "xh_concat"},
      {"1 ADD 2.5", ADD, {entero(1), real}, kRutina, {}, "xreal_bin"},
      {"2.5 ADD 1", ADD, {real, entero(1)}, kFatal, {}, ""},
      {"2.5 MOD 1.0", MOD, {real, real}, kRutina, {}, "xreal_bin"},
      {"1 SUB \"a\"", SUB, {entero(1), cadena}, kFatal, {}, ""},
      {"nulo MUL 1", MUL, {V{0, kNulo}, entero(1)}, kFatal, {}, ""},
      {"NEG 2.5", NEG, {real}, kRutina, {}, "xreal_neg"},
      {"BNOT 2.5", BNOT, {real}, kFatal, {}, ""},
      {"NEG verdadero", NEG, {booleano(true)}, kFatal, {}, ""},
      {"1.0 LT 2.5", LT, {real, real}, kRutina, {}, "xreal_cmp"},
      {"\"a\" LT \"b\"", LT, {cadena, cadena}, kRutina, {}, "cmpstr"},
      {"\"a\" EQ \"b\"", EQ, {cadena, cadena}, kRutina, {}, "cmpstr"},
  };
  for (const Caso& c : casos) comprobar(c);
  // The opcode reaches xreal_bin and xreal_cmp in edi.
  EXPECT_EQ(ejecutar(op(MUL), {real, real}).edi, 12u);
  EXPECT_EQ(ejecutar(op(GE), {real, real}).edi, 22u);
}

// Values with different tags are simply unequal, while ordering them is fatal, as it is for
// booleans and arrays. The integer cases need signed conditions: read as unsigned, -1 LT 1 would
// be false, and 0 GT MIN overflows in the subtraction behind the compare.
TEST(Ejecucion, Comparaciones) {
  // Arrays are equal only when their payloads are the same address. The two addresses are made up,
  // so the contents must not be read.
  const V arreglo{0x2000, kArreglo}, otro{0x3000, kArreglo};
  const Caso casos[] = {
      {"1 EQ \"1\"", EQ, {entero(1), V{0x1000, kCadena}}, kValor, booleano(false), ""},
      {"1 NE \"1\"", NE, {entero(1), V{0x1000, kCadena}}, kValor, booleano(true), ""},
      {"1 LT \"1\"", LT, {entero(1), V{0x1000, kCadena}}, kFatal, {}, ""},
      {"nulo EQ nulo", EQ, {V{0, kNulo}, V{0, kNulo}}, kValor, booleano(true), ""},
      {"verdadero EQ verdadero", EQ, {booleano(true), booleano(true)}, kValor, booleano(true), ""},
      {"verdadero LT falso", LT, {booleano(true), booleano(false)}, kFatal, {}, ""},
      {"arreglo EQ el mismo", EQ, {arreglo, arreglo}, kValor, booleano(true), ""},
      {"arreglo EQ otro", EQ, {arreglo, otro}, kValor, booleano(false), ""},
      {"arreglo NE otro", NE, {arreglo, otro}, kValor, booleano(true), ""},
      {"arreglo LT otro", LT, {arreglo, otro}, kFatal, {}, ""},
      {"-1 LT 1", LT, {entero(-1), entero(1)}, kValor, booleano(true), ""},
      {"1 LT -1", LT, {entero(1), entero(-1)}, kValor, booleano(false), ""},
      {"3 LE 3", LE, {entero(3), entero(3)}, kValor, booleano(true), ""},
      {"4 LE 3", LE, {entero(4), entero(3)}, kValor, booleano(false), ""},
      {"MIN GT -1", GT, {entero(kMin), entero(-1)}, kValor, booleano(false), ""},
      {"0 GT MIN", GT, {entero(0), entero(kMin)}, kValor, booleano(true), ""},
      {"3 GE 3", GE, {entero(3), entero(3)}, kValor, booleano(true), ""},
      {"2 GE 3", GE, {entero(2), entero(3)}, kValor, booleano(false), ""},
      {"2 EQ 2", EQ, {entero(2), entero(2)}, kValor, booleano(true), ""},
      {"2 NE 2", NE, {entero(2), entero(2)}, kValor, booleano(false), ""},
  };
  for (const Caso& c : casos) comprobar(c);
}

TEST(Ejecucion, LongitudYNombreDeTipo) {
  const EnlaceRealbits enlace{0, 1000};
  auto nativa = [&enlace](int64_t a) {
    return [a, &enlace](BufferCodigo& b) { nativa_linea_ruta(b, a, 1, enlace); };
  };
  // Objects: a cadena of 5 bytes, an arreglo with cuenta 4, a mapa with cuenta 6.
  const uint64_t cadena[2] = {5, 0}, arreglo[4] = {4, 4, 0, 0}, mapa[4] = {6, 6, 0, 0}, vacia[1] = {0};
  // The generated code runs in this process, so it can read these local arrays through their plain
  // addresses.
  auto dir = [](const void* p) { return reinterpret_cast<uint64_t>(p); };
  struct {
    const char* texto;
    V valor;
    int fin;
    int64_t longitud;
  } longitudes[] = {
      {"cadena", V{dir(cadena), kCadena}, kValor, 5},
      {"cadena vacia", V{dir(vacia), kCadena}, kValor, 0},
      {"arreglo", V{dir(arreglo), kArreglo}, kValor, 4},
      {"arreglo vacio", V{dir(vacia), kArreglo}, kValor, 0},
      {"mapa de tres claves", V{dir(mapa), kMapa}, kValor, 3},
      {"entero", entero(7), kFatal, 0},
      {"real", V{0, kReal}, kFatal, 0},
      {"booleano", booleano(true), kFatal, 0},
      {"nulo", V{0, kNulo}, kFatal, 0},
  };
  // The length comes from the object's first word, except that a mapa gives half of it: 6 becomes
  // 3. The single zero word in vacia serves both as an empty cadena and as an empty arreglo.
  for (const auto& c : longitudes) {
    const Resultado r = ejecutar(nativa(1), {c.valor});
    ASSERT_EQ(r.fin, c.fin) << c.texto;
    if (c.fin == kValor) {
      EXPECT_EQ(r.carga, static_cast<uint64_t>(c.longitud)) << c.texto;
      EXPECT_EQ(r.etiqueta, kEntero) << c.texto;
    }
  }
  // Indexed by tag. The payload is 0 for each one, so the name has to come from the tag alone.
  const char* const nombres[] = {"nulo", "booleano", "entero", "cadena", "arreglo", "real", "mapa"};
  for (uint64_t t = 0; t < 7; ++t) {
    // The answer is a literal record inside the code: copy its length word and
    // its first 8 bytes of text out, leaving the value on top.
    const Resultado r = ejecutar(
        [&enlace](BufferCodigo& buf) {
          nativa_linea_ruta(buf, 4, 1, enlace);
          Ensamblador a(buf);
          // The copying happens inside the run because the record is unmapped before ejecutar
          // returns. The text goes to extra[0] and the length to extra[1].
          a.mov(rax, qword[rsp]);
          a.mov(rcx, qword[rax + 8]);
          a.mov(qword[r15 + 16], rcx);
          a.mov(rcx, qword[rax]);
          a.mov(qword[r15 + 24], rcx);
        },
        {V{0, t}});
    ASSERT_EQ(r.fin, kValor) << t;
    EXPECT_EQ(r.etiqueta, kCadena) << t;
    const std::string nombre = nombres[t];
    EXPECT_EQ(r.extra[1], nombre.size()) << t;
    const std::string texto(reinterpret_cast<const char*>(&r.extra[0]), 8);
    // Eight bytes hold the longest name, booleano, exactly. For a shorter one, such as real, only
    // its own 4 bytes are compared, since what follows the text is not part of it.
    EXPECT_EQ(texto.substr(0, std::min<size_t>(8, nombre.size())), nombre.substr(0, 8)) << t;
  }
  // 7 is one past the last tag and must be refused, not used to pick a name.
  EXPECT_EQ(ejecutar(nativa(4), {V{0, 7}}).fin, kFatal);
}

TEST(Ejecucion, PopParDejaElPrimeroEnRcxR8) {
  // Pops both operands, then pushes the left one (rcx/r8) back as the result.
  const Resultado izquierdo = ejecutar(
      [](BufferCodigo& b) {
        x64_pop_par(b);
        Ensamblador a(b);
        // Tag first, then payload, the same order in which the harness pushes its operands.
        a.push(r8);
        a.push(rcx);
      },
      {V{11, 12}, V{21, 22}});
  ASSERT_EQ(izquierdo.fin, kValor);
  EXPECT_EQ(izquierdo.carga, 11u);
  EXPECT_EQ(izquierdo.etiqueta, 12u);
  const Resultado derecho = ejecutar(
      [](BufferCodigo& b) {
        x64_pop_par(b);
        x64_push_valor(b);
      },
      {V{11, 12}, V{21, 22}});
  // The pair {21, 22} was pushed last, so it is the right operand, and x64_push_valor must put
  // back that one.
  ASSERT_EQ(derecho.fin, kValor);
  EXPECT_EQ(derecho.carga, 21u);
  EXPECT_EQ(derecho.etiqueta, 22u);
}
