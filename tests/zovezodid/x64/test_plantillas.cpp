// Bytes of the encoders and templates. Each row: the call, the code it
// appends ([x] a rel32 to x, {x} the label x defined there) and its length.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "tests/zovezodid/x64/filas_codigo.h"
#include "tests/zovezodid/x64/hex.h"
#include "zovezodid/x64/aritmetica.h"
#include "zovezodid/x64/codificadores.h"
#include "zovezodid/x64/convenciones.h"
#include "zovezodid/x64/plantilla.h"
#include "zovezodid/x64/valor.h"
#include "zovezodid/x64/valores.h"

using namespace zovezodid;
using prueba::comprobar;
using prueba::fallo_backend;
using prueba::Fila;

namespace {

// The operand checks and the result push of the integer template.
#define POP_PAR "58 5A 59 41 58 "
// Takes the right operand into rax (tag in rdx) and the left one into rcx (tag in r8), then sends
// either tag other than 2 to fatal. It comes to 24 bytes: 5 for the pops, then 9 and 10 for the
// two checks. The space at the end lets a row's own code follow directly.
#define DOS_ENTEROS POP_PAR "83 FA 02 0F 85 [fatal] 41 83 F8 02 0F 85 [fatal] "
// Tag 2 goes into edx and is pushed before the payload in rax, so a value on the stack has its
// payload at [rsp] and its tag at [rsp+8]. These 7 bytes close a template, hence the space at the
// front.
#define EMPUJA_ENTERO " BA 02 00 00 00 52 50"
// The same push with tag 1; the payload in rax has to be 0 or 1 by then.
#define EMPUJA_BOOLEANO " BA 01 00 00 00 52 50"

}  // namespace

// Pins lengths as well as bytes. The number at the end of a row counts a rel32 as 4 bytes, so E9
// [fatal] is 5 and 0F 82 [fatal] is 6.
TEST(Codificadores, Bytes) {
  // A jcc adds its condition number to the opcode byte 80, so 2 gives 82 and 15 gives 8F. mov rax
  // keeps its 10-byte form even for 0, so the length does not depend on the value. mov edx,-1
  // stores FFFFFFFF and, being a 32-bit write, leaves the upper half of rdx zero. The pops mirror
  // the push: the tag goes on first, so the payload comes off first.
  const Fila filas[] = {
      {"x64_jmp fatal", [](BufferCodigo& b) { x64_jmp(b, "fatal"); }, "E9 [fatal]", 5},
      {"x64_call xg_gc", [](BufferCodigo& b) { x64_call(b, "xg_gc"); }, "E8 [xg_gc]", 5},
      {"x64_jcc 2 fatal", [](BufferCodigo& b) { x64_jcc(b, 2, "fatal"); }, "0F 82 [fatal]", 6},
      {"x64_jcc 0 fatal", [](BufferCodigo& b) { x64_jcc(b, 0, "fatal"); }, "0F 80 [fatal]", 6},
      {"x64_jcc 15 x", [](BufferCodigo& b) { x64_jcc(b, 15, "x"); }, "0F 8F [x]", 6},
      {"x64_lea_rax dato:0", [](BufferCodigo& b) { x64_lea_rax(b, "dato:0"); }, "48 8D 05 [dato:0]", 7},
      {"x64_llamar_iat_etiqueta iat_exit", [](BufferCodigo& b) { x64_llamar_iat_etiqueta(b, "iat_exit"); },
       "FF 15 [iat_exit]", 6},
      {"x64_mov_rax 0", [](BufferCodigo& b) { x64_mov_rax(b, 0); }, "48 B8 00 00 00 00 00 00 00 00", 10},
      {"x64_mov_rax -1", [](BufferCodigo& b) { x64_mov_rax(b, -1); }, "48 B8 FF FF FF FF FF FF FF FF", 10},
      {"x64_mov_rax 0x1122334455667788", [](BufferCodigo& b) { x64_mov_rax(b, 0x1122334455667788); },
       "48 B8 88 77 66 55 44 33 22 11", 10},
      {"x64_mov_edx 3", [](BufferCodigo& b) { x64_mov_edx(b, 3); }, "BA 03 00 00 00", 5},
      {"x64_mov_edx -1", [](BufferCodigo& b) { x64_mov_edx(b, -1); }, "BA FF FF FF FF", 5},
      {"x64_push_valor", [](BufferCodigo& b) { x64_push_valor(b); }, "52 50", 2},
      {"x64_pop_valor", [](BufferCodigo& b) { x64_pop_valor(b); }, "58 5A", 2},
      {"x64_pop_par", [](BufferCodigo& b) { x64_pop_par(b); }, "58 5A 59 41 58", 5},
  };
  for (const Fila& f : filas) comprobar(f);
}

