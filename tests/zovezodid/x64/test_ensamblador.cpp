/*
 * Checks the exact bytes the typed layer writes, by comparing them as hex text with encodings
 * worked out by hand. Each sequence is written by an Ensamblador over a fresh buffer, and that
 * object's scope has to end before the buffer is read. Tests of single instructions read the raw
 * code through bytes_de, while those with labels call x64_ensamblar, which fills in the fixups and
 * appends the data. Symbols that the sequence does not define are planted before that call. Misuse
 * of the layer ends the process, so it is tested with EXPECT_EXIT, in a child process.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/zovezodid/x64/hex.h"
#include "zovezodid/x64/codificadores.h"
#include "zovezodid/x64/ensamblador.h"

using namespace zovezodid;
using namespace zovezodid::x64;
using prueba::hex;

namespace {

// Start of a regular expression matched against the child's error output. The anchor here and the
// one added by fallo() leave no room for other text before or after the message.
const char* const kPrefijo = "^Quivrena: error de ejecucion: backend x86-64: ";

// mensaje becomes part of the pattern, so a message with characters such as a parenthesis or a dot
// would need them escaped.
std::string fallo(const std::string& mensaje) { return kPrefijo + mensaje + "\n$"; }

// Code of one sequence written through the layer, placeholders still zero.
std::string bytes_de(const std::function<void(Ensamblador&)>& escribir) {
  // The inner block destroys the Ensamblador before the buffer is read. An unbound local label is
  // reported by then, which the Fallos test relies on.
  BufferCodigo b = nuevo_buffer_codigo_disperso();
  {
    Ensamblador a(b);
    escribir(a);
  }
  return hex(prueba::codigo(b));
}

}  // namespace

// Encodings that matter to the runtime, by hand; the whole table is checked
// against llvm-mc by its own test.
TEST(Ensamblador, Formas) {
  // The cases cover the irregular corners of the encoding. A base of rsp or r12 needs a SIB byte,
  // and rbp or r13 without a displacement needs an explicit zero byte. A displacement of 0x80 no
  // longer fits a signed byte and takes four. sil needs an empty REX prefix, 40, since without it
  // the same register number means dh. A plain 5 moved to rax takes the 7-byte sign-extended form,
  // and 1<<40 the 10-byte one. The wrappers disp32, imm32, imm64 and imm8 keep their width even
  // where a shorter form exists.
  struct Caso {
    const char* texto;
    std::function<void(Ensamblador&)> escribir;
    const char* esperado;
  } casos[] = {
      {"mov rax, [rsp+8]", [](Ensamblador& a) { a.mov(rax, qword[rsp + 8]); }, "48 8B 44 24 08"},
      {"mov rax, [rbp]", [](Ensamblador& a) { a.mov(rax, qword[rbp]); }, "48 8B 45 00"},
      {"mov rax, [r13+r12*4]", [](Ensamblador& a) { a.mov(rax, qword[r13 + r12 * 4]); }, "4B 8B 44 A5 00"},
      {"mov [r12-0x38], rax", [](Ensamblador& a) { a.mov(qword[r12 - 0x38], rax); }, "49 89 44 24 C8"},
      {"mov rcx, [rbx+0x80]", [](Ensamblador& a) { a.mov(rcx, qword[rbx + 0x80]); }, "48 8B 8B 80 00 00 00"},
      {"add rax, 0x1000", [](Ensamblador& a) { a.add(rax, 0x1000); }, "48 05 00 10 00 00"},
      {"add rcx, 8", [](Ensamblador& a) { a.add(rcx, 8); }, "48 83 C1 08"},
      {"cmp dword [rsp+16], 3", [](Ensamblador& a) { a.cmp(dword[rsp + 16], 3); }, "83 7C 24 10 03"},
      {"mov rax, 5", [](Ensamblador& a) { a.mov(rax, 5); }, "48 C7 C0 05 00 00 00"},
      {"mov rax, 1<<40", [](Ensamblador& a) { a.mov(rax, int64_t{1} << 40); }, "48 B8 00 00 00 00 00 01 00 00"},
      {"mov sil, 5", [](Ensamblador& a) { a.mov(sil, 5); }, "40 B6 05"},
      {"mov byte [rdi], 0xFF", [](Ensamblador& a) { a.mov(byte[rdi], 0xFF); }, "C6 07 FF"},
      {"movzx eax, word [rsi]", [](Ensamblador& a) { a.movzx(eax, word[rsi]); }, "0F B7 06"},
      {"shl rax, 1", [](Ensamblador& a) { a.shl(rax, 1); }, "48 D1 E0"},
      {"shr r9, cl", [](Ensamblador& a) { a.shr(r9, cl); }, "49 D3 E9"},
      {"test al, 1", [](Ensamblador& a) { a.test(al, 1); }, "A8 01"},
      {"sete al", [](Ensamblador& a) { a.setcc(Cc::e, al); }, "0F 94 C0"},
      {"cmove rax, rcx", [](Ensamblador& a) { a.cmovcc(Cc::e, rax, rcx); }, "48 0F 44 C1"},
      {"push qword [rbp+8]", [](Ensamblador& a) { a.push(qword[rbp + 8]); }, "FF 75 08"},
      {"push r12", [](Ensamblador& a) { a.push(r12); }, "41 54"},
      {"imul rax, rcx, 500", [](Ensamblador& a) { a.imul(rax, rcx, 500); }, "48 69 C1 F4 01 00 00"},
      {"mov word [rax], 5", [](Ensamblador& a) { a.mov(word[rax], 5); }, "66 C7 00 05 00"},
      {"movq xmm1, rax", [](Ensamblador& a) { a.movq(xmm1, rax); }, "66 48 0F 6E C8"},
      {"cvtsi2sd xmm8, [rax]", [](Ensamblador& a) { a.cvtsi2sd(xmm8, qword[rax]); }, "F2 4C 0F 2A 00"},
      {"rep movsb", [](Ensamblador& a) { a.rep_movsb(); }, "F3 A4"},
      {"cqo; ret", [](Ensamblador& a) { a.cqo(); a.ret(); }, "48 99 C3"},
      // Fixed widths where the shortest form would differ.
      {"push qword [rbp+disp32 8]", [](Ensamblador& a) { a.push(qword[rbp + disp32(8)]); }, "FF B5 08 00 00 00"},
      {"mov rax, [rsp+disp32 0]", [](Ensamblador& a) { a.mov(rax, qword[rsp + disp32(0)]); }, "48 8B 84 24 00 00 00 00"},
      {"add rsp, imm32 16", [](Ensamblador& a) { a.add(rsp, imm32(16)); }, "48 81 C4 10 00 00 00"},
      {"add rax, imm32 1", [](Ensamblador& a) { a.add(rax, imm32(1)); }, "48 05 01 00 00 00"},
      {"mov rax, imm64 1", [](Ensamblador& a) { a.mov(rax, imm64(1)); }, "48 B8 01 00 00 00 00 00 00 00"},
      {"shl rax, imm8 1", [](Ensamblador& a) { a.shl(rax, imm8(1)); }, "48 C1 E0 01"},
      {"shl rax, 1", [](Ensamblador& a) { a.shl(rax, 1); }, "48 D1 E0"},
  };
  for (const auto& c : casos) EXPECT_EQ(bytes_de(c.escribir), c.esperado) << c.texto;
}

// Positions: the indirect call takes 0 to 5, lea 6 to 12, jcc 13 to 18, jmp 19 to 23 and ret 24,
// so the data lands at 25. Each displacement is the target minus the end of its instruction: for
// lea 25 - 13 = 12, for jcc 24 - 19 = 5.
TEST(Ensamblador, EtiquetasGlobalesPorElBuffer) {
  BufferCodigo b = nuevo_buffer_codigo_disperso();
  {
    Ensamblador a(b);
    a.etiqueta("rutina");
    a.call_iat("iat_exit");
    a.lea(rax, etq(a.dato("abc")));
    a.jcc(Cc::ne, "fatal");
    a.jmp("rutina");
    a.etiqueta("fatal");
    a.ret();
  }
  // The sequence only refers to iat_exit, so its position is supplied here, before x64_ensamblar
  // resolves the fixups.
  plantar_simbolo(b, "iat_exit", 0x4000E0);
  EXPECT_EQ(tabla_buffer(b, tabla_etiquetas, "rutina").at("rutina"), 0);
  EXPECT_EQ(tabla_buffer(b, tabla_etiquetas, "fatal").at("fatal"), 24);
  // One fixup for each reference to a global label, datum or symbol: the call, lea, jcc and jmp.
  // The backward jmp to rutina gets one too, although its target is already known.
  EXPECT_EQ(b.parches.size(), 4u);
  EXPECT_EQ(hex(x64_ensamblar(b)),
            "FF 15 DA 00 40 00 "     // 0x4000E0 - 6
            "48 8D 05 0C 00 00 00 "  // dato:0 at 25
            "0F 85 05 00 00 00 "     // fatal at 24
            "E9 E8 FF FF FF "        // 0 - 24
            "C3 61 62 63");
}

// A label by number and the same label by name are one label: defined by
// one, jumped to by the other, in either order.
TEST(Ensamblador, EtiquetasPorNumeroYPorNombre) {
  BufferCodigo b = nuevo_buffer_codigo_disperso();
  {
    Ensamblador a(b);
    // The family supplies the text on both sides of the number, so 3 gives the name div:3:fin used
    // by the jcc below.
    const Etiqueta fin = etiqueta_numerada(b, familia_fija("div:", ":fin"), 3);
    a.jmp(etiqueta_instruccion(7));
    a.jcc(Cc::e, "div:3:fin");
    a.etiqueta(etiqueta_instruccion(7));
    a.call(fin);
    a.etiqueta(fin);
    a.ret();
  }
  // Looking the label up by its name must find the one defined by number. It sits at 11, after a
  // 5-byte jmp and a 6-byte jcc.
  EXPECT_EQ(tabla_buffer(b, tabla_etiquetas, "ip:7").at("ip:7"), 11);
  EXPECT_EQ(tabla_buffer(b, tabla_etiquetas, "div:3:fin").at("div:3:fin"), 16);
  EXPECT_EQ(hex(x64_ensamblar(b)),
            "E9 06 00 00 00 "     // ip:7 at 11
            "0F 84 05 00 00 00 "  // div:3:fin at 16
            "E8 00 00 00 00 "
            "C3");
}

// Jumps, short jumps and rip-relative addresses to local labels, bound
// before or after: the layer fills them in itself, with no fixup and no label.
TEST(Ensamblador, EtiquetasLocalesFueraDeLaTabla) {
  // The leading 90 puts the sequence at position 1, so the positions in the comments count from
  // the start of the buffer. In the first case arriba is 1 and abajo is 15: the jcc ends at 7 and
  // holds 8, and the last jump ends at 20 and holds -19, or ED.
  const struct {
    const char* nombre;
    std::function<void(Ensamblador&)> escribir;
    const char* esperado;  // after a first byte 90
  } casos[] = {
      {"rel32",
       [](Ensamblador& a) {
         Local arriba = a.local(), abajo = a.local();
         a.ligar(arriba);
         a.jcc(Cc::e, abajo);
         a.jmp(abajo);
         a.inc(rax);
         a.ligar(abajo);
         a.jmp(arriba);
       },
       "0F 84 08 00 00 00 "  // to 15
       "E9 03 00 00 00 "     // to 15
       "48 FF C0 "
       "E9 ED FF FF FF"},  // 1 - 20
      {"rel8 and rip",
       [](Ensamblador& a) {
         Local arriba = a.local(), abajo = a.local(), datos = a.local();
         a.ligar(arriba);
         a.jcc(Cc::ne, corto(abajo));
         a.lea(rsi, rip + datos);
         a.jmp(corto(arriba));
         a.ligar(abajo);
         a.jmp(corto(abajo));
         a.lea(rax, rip + arriba);
         a.ud2();
         a.ligar(datos);
         a.bytes("xy");
       },
       "75 09 "                 // to 12
       "48 8D 35 0D 00 00 00 "  // to 23
       "EB F5 "                 // 1 - 12
       "EB FE "                 // 12 - 14
       "48 8D 05 EC FF FF FF "  // 1 - 21
       "0F 0B 78 79"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    BufferCodigo b = nuevo_buffer_codigo_disperso();
    x64_emitir(b, "\x90");
    {
      Ensamblador a(b);
      c.escribir(a);
    }
    // The label table is split into buckets, and each must stay empty: a local label must not leak
    // into the names the whole buffer shares.
    for (const auto& cubeta : b.etiquetas) EXPECT_TRUE(cubeta.empty());
    EXPECT_TRUE(b.parches.empty());
    // With no fixups there is nothing left to resolve, so these displacements were written by the
    // layer itself.
    EXPECT_EQ(hex(x64_ensamblar(b)), std::string("90 ") + c.esperado);
  }
}

// A short jump reaches 127 bytes ahead and 128 back, measured from its end.
TEST(Ensamblador, AlcanceDeLosSaltosCortos) {
  // The jump is 2 bytes long and the label comes right after the n filler bytes, so the
  // displacement is n itself and 127 is the last that fits.
  const auto adelante = [](int n) {
    return [n](Ensamblador& a) {
      Local l = a.local();
      a.jmp(corto(l));
      a.bytes(std::string(static_cast<size_t>(n), '\x90'));
      a.ligar(l);
    };
  };
  // Going back, the jump's own 2 bytes count as well: 126 filler bytes give -128, encoded as 80,
  // and 127 would need -129.
  const auto atras = [](int n) {
    return [n](Ensamblador& a) {
      Local l = a.local();
      a.ligar(l);
      a.bytes(std::string(static_cast<size_t>(n), '\x90'));
      a.jcc(Cc::e, corto(l));
    };
  };
  EXPECT_EQ(bytes_de(adelante(127)).substr(0, 5), "EB 7F");
  // Each byte takes three characters in the hex text, two digits and a space, so this skips the
  // 126 filler bytes.
  EXPECT_EQ(bytes_de(atras(126)).substr(3 * 126), "74 80");
  EXPECT_EXIT(bytes_de(adelante(128)), testing::ExitedWithCode(1), fallo("desplazamiento fuera de rango"));
  EXPECT_EXIT(bytes_de(atras(127)), testing::ExitedWithCode(1), fallo("desplazamiento fuera de rango"));
}

// A rel32 jump to a local label may stay pending while templates write straight into the buffer,
// unlike a short jump, which Fallos shows being refused. Between the jcc and its label lie the
// 5-byte call, the 5-byte mov and one 90, so fin is at 17 and the field holds 17 - 6 = 11.
TEST(Ensamblador, PlantillasEntreInstruccionesConSaltosPendientes) {
  BufferCodigo b = nuevo_buffer_codigo_disperso();
  {
    Ensamblador a(b);
    Local fin = a.local();
    a.jcc(Cc::e, fin);
    // The buffer is asked for again at each direct write, after the layer's latest instruction.
    // Keeping an older reference is one of the errors checked in Fallos.
    x64_rel32(a.buffer(), "\xE8", "xh_alloc");
    a.mov(eax, 1);
    x64_emitir(a.buffer(), "\x90");
    a.ligar(fin);
    a.jcc(Cc::ne, fin);
    a.ret();
  }
  plantar_simbolo(b, "xh_alloc", 0x100);
  EXPECT_EQ(hex(x64_ensamblar(b)),
            "0F 84 0B 00 00 00 "  // to 17
            "E8 F5 00 00 00 "     // 0x100 - 11
            "B8 01 00 00 00 90 "
            "0F 85 FA FF FF FF "  // 17 - 23
            "C3");
}

// The width follows the value as the operand's size sees it. -128 fits a signed byte and 128 does
// not. For eax, 0xFFFFFFF0 is -16 and shrinks to F0, while 0xFFFFFF00 is -256 and keeps four
// bytes. A byte operand takes 0x80 as it is.
TEST(Ensamblador, InmediatoSegunSuValor) {
  EXPECT_EQ(bytes_de([](Ensamblador& a) { a.and_(rax, -128); }), "48 83 E0 80");
  EXPECT_EQ(bytes_de([](Ensamblador& a) { a.and_(rax, 128); }), "48 25 80 00 00 00");
  EXPECT_EQ(bytes_de([](Ensamblador& a) { a.and_(eax, 0xFFFFFF00u); }), "25 00 FF FF FF");
  EXPECT_EQ(bytes_de([](Ensamblador& a) { a.mov(ecx, 0xFFFFFFFFu); }), "B9 FF FF FF FF");
  EXPECT_EQ(bytes_de([](Ensamblador& a) { a.and_(eax, 0xFFFFFFF0u); }), "83 E0 F0");
  EXPECT_EQ(bytes_de([](Ensamblador& a) { a.mov(byte[rax], 0x80); }), "C6 00 80");
  // A 64-bit add sign-extends its 32-bit immediate, so 1<<31 would turn into a negative number. It
  // is refused and not silently changed.
  EXPECT_EXIT(bytes_de([](Ensamblador& a) { a.add(rax, int64_t{1} << 31); }), testing::ExitedWithCode(1),
              fallo("inmediato fuera de rango"));
  // A fixed width holds only what fits it.
  EXPECT_EXIT(bytes_de([](Ensamblador& a) { a.push(imm8(200)); }), testing::ExitedWithCode(1),
              fallo("inmediato fuera de rango"));
}

// Each case dies in its own child process, so the buffers and layers of one do not affect the
// next. Here a jump goes to a label that is never bound, and the error has to appear by the time
// the Ensamblador is destroyed.
TEST(Ensamblador, Fallos) {
  EXPECT_EXIT(bytes_de([](Ensamblador& a) { a.jmp(a.local()); }), testing::ExitedWithCode(1),
              fallo("etiqueta local sin definir"));
  // A short jump's label must be bound before the code leaves the layer,
  // also for a template in between.
  EXPECT_EXIT(bytes_de([](Ensamblador& a) {
                Local l = a.local();
                a.jmp(corto(l));
                x64_emitir(a.buffer(), "\x90");
                a.ligar(l);
              }),
              testing::ExitedWithCode(1), fallo("etiqueta local sin definir"));
  // Binding twice is an error even when no jump uses the label.
  EXPECT_EXIT(bytes_de([](Ensamblador& a) {
                Local l = a.local();
                a.ligar(l);
                a.ligar(l);
              }),
              testing::ExitedWithCode(1), fallo("etiqueta local duplicada"));
  // In a SIB byte the index number of rsp means that there is no index, so this address cannot be
  // encoded.
  EXPECT_EXIT(bytes_de([](Ensamblador& a) { a.mov(rax, qword[rax + rsp * 2]); }), testing::ExitedWithCode(1),
              fallo("rsp no puede ser indice"));
  // The first direct write is allowed, because buffer() is called right before it. The last one
  // goes through b, taken before another ret was written by the layer, so the buffer changes
  // behind the layer's back and this must be noticed by the end of the scope.
  EXPECT_EXIT(bytes_de([](Ensamblador& a) {
                a.ret();
                x64_emitir(a.buffer(), "\x90");
                a.ret();
                a.local();
                BufferCodigo& b = a.buffer();
                a.ret();
                x64_emitir(b, "\x90");
              }),
              testing::ExitedWithCode(1), fallo("buffer modificado durante el ensamblado"));
}