// Pins how the code is divided into parts, which the byte rows do not state: equal bytes can be
// split in different ways.
TEST(Codificadores, Partes) {
  struct Caso {
    std::function<void(BufferCodigo&)> emitir;
    // Entries added to b.partes, not bytes: x64_pop_par gives 5 bytes in 2 parts, x64_mov_rax 10
    // bytes in 1.
    size_t partes;
  } casos[] = {
      {[](BufferCodigo& b) { x64_jcc(b, 4, "x"); }, 2},
      {[](BufferCodigo& b) { x64_mov_rax(b, 1); }, 1},
      {[](BufferCodigo& b) { x64_mov_edx(b, 1); }, 1},
      {[](BufferCodigo& b) { x64_push_valor(b); }, 1},
      {[](BufferCodigo& b) { x64_pop_valor(b); }, 1},
      {[](BufferCodigo& b) { x64_pop_par(b); }, 2},
  };
  for (const auto& c : casos) {
    // A fresh buffer per case, so the count belongs to one emitter alone.
    BufferCodigo b = nuevo_buffer_codigo_disperso();
    c.emitir(b);
    EXPECT_EQ(b.partes.size(), c.partes);
  }
}

TEST(Codificadores, CondicionInvalida) {
  // The two neighbours of the valid range, 0 to 15.
  for (int cc : {16, -1}) {
    BufferCodigo b = nuevo_buffer_codigo_disperso();
    // A death test runs its statement in a child process, so the exit with code 1 does not end the
    // test run and b is still empty for the next check.
    EXPECT_EXIT(x64_jcc(b, cc, "fatal"), testing::ExitedWithCode(1), fallo_backend("condicion invalida")) << cc;
    EXPECT_EXIT(x64_setcc_booleano(b, cc), testing::ExitedWithCode(1), fallo_backend("condicion invalida")) << cc;
  }
}

// The rows share one register convention: r14 is the base of the context words, r15 that of the
// globals, r13 counts active calls and rbp holds the frame. A prologue raises r13 and x64_retorno
// lowers it (49 FF CD), so the two must change together. x64_retorno pops the result into rax and
// rdx before it restores rsp from rbp, because that step drops the locals and whatever lies below
// them. A runtime call drops 16 bytes per argument afterwards and keeps its add rsp even for 0
// arguments, so its length stays 14.
TEST(Convenciones, Bytes) {
  // Has the two fields that the prologue overloads taking a function need; other rows pass the
  // same counts as plain numbers.
  struct Funcion {
    int64_t parametros, locales;
  };
  // The locals include the parameters. With 2 parameters and 3 locals, two slots are copied from
  // rbp+28 hex down to rbp+10 hex, tag before payload, and the third starts as nulo through two
  // push 0: 30 + 2*12 + 4 = 58 bytes. The depth limit is 1024 calls (400 hex) in x64_prologo and
  // 128 (80 hex) in the stage 1 and stage 3 forms, tested before r13 rises. At start-up a global
  // costs 4 bytes, so two of them turn 63 into 71, and r15 is set after the pushes to point at the
  // last one.
  const Fila filas[] = {
      {"arranque_windows 0", [](BufferCodigo& b) { arranque_windows(b, 0); },
       "4C 8D 35 [gc_meta] 48 8D 84 24 00 00 D0 FF 49 89 46 C8 49 89 66 F0 45 31 ED "
       "4C 8D 25 [arena_inicio] 4D 89 66 E8 48 8D 05 [arena_fin] 49 89 46 F8 "
       "49 89 E7 E8 [fn:0] 31 C9 E9 [win_exit]",
       63},
      {"arranque_windows 2", [](BufferCodigo& b) { arranque_windows(b, 2); },
       "4C 8D 35 [gc_meta] 48 8D 84 24 00 00 D0 FF 49 89 46 C8 49 89 66 F0 45 31 ED "
       "4C 8D 25 [arena_inicio] 4D 89 66 E8 48 8D 05 [arena_fin] 49 89 46 F8 "
       "6A 00 6A 00 6A 00 6A 00 49 89 E7 E8 [fn:0] 31 C9 E9 [win_exit]",
       71},
      {"x64_guarda_pila", [](BufferCodigo& b) { x64_guarda_pila(b); }, "49 3B 66 C8 0F 82 [fatal]", 10},
      {"x64_guarda_pila_r14", [](BufferCodigo& b) { x64_guarda_pila_r14(b); }, "4C 39 F4 0F 82 [fatal]", 9},
      {"x64_prologo 2 parametros 3 locales, funcion 4",
       [](BufferCodigo& b) { x64_prologo(b, Funcion{2, 3}, 4); },
       "{fn:4} 49 3B 66 C8 0F 82 [fatal] 49 81 FD 00 04 00 00 0F 83 [fatal] 49 FF C5 55 48 89 E5 "
       "FF B5 28 00 00 00 FF B5 20 00 00 00 FF B5 18 00 00 00 FF B5 10 00 00 00 6A 00 6A 00",
       58},
      {"x64_prologo sin locales, funcion 0", [](BufferCodigo& b) { x64_prologo(b, 0, 0, 0); },
       "{fn:0} 49 3B 66 C8 0F 82 [fatal] 49 81 FD 00 04 00 00 0F 83 [fatal] 49 FF C5 55 48 89 E5", 30},
      {"x64_prologo_etapa1 1 parametro 1 local, funcion 2",
       [](BufferCodigo& b) { x64_prologo_etapa1(b, Funcion{1, 1}, 2); },
       "{fn:2} 4C 39 F4 0F 82 [fatal] 49 81 FD 80 00 00 00 0F 83 [fatal] 49 FF C5 55 48 89 E5 "
       "FF B5 18 00 00 00 FF B5 10 00 00 00",
       41},
      {"x64_prologo_etapa3 0 parametros 1 local, funcion 12",
       [](BufferCodigo& b) { x64_prologo_etapa3(b, 0, 1, 12); },
       "{fn:12} 49 3B 66 C8 0F 82 [fatal] 49 81 FD 80 00 00 00 0F 83 [fatal] 49 FF C5 55 48 89 E5 "
       "6A 00 6A 00",
       34},
      {"x64_retorno", [](BufferCodigo& b) { x64_retorno(b); }, "58 5A 48 89 EC 5D 49 FF CD C3", 10},
      {"x64_llamar_runtime xh_index 2", [](BufferCodigo& b) { x64_llamar_runtime(b, "xh_index", 2); },
       "E8 [xh_index] 48 81 C4 20 00 00 00 52 50", 14},
      {"x64_llamar_runtime xm_new 0", [](BufferCodigo& b) { x64_llamar_runtime(b, "xm_new", 0); },
       "E8 [xm_new] 48 81 C4 00 00 00 00 52 50", 14},
  };
  for (const Fila& f : filas) comprobar(f);
}

// Most of these arguments lie beyond the reach of an 8-bit displacement. The near ones, such as
// rbp+16, use 32 bits too, so the size grows by the same 12 bytes per slot.
TEST(Convenciones, PrologoDeMuchosLocalesUsaDesplazamiento32) {
  BufferCodigo b = nuevo_buffer_codigo_disperso();
  // As many locals as parameters, so no slot is filled with push 0.
  x64_prologo(b, 1024, 1024, 1);
  const std::string c = prueba::codigo(b);
  // 30 bytes up to the frame, then 1024 copies: 12318. The assertion stops the test here because
  // substr throws when its start lies past the end.
  ASSERT_EQ(c.size(), 30u + 1024u * 12u);
  // The first local copies the deepest argument, at rbp+16+16*1023.
  EXPECT_EQ(prueba::hex(c.substr(30, 12)), "FF B5 08 40 00 00 FF B5 00 40 00 00");
}

TEST(Valores, Bytes) {
  // Local i has its payload at rbp-16-16*i and its tag 8 bytes above, so local 3 is at rbp-64, the
  // C0 FF FF FF of its row. Global i is at r15+16*i, which for 1023 gives 3FF0 hex. Operations 6
  // and 8 load a slot and push it; 7 and 9 copy the top of the stack into the slot and do not pop
  // it. The real 2.5 travels as the bits of its double, 4004000000000000 hex, with tag 5. A string
  // is the address of its record with tag 3.
  const Fila filas[] = {
      {"x64_push_constante 1 1 (verdadero)", [](BufferCodigo& b) { x64_push_constante(b, 1, 1); },
       "48 B8 01 00 00 00 00 00 00 00 BA 01 00 00 00 52 50", 17},
      {"x64_push_constante 0 0 (nulo)", [](BufferCodigo& b) { x64_push_constante(b, 0, 0); },
       "48 B8 00 00 00 00 00 00 00 00 BA 00 00 00 00 52 50", 17},
      {"x64_push_constante 5 2.5", [](BufferCodigo& b) { x64_push_constante(b, 5, 0x4004000000000000); },
       "48 B8 00 00 00 00 00 00 04 40 BA 05 00 00 00 52 50", 17},
      {"x64_push_constante 2 -2", [](BufferCodigo& b) { x64_push_constante(b, 2, -2); },
       "48 B8 FE FF FF FF FF FF FF FF BA 02 00 00 00 52 50", 17},
      {"x64_push_cadena hola", [](BufferCodigo& b) { x64_push_cadena(b, "hola"); },
       "48 8D 05 [dato:0] BA 03 00 00 00 52 50", 14},
      {"x64_variable 6 0", [](BufferCodigo& b) { x64_variable(b, 6, 0); },
       "48 8B 85 F0 FF FF FF 48 8B 95 F8 FF FF FF 52 50", 16},
      {"x64_variable 6 3", [](BufferCodigo& b) { x64_variable(b, 6, 3); },
       "48 8B 85 C0 FF FF FF 48 8B 95 C8 FF FF FF 52 50", 16},
      {"x64_variable 7 2", [](BufferCodigo& b) { x64_variable(b, 7, 2); },
       "48 8B 04 24 48 8B 54 24 08 48 89 85 D0 FF FF FF 48 89 95 D8 FF FF FF", 23},
      {"x64_variable 8 3", [](BufferCodigo& b) { x64_variable(b, 8, 3); },
       "49 8B 87 30 00 00 00 49 8B 97 38 00 00 00 52 50", 16},
      {"x64_variable 9 0", [](BufferCodigo& b) { x64_variable(b, 9, 0); },
       "48 8B 04 24 48 8B 54 24 08 49 89 87 00 00 00 00 49 89 97 08 00 00 00", 23},
      {"x64_variable 8 1023", [](BufferCodigo& b) { x64_variable(b, 8, 1023); },
       "49 8B 87 F0 3F 00 00 49 8B 97 F8 3F 00 00 52 50", 16},
  };
  for (const Fila& f : filas) comprobar(f);
}

TEST(Valores, PartesDeLasVariables) {
  BufferCodigo b = nuevo_buffer_codigo_disperso();
  x64_variable(b, 6, 0);
  // The load is one part and the push another.
  EXPECT_EQ(b.partes.size(), 2u);
  x64_variable(b, 9, 0);
  // The count runs on in the same buffer: the store adds a single part to the two already there.
  EXPECT_EQ(b.partes.size(), 3u);
}

// A string record is an 8-byte little-endian length, the characters and a final 0A that the length
// leaves out. Equal records share one label, so four pushes and one direct registration give three
// records.
TEST(Valores, RegistrosDeCadena) {
  BufferCodigo b = nuevo_buffer_codigo_disperso();
  // Registering adds no code and no reference, but it takes the first place in the list, and the
  // later push of the same text has to reuse this label.
  const std::string nulo = x64_dato(b, registro_literal("nulo"));  // as the base runtime does
  x64_push_cadena(b, "hola");
  x64_push_cadena(b, "");
  x64_push_cadena(b, "hola");
  x64_push_cadena(b, "nulo");
  ASSERT_EQ(b.lista_datos.size(), 3u);
  EXPECT_EQ(prueba::hex(b.lista_datos[0].bytes), "04 00 00 00 00 00 00 00 6E 75 6C 6F 0A");
  EXPECT_EQ(prueba::hex(b.lista_datos[1].bytes), "04 00 00 00 00 00 00 00 68 6F 6C 61 0A");
  EXPECT_EQ(prueba::hex(b.lista_datos[2].bytes), "00 00 00 00 00 00 00 00 0A");
  // One reference per push, in order of emission: the second hola adds a reference but no record.
  const std::vector<ParcheRel32> parches = parches_buffer(b);
  ASSERT_EQ(parches.size(), 4u);
  EXPECT_EQ(parches[0].etiqueta, "dato:1");
  EXPECT_EQ(parches[1].etiqueta, "dato:2");
  EXPECT_EQ(parches[2].etiqueta, "dato:1");
  EXPECT_EQ(parches[3].etiqueta, nulo);
  // Laid out after the 56 bytes of code, in order of first use.
  const std::string c = x64_ensamblar(b);
  // Four pushes of 14 bytes, then records of 8+4+1, 8+4+1 and 8+0+1 bytes: 91 in all, with no
  // padding between them.
  ASSERT_EQ(c.size(), 56u + 13 + 13 + 9);
  // The explicit length 12 is needed because the literal contains zero bytes; without it the
  // string would end after the 04.
  EXPECT_EQ(c.substr(56 + 13, 12), std::string("\x04\0\0\0\0\0\0\0hola", 12));
  int32_t rel;
  // The field starts after the three bytes 48 8D 05, and memcpy reads it from there without any
  // alignment.
  std::memcpy(&rel, c.data() + 3, 4);
  // A rel32 counts from the end of its instruction, here byte 7, so the field holds 69 - 7 = 62.
  EXPECT_EQ(7 + rel, 56 + 13) << "lea of the first literal reaches its length word";
}

// In SUB the result moves to rax before the jo, which still sees the overflow because mov leaves
// the flags alone. DIV and MOD send a divisor of 0 to fatal. The smallest int64 divided by -1
// would make idiv fault, so DIV sends it to fatal and MOD answers 0. The divisor moves to rbx
// because idiv takes its dividend from rdx:rax. Shift counts are compared with 63 as unsigned, so
// -1 is refused just as 64 is. SHR fills with zeros, and an operation number such as 99 ends up on
// its path.
TEST(Aritmetica, Bytes) {
  // The sum and the real templates read only the tag of the top value, at [rsp+8], and pop
  // nothing, so both operands are still in place for xh_concat or xreal_bin. For operands with
  // different tags EQ gives 0 and NE gives 1, while the ordered comparisons go to fatal, as they
  // do for equal tags other than 2 and 3. The result of cmpstr is compared with 0 so that strings
  // and scalars share one setcc; the jmp in between keeps the flags. The integer NEG pushes rdx
  // back unchanged, since the check has proved it to be 2.
  const Fila filas[] = {
      {"x64_exigir_entero", [](BufferCodigo& b) { x64_exigir_entero(b); }, "83 FA 02 0F 85 [fatal]", 9},
      {"x64_setcc_booleano 4", [](BufferCodigo& b) { x64_setcc_booleano(b, 4); },
       "0F 94 C0 0F B6 C0" EMPUJA_BOOLEANO, 13},
      {"x64_setcc_booleano 12", [](BufferCodigo& b) { x64_setcc_booleano(b, 12); },
       "0F 9C C0 0F B6 C0" EMPUJA_BOOLEANO, 13},
      {"x64_aritmetica_entera ADD 3", [](BufferCodigo& b) { x64_aritmetica_entera(b, 10, 3); },
       DOS_ENTEROS "48 01 C8 0F 80 [fatal]" EMPUJA_ENTERO, 40},
      {"x64_aritmetica_entera SUB 3", [](BufferCodigo& b) { x64_aritmetica_entera(b, 11, 3); },
       DOS_ENTEROS "48 29 C1 48 89 C8 0F 80 [fatal]" EMPUJA_ENTERO, 43},
      {"x64_aritmetica_entera MUL 3", [](BufferCodigo& b) { x64_aritmetica_entera(b, 12, 3); },
       DOS_ENTEROS "48 0F AF C1 0F 80 [fatal]" EMPUJA_ENTERO, 41},
      {"x64_aritmetica_entera DIV 7", [](BufferCodigo& b) { x64_aritmetica_entera(b, 13, 7); },
       DOS_ENTEROS
       "48 85 C0 0F 84 [fatal] 48 83 F8 FF 0F 85 [div:7:normal] "
       "49 B8 00 00 00 00 00 00 00 80 4C 39 C1 0F 85 [div:7:normal] E9 [fatal] "
       "{div:7:normal} 48 89 C3 48 89 C8 48 99 48 F7 FB {div:7:fin}" EMPUJA_ENTERO,
       85},
      {"x64_aritmetica_entera MOD 7", [](BufferCodigo& b) { x64_aritmetica_entera(b, 14, 7); },
       DOS_ENTEROS
       "48 85 C0 0F 84 [fatal] 48 83 F8 FF 0F 85 [div:7:normal] "
       "49 B8 00 00 00 00 00 00 00 80 4C 39 C1 0F 85 [div:7:normal] 31 C0 E9 [div:7:fin] "
       "{div:7:normal} 48 89 C3 48 89 C8 48 99 48 F7 FB 48 89 D0 {div:7:fin}" EMPUJA_ENTERO,
       90},
      {"x64_aritmetica_entera BAND", [](BufferCodigo& b) { x64_aritmetica_entera(b, 23, 1); },
       DOS_ENTEROS "48 21 C8" EMPUJA_ENTERO, 34},
      {"x64_aritmetica_entera BOR", [](BufferCodigo& b) { x64_aritmetica_entera(b, 24, 1); },
       DOS_ENTEROS "48 09 C8" EMPUJA_ENTERO, 34},
      {"x64_aritmetica_entera BXOR", [](BufferCodigo& b) { x64_aritmetica_entera(b, 25, 1); },
       DOS_ENTEROS "48 31 C8" EMPUJA_ENTERO, 34},
      {"x64_aritmetica_entera SHL", [](BufferCodigo& b) { x64_aritmetica_entera(b, 27, 1); },
       DOS_ENTEROS "48 83 F8 3F 0F 87 [fatal] 48 91 48 D3 E0" EMPUJA_ENTERO, 46},
      {"x64_aritmetica_entera SHR", [](BufferCodigo& b) { x64_aritmetica_entera(b, 28, 1); },
       DOS_ENTEROS "48 83 F8 3F 0F 87 [fatal] 48 91 48 D3 E8" EMPUJA_ENTERO, 46},
      {"x64_aritmetica_entera 99 (as SHR)", [](BufferCodigo& b) { x64_aritmetica_entera(b, 99, 1); },
       DOS_ENTEROS "48 83 F8 3F 0F 87 [fatal] 48 91 48 D3 E8" EMPUJA_ENTERO, 46},
      {"x64_suma ADD 3", [](BufferCodigo& b) { x64_suma(b, 10, 3); },
       "48 83 7C 24 08 03 0F 84 [suma:3:cadena] " DOS_ENTEROS "48 01 C8 0F 80 [fatal]" EMPUJA_ENTERO
       " E9 [suma:3:fin] {suma:3:cadena} E8 [xh_concat] 48 81 C4 20 00 00 00 52 50 {suma:3:fin}",
       71},
      {"x64_suma SUB 3", [](BufferCodigo& b) { x64_suma(b, 11, 3); },
       DOS_ENTEROS "48 29 C1 48 89 C8 0F 80 [fatal]" EMPUJA_ENTERO, 43},
      {"x64_aritmetica_real MUL 9", [](BufferCodigo& b) { x64_aritmetica_real(b, 12, 9); },
       "48 83 7C 24 08 05 0F 85 [real:bin:9:otro] BF 0C 00 00 00 E8 [xreal_bin] 48 81 C4 20 00 00 00 52 50 "
       "E9 [real:bin:9:fin] {real:bin:9:otro} " DOS_ENTEROS "48 0F AF C1 0F 80 [fatal]" EMPUJA_ENTERO
       " {real:bin:9:fin}",
       77},
      {"x64_aritmetica_real ADD 3", [](BufferCodigo& b) { x64_aritmetica_real(b, 10, 3); },
       "48 83 7C 24 08 05 0F 85 [real:bin:3:otro] BF 0A 00 00 00 E8 [xreal_bin] 48 81 C4 20 00 00 00 52 50 "
       "E9 [real:bin:3:fin] {real:bin:3:otro} "
       "48 83 7C 24 08 03 0F 84 [suma:3:cadena] " DOS_ENTEROS "48 01 C8 0F 80 [fatal]" EMPUJA_ENTERO
       " E9 [suma:3:fin] {suma:3:cadena} E8 [xh_concat] 48 81 C4 20 00 00 00 52 50 {real:bin:3:fin} {suma:3:fin}",
       107},
      {"x64_comparacion EQ 2", [](BufferCodigo& b) { x64_comparacion(b, 17, 2); },
       POP_PAR "44 39 C2 0F 84 [cmp:2:mismo] 48 B8 00 00 00 00 00 00 00 00 E9 [cmp:2:resultado] "
       "{cmp:2:mismo} 83 FA 03 0F 85 [cmp:2:escalar] E8 [cmpstr] 48 83 F8 00 E9 [cmp:2:flags] "
       "{cmp:2:escalar} 48 39 C1 {cmp:2:flags} 0F 94 C0 0F B6 C0 {cmp:2:resultado}" EMPUJA_BOOLEANO,
       68},
      {"x64_comparacion NE 2", [](BufferCodigo& b) { x64_comparacion(b, 18, 2); },
       POP_PAR "44 39 C2 0F 84 [cmp:2:mismo] 48 B8 01 00 00 00 00 00 00 00 E9 [cmp:2:resultado] "
       "{cmp:2:mismo} 83 FA 03 0F 85 [cmp:2:escalar] E8 [cmpstr] 48 83 F8 00 E9 [cmp:2:flags] "
       "{cmp:2:escalar} 48 39 C1 {cmp:2:flags} 0F 95 C0 0F B6 C0 {cmp:2:resultado}" EMPUJA_BOOLEANO,
       68},
      {"x64_comparacion LT 2", [](BufferCodigo& b) { x64_comparacion(b, 19, 2); },
       POP_PAR "44 39 C2 0F 85 [fatal] 83 FA 03 0F 85 [cmp:2:escalar] E8 [cmpstr] 48 83 F8 00 E9 [cmp:2:flags] "
       "{cmp:2:escalar} 83 FA 02 0F 85 [fatal] 48 39 C1 {cmp:2:flags} 0F 9C C0 0F B6 C0 {cmp:2:resultado}"
       EMPUJA_BOOLEANO,
       62},
      {"x64_comparacion LE 2", [](BufferCodigo& b) { x64_comparacion(b, 20, 2); },
       POP_PAR "44 39 C2 0F 85 [fatal] 83 FA 03 0F 85 [cmp:2:escalar] E8 [cmpstr] 48 83 F8 00 E9 [cmp:2:flags] "
       "{cmp:2:escalar} 83 FA 02 0F 85 [fatal] 48 39 C1 {cmp:2:flags} 0F 9E C0 0F B6 C0 {cmp:2:resultado}"
       EMPUJA_BOOLEANO,
       62},
      {"x64_comparacion GT 2", [](BufferCodigo& b) { x64_comparacion(b, 21, 2); },
       POP_PAR "44 39 C2 0F 85 [fatal] 83 FA 03 0F 85 [cmp:2:escalar] E8 [cmpstr] 48 83 F8 00 E9 [cmp:2:flags] "
       "{cmp:2:escalar} 83 FA 02 0F 85 [fatal] 48 39 C1 {cmp:2:flags} 0F 9F C0 0F B6 C0 {cmp:2:resultado}"
       EMPUJA_BOOLEANO,
       62},
      {"x64_comparacion GE 2", [](BufferCodigo& b) { x64_comparacion(b, 22, 2); },
       POP_PAR "44 39 C2 0F 85 [fatal] 83 FA 03 0F 85 [cmp:2:escalar] E8 [cmpstr] 48 83 F8 00 E9 [cmp:2:flags] "
       "{cmp:2:escalar} 83 FA 02 0F 85 [fatal] 48 39 C1 {cmp:2:flags} 0F 9D C0 0F B6 C0 {cmp:2:resultado}"
       EMPUJA_BOOLEANO,
       62},
      {"x64_comparacion_real GE 8", [](BufferCodigo& b) { x64_comparacion_real(b, 22, 8); },
       "48 83 7C 24 08 05 0F 85 [real:cmp:8:otro] BF 16 00 00 00 E8 [xreal_cmp] 48 81 C4 20 00 00 00 52 50 "
       "E9 [real:cmp:8:fin] {real:cmp:8:otro} "
       POP_PAR "44 39 C2 0F 85 [fatal] 83 FA 03 0F 85 [cmp:8:escalar] E8 [cmpstr] 48 83 F8 00 E9 [cmp:8:flags] "
       "{cmp:8:escalar} 83 FA 02 0F 85 [fatal] 48 39 C1 {cmp:8:flags} 0F 9D C0 0F B6 C0 {cmp:8:resultado}"
       EMPUJA_BOOLEANO " {real:cmp:8:fin}",
       98},
      {"x64_negacion NEG 4", [](BufferCodigo& b) { x64_negacion(b, 15, 4); },
       "48 83 7C 24 08 05 0F 85 [real:neg:4:otro] E8 [xreal_neg] 48 81 C4 10 00 00 00 52 50 E9 [real:neg:4:fin] "
       "{real:neg:4:otro} 58 5A 83 FA 02 0F 85 [fatal] 48 F7 D8 0F 80 [fatal] 52 50 {real:neg:4:fin}",
       53},
      {"x64_negacion BNOT 4", [](BufferCodigo& b) { x64_negacion(b, 26, 4); },
       "58 5A 83 FA 02 0F 85 [fatal] 48 F7 D0 52 50", 16},
  };
  for (const Fila& f : filas) comprobar(f);
}

namespace {

// What a buffer holds: its code, part count and position, its references
// as records and its labels as the maps list them.
struct Estado {
  std::string codigo;
  // Equal bytes with another split into parts count as a difference.
  size_t partes;
  int64_t posicion;
  // End of the rel32 field, index of its part, label.
  std::vector<std::tuple<int64_t, size_t, std::string>> parches;
  // The maps are joined into one list, so the order of the labels is compared but not the map that
  // held each.
  std::vector<std::pair<std::string, int64_t>> etiquetas;
  // Compares the five members in order of declaration; EXPECT_EQ needs it.
  bool operator==(const Estado&) const = default;
};

Estado estado(BufferCodigo& b) {
  // Braced initialisers run from left to right, so the part count and the position are read after
  // the call to codigo_buffer.
  Estado e{codigo_buffer(b), b.partes.size(), b.posicion, {}, {}};
  for (const ParcheRel32& p : parches_buffer(b)) e.parches.emplace_back(p.fin_campo, p.indice_parte, p.etiqueta);
  for (const MapaEtiquetas& m : b.etiquetas) e.etiquetas.insert(e.etiquetas.end(), m.begin(), m.end());
  return e;
}

// Each emitter after a few bytes, fixups and labels already in the buffer,
// so that the steps between references are those of a running translation.
Estado tras_un_comienzo(const std::function<void(BufferCodigo&)>& emitir, bool con_espacio) {
  BufferCodigo b = nuevo_buffer_codigo_disperso();
  // Reserving changes the capacity and not the size, so both modes start with the same contents.
  if (con_espacio) {
    b.partes.reserve(1 << 16);
    b.parches.reserve(1 << 12);
  }
  x64_etiqueta(b, etiqueta_instruccion(0));
  // Puts 10 bytes and a reference to fatal in front, so the emitter starts at offset 10 and not at
  // 0.
  x64_guarda_pila(b);
  emitir(b);
  // Code after the emitter shows whether it left the position right: a wrong one would shift this
  // label and the guard's reference.
  x64_etiqueta(b, etiqueta_instruccion(1));
  x64_guarda_pila(b);
  return estado(b);
}

}  // namespace

// The templates that join what used to be emitted piece by piece (the real
// path, the sum or concatenation, a load and its push) leave the buffer as
// those pieces do: the same parts, references and labels in the same order.
TEST(Plantillas, UnidasComoSusPiezas) {
  using namespace x64;
  using namespace x64::instrucciones;
  // Tag 5 on top falls through to the real path and any other tag jumps. These templates are
  // static so that the lambdas below can use them with an empty capture.
  static constexpr auto kTagNoReal = piezas::tag_cima(valores::kReal, Cc::ne);
  // The opposite condition: a string on top jumps away and the integer path falls through.
  static constexpr auto kTagCadena = piezas::tag_cima(valores::kCadena, Cc::e);
  // The immediate stays open until emitir gets it, here the operation number.
  static constexpr auto kEdi = plantilla(mov(edi, imm32));
  // Two open displacements, which emitir fills in order: payload, then tag.
  static constexpr auto kCargar = plantilla(mov(rax, qword[r15 + disp32]), mov(rdx, qword[r15 + disp32]));
  // x64_suma ADD at ip.
  auto suma_por_piezas = [](BufferCodigo& b, uint32_t ip) {
    // The ip is part of the name, as in suma:7:cadena, which keeps the labels of two instructions
    // in one buffer apart.
    const Etiqueta cadena = etiqueta_numerada(b, "suma:", ip, ":cadena");
    const Etiqueta fin = etiqueta_numerada(b, "suma:", ip, ":fin");
    // Has to come before the integer template, whose pops take the tag off the stack.
    kTagCadena.emitir(b, cadena);
    x64_aritmetica_entera(b, kOpSuma, ip);
    // Keeps the integer path from running on into the concatenation.
    x64_jmp(b, fin);
    x64_etiqueta(b, cadena);
    x64_llamar_runtime(b, "xh_concat", 2);
    x64_etiqueta(b, fin);
  };
  // The real path of x64_aritmetica_real around the other path.
  auto real_por_piezas = [](BufferCodigo& b, int64_t op, uint32_t ip, const std::function<void(BufferCodigo&)>& otro) {
    const Etiqueta l_otro = etiqueta_numerada(b, "real:bin:", ip, ":otro");
    const Etiqueta l_fin = etiqueta_numerada(b, "real:bin:", ip, ":fin");
    kTagNoReal.emitir(b, l_otro);
    // Set before the call, which gets the operation in edi: 10 for a sum.
    kEdi.emitir(b, op);
    x64_llamar_runtime(b, "xreal_bin", 2);
    x64_jmp(b, l_fin);
    x64_etiqueta(b, l_otro);
    // Emits its own labels between these two. With a sum, suma:7:fin falls on the same offset as
    // the outer end and is defined before it.
    otro(b);
    x64_etiqueta(b, l_fin);
  };
  struct Caso {
    const char* nombre;
    // Both use the same ip, since label names enter the comparison.
    std::function<void(BufferCodigo&)> unida, por_piezas;
  } casos[] = {
      {"x64_suma ADD", [](BufferCodigo& b) { x64_suma(b, kOpSuma, 7); }, [&](BufferCodigo& b) { suma_por_piezas(b, 7); }},
      {"x64_aritmetica_real ADD", [](BufferCodigo& b) { x64_aritmetica_real(b, kOpSuma, 7); },
       [&](BufferCodigo& b) { real_por_piezas(b, kOpSuma, 7, [&](BufferCodigo& c) { suma_por_piezas(c, 7); }); }},
      {"x64_aritmetica_real DIV", [](BufferCodigo& b) { x64_aritmetica_real(b, kOpCociente, 7); },
       [&](BufferCodigo& b) {
         // A quotient has no string case, so the other path is the integer template alone.
         real_por_piezas(b, kOpCociente, 7, [](BufferCodigo& c) { x64_aritmetica_entera(c, kOpCociente, 7); });
       }},
      {"x64_variable LOAD_GLOBAL", [](BufferCodigo& b) { x64_variable(b, kCargarGlobal, 3); },
       [](BufferCodigo& b) {
         // Global 3 has its payload at 16*3 = 48 and its tag at 56.
         kCargar.emitir(b, 48, 56);
         x64_push_valor(b);
       }},
  };
  for (const Caso& c : casos) {
    // A template may be written in place or part by part depending on the room left, so both ways
    // are held against the pieces.
    for (bool con_espacio : {false, true}) {
      EXPECT_EQ(tras_un_comienzo(c.unida, con_espacio), tras_un_comienzo(c.por_piezas, con_espacio))
          << c.nombre << (con_espacio ? " (written in place)" : " (from an empty buffer)");
    }
  }
}

// A template written in place leaves the buffer as the same template
// appended part by part (what happens when the buffer has no room left).
TEST(Plantillas, EnSitioComoPorPartes) {
  // The rows vary what a template contains: plain bytes, references to outside labels, immediates,
  // displacements and labels of its own, such as div:4:normal in MOD.
  const std::pair<const char*, std::function<void(BufferCodigo&)>> emisores[] = {
      {"x64_guarda_pila", [](BufferCodigo& b) { x64_guarda_pila(b); }},
      {"x64_jcc 5", [](BufferCodigo& b) { x64_jcc(b, 5, "x"); }},
      {"x64_setcc_booleano 12", [](BufferCodigo& b) { x64_setcc_booleano(b, 12); }},
      {"x64_llamar_runtime", [](BufferCodigo& b) { x64_llamar_runtime(b, "xh_index", 2); }},
      {"x64_push_constante", [](BufferCodigo& b) { x64_push_constante(b, valores::kEntero, -3); }},
      {"x64_variable STORE_LOCAL", [](BufferCodigo& b) { x64_variable(b, kGuardarLocal, 2); }},
      {"x64_aritmetica_entera MOD", [](BufferCodigo& b) { x64_aritmetica_entera(b, kOpResto, 4); }},
      {"x64_suma ADD", [](BufferCodigo& b) { x64_suma(b, kOpSuma, 4); }},
      {"x64_comparacion EQ", [](BufferCodigo& b) { x64_comparacion(b, kOpIgual, 4); }},
      {"x64_comparacion_real LT", [](BufferCodigo& b) { x64_comparacion_real(b, kOpMenor, 4); }},
      {"x64_negacion NEG", [](BufferCodigo& b) { x64_negacion(b, kOpNegativo, 4); }},
  };
  for (const auto& [nombre, emitir] : emisores) {
    // A new buffer has no room: its first template goes part by part.
    BufferCodigo por_partes = nuevo_buffer_codigo_disperso();
    emitir(por_partes);
    BufferCodigo en_sitio = nuevo_buffer_codigo_disperso();
    // Room for 65536 parts and 4096 references, far more than one emitter adds, so neither vector
    // has to grow while it writes.
    en_sitio.partes.reserve(1 << 16);
    en_sitio.parches.reserve(1 << 12);
    emitir(en_sitio);
    // Covers parts, references and labels besides the bytes, so writing in place may not merge or
    // reorder them.
    EXPECT_EQ(estado(en_sitio), estado(por_partes)) << nombre;
  }
}
