// Every form of the typed layer's table, and every encoder and template,
// against llvm-mc: the same instruction text assembled by llvm-mc must give
// the same bytes, with its fixups exactly where our rel32 fields are.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/zovezodid/x64/hex.h"
#include "zovezodid/x64/aritmetica.h"
#include "zovezodid/x64/codificadores.h"
#include "zovezodid/x64/convenciones.h"
#include "zovezodid/x64/ensamblador.h"
#include "zovezodid/x64/nativas.h"
#include "zovezodid/x64/valores.h"

using namespace zovezodid;
using namespace zovezodid::x64;

namespace {

// One stretch of code, its instruction text and our bytes.
struct Grupo {
  // Printed on a mismatch. Groups made from the table start with "form N:", and TablaDeFormas
  // counts the distinct texts before the colon, so that prefix must stay unique to each row.
  std::string descripcion;
  std::vector<std::string> lineas;  // "=48 81 C4 ..." stands for those bytes, not sent to llvm-mc
  std::string bytes;          // placeholders zero
  // Each offset is the first byte of a four-byte field. comparar masks those four bytes on our
  // side, so only the place of the field is compared, not its value.
  std::set<size_t> campos;    // offsets of our rel32 fields
  std::set<size_t> campos8;   // offsets of our rel8 fields (short jumps)
};

// Encoding that llvm-mc printed for one line; -1 for a fixup byte.
using Codificacion = std::vector<int>;

// The position in the list is the value of Cc, which must lie in 0 to 15. Value 5 gives "ne", so a
// jump reads jne and a set reads setne.
std::string texto_cc(Cc cc) {
  static const char* const nombres[] = {"o", "no", "b", "ae", "e", "ne", "be", "a",
                                        "s", "ns", "p", "np", "l", "ge", "le", "g"};
  return nombres[static_cast<int>(cc)];
}

// n is the register's number, 0 to 15, and picks the same register in each width: 8 is r8, r8d,
// r8w or r8b. Numbers 4 to 7 of the 8-bit row are spl, bpl, sil and dil, not ah, ch, dh and bh, so
// our bytes need a REX prefix there to match.
std::string texto_registro(Tipo t, int n) {
  static const char* const r64[] = {"rax", "rcx", "rdx", "rbx", "rsp", "rbp", "rsi", "rdi",
                                    "r8", "r9", "r10", "r11", "r12", "r13", "r14", "r15"};
  static const char* const r32[] = {"eax", "ecx", "edx", "ebx", "esp", "ebp", "esi", "edi",
                                    "r8d", "r9d", "r10d", "r11d", "r12d", "r13d", "r14d", "r15d"};
  static const char* const r16[] = {"ax", "cx", "dx", "bx", "sp", "bp", "si", "di",
                                    "r8w", "r9w", "r10w", "r11w", "r12w", "r13w", "r14w", "r15w"};
  static const char* const r8[] = {"al", "cl", "dl", "bl", "spl", "bpl", "sil", "dil",
                                   "r8b", "r9b", "r10b", "r11b", "r12b", "r13b", "r14b", "r15b"};
  switch (t) {
    case Tipo::reg64: return r64[n];
    case Tipo::reg32: return r32[n];
    case Tipo::reg16: return r16[n];
    case Tipo::reg8: return r8[n];
    case Tipo::reg_cl: return "cl";
    case Tipo::reg_rax: return "rax";
    case Tipo::xmm: return "xmm" + std::to_string(n);
    default: return "?";
  }
}

// Builds the address part by part: r8 with index r15, scale 8 and displacement 16 gives "[r8 +
// r15*8 + 16]". A negative index means there is none. A zero displacement is left out, so rbp + 0
// is sent as "[rbp]" and llvm-mc has to add the displacement byte that this base needs.
std::string texto_direccion(const Operando& o) {
  // L is never defined in the input, so llvm-mc leaves a fixup where the displacement goes, and
  // comparar can line it up with our own field.
  if (o.rip) return "[rip + L]";
  std::string s = "[" + texto_registro(Tipo::reg64, o.dir.base);
  if (o.dir.indice >= 0) {
    s += " + " + texto_registro(Tipo::reg64, o.dir.indice);
    if (o.dir.escala != 1) s += "*" + std::to_string(o.dir.escala);
  }
  if (o.dir.disp > 0) s += " + " + std::to_string(o.dir.disp);
  // Widened before the sign change, because the sample rdi - 2147483648 has a displacement whose
  // opposite does not fit in 32 bits.
  if (o.dir.disp < 0) s += " - " + std::to_string(-int64_t{o.dir.disp});
  return s + "]";
}

// Memory operands carry their size, since an instruction such as a store of an immediate has no
// register from which llvm-mc could tell the width. A plain address (Tipo::dir) has no size to
// state.
std::string texto_operando(const Operando& o) {
  switch (o.tipo) {
    case Tipo::mem8: return "byte ptr " + texto_direccion(o);
    case Tipo::mem16: return "word ptr " + texto_direccion(o);
    case Tipo::mem32: return "dword ptr " + texto_direccion(o);
    case Tipo::mem64: return "qword ptr " + texto_direccion(o);
    case Tipo::dir: return texto_direccion(o);
    case Tipo::imm8: case Tipo::imm16: case Tipo::imm32: case Tipo::imm64: return std::to_string(o.imm);
    case Tipo::rel: case Tipo::rel8: return "L";
    default: return texto_registro(o.tipo, o.reg);
  }
}

// Joins mnemonic, condition suffix if the form takes one, and operands separated by commas. cc is
// ignored for the other forms.
std::string texto_instruccion(const Forma& f, const std::vector<Operando>& ops, Cc cc) {
  std::string s = f.texto;
  if (f.cc) s += texto_cc(cc);
  // Without the pseudo-prefix llvm-mc would pick the short jump form, which
  // is what the rel8 rows are.
  if (f.cod == Cod::d && f.mn != Mn::call && f.ops[0] == Tipo::rel) s = "{disp32} " + s;
  for (size_t k = 0; k < ops.size(); ++k) s += (k ? ", " : " ") + texto_operando(ops[k]);
  return s;
}

// Operand samples of each kind.
std::vector<Operando> muestras(Tipo t) {
  std::vector<Operando> v;
  auto registro = [&](int n) {
    Operando o;
    o.tipo = t;
    o.reg = static_cast<uint8_t>(n);
    v.push_back(o);
  };
  switch (t) {
    case Tipo::reg8: case Tipo::reg16: case Tipo::reg32: case Tipo::reg64: case Tipo::xmm:
      // All sixteen numbers are needed: 8 to 15 set an extension bit in the prefix, and rsp, rbp,
      // r12 and r13 have special encodings when they serve as a base.
      for (int n = 0; n < 16; ++n) registro(n);
      break;
    // The register is fixed by the form, so one sample is enough; 1 is the number of cl, and 0
    // below is that of rax.
    case Tipo::reg_cl: registro(1); break;
    case Tipo::reg_rax: registro(0); break;
    case Tipo::mem8: case Tipo::mem16: case Tipo::mem32: case Tipo::mem64: case Tipo::dir: {
      // Chosen at the edges of the address encoding. rsp and r12 as base need a SIB byte, and rbp
      // and r13 need a displacement even when it is zero. -128 and 127 are the last values that
      // fit in one byte, while -129 and 0x80 take four. The last row covers indexes with the
      // scales 1, 2, 4 and 8; rsp is not among the indexes because the encoding has no such index.
      const Dir dirs[] = {
          rax + 0, rcx + 8, rdx - 128, rbx + 127, rsp + 0, rsp + 8, rbp + 0, rbp - 16, r12 + 0,
          r12 + 0x80, r13 + 0, r13 + 8, r15 - 129, rsi + 0x12345678, rdi - 2147483648LL, r11 + 2147483647,
          rax + rcx, r8 + r15 * 8 + 16, rsp + rbp * 2 - 4, r13 + r12 * 4, rbp + rax * 8, r9 + r14 * 1 - 300,
      };
      for (const Dir& d : dirs) {
        Operando o;
        o.tipo = t;
        o.dir = d;
        v.push_back(o);
      }
      // One more sample after the 22 addresses, relative to rip with a label, which leaves a rel32
      // field in the code.
      Operando o;
      o.tipo = t;
      o.rip = true;
      o.etiqueta = "L";
      v.push_back(o);
      break;
    }
    case Tipo::imm8: case Tipo::imm16: case Tipo::imm32: case Tipo::imm64:
      // Values on both sides of each width's limits, signed and unsigned, such as 127 and 128 or
      // INT32_MAX and 0x80000000. Every immediate kind gets the whole list; values that a row
      // cannot hold are dropped later, when forma_elegida does not return that row.
      for (int64_t x : {int64_t{0}, int64_t{1}, int64_t{2}, int64_t{31}, int64_t{63}, int64_t{-1}, int64_t{127},
                        int64_t{-128}, int64_t{128}, int64_t{-129}, int64_t{255}, int64_t{0x7FFF}, int64_t{-0x8000},
                        int64_t{0xFFFF}, int64_t{0x12345678}, int64_t{INT32_MAX}, int64_t{INT32_MIN},
                        int64_t{0x80000000}, int64_t{0xFFFFFFF0}, int64_t{0xFFFFFFFF}, int64_t{-0x80000001LL},
                        int64_t{1} << 40, INT64_MIN, INT64_MAX}) {
        Operando o;
        o.tipo = t;
        o.imm = x;
        v.push_back(o);
      }
      break;
    case Tipo::rel: {
      Operando o;
      o.tipo = t;
      o.etiqueta = "L";
      v.push_back(o);
      break;
    }
    case Tipo::rel8: {  // the Ensamblador's first local, bound after the jump
      Operando o;
      o.tipo = t;
      o.local = 0;
      v.push_back(o);
      break;
    }
    default: break;
  }
  return v;
}

// The instructions whose immediate is a count; grupos_de_la_tabla keeps only counts from 0 to 63
// for them.
bool es_desplazamiento(Mn mn) { return mn == Mn::shl || mn == Mn::shr || mn == Mn::sar; }

// The form the layer would pick for these operands when the immediate's
// width is left open: the first in table order that holds the value.
size_t forma_elegida(size_t i, const std::vector<Operando>& ops) {
  const Forma& f = formas[i];
  for (size_t j = 0; j < num_formas; ++j) {
    const Forma& g = formas[j];
    if (g.mn != f.mn) continue;
    bool iguales = true;
    for (size_t k = 0; k < 3; ++k) {
      // Operand kinds must agree in all three places, but any immediate kind matches any other. If
      // an imm8 row comes before an imm32 row of the same instruction, the value 1 gives the imm8
      // row for both.
      iguales = iguales && (g.ops[k] == f.ops[k] || (es_inmediato(g.ops[k]) && es_inmediato(f.ops[k])));
    }
    if (iguales && admite_operandos(g, ops.data())) return j;
  }
  // No row admits the operands. This value differs from every row number, so the caller's
  // comparison with i drops the combination.
  return num_formas;
}

// Assembles one instruction alone in a new buffer and pairs its bytes with the single line of text
// that llvm-mc will get.
Grupo grupo_de_forma(size_t i, const std::vector<Operando>& ops, Cc cc) {
  Grupo g;
  g.lineas.push_back(texto_instruccion(formas[i], ops, cc));
  g.descripcion = "form " + std::to_string(i) + ": " + g.lineas[0];
  BufferCodigo b = nuevo_buffer_codigo();
  {
    Ensamblador a(b);
    // This must be the first local created, because the rel8 sample refers to local 0. It is bound
    // right after the instruction, and forms without a short jump simply do not use it.
    const Local siguiente = a.local();
    a.forma(i, ops.data(), cc);
    a.ligar(siguiente);
  }
  g.bytes = prueba::codigo(b);
  // fin_campo is the offset just past the field, so the field starts four bytes earlier. A call of
  // five bytes ends at 5 and its field starts at 1.
  for (const ParcheRel32& p : parches_buffer(b)) g.campos.insert(static_cast<size_t>(p.fin_campo - 4));
  // The displacement of a short jump is the last byte of the instruction: with two bytes in all,
  // the field is at offset 1.
  if (formas[i].ops[0] == Tipo::rel8) g.campos8.insert(g.bytes.size() - 1);
  return g;
}

// Every form with every combination of its operand samples.
std::vector<Grupo> grupos_de_la_tabla() {
  std::vector<Grupo> grupos;
  for (size_t i = 0; i < num_formas; ++i) {
    const Forma& f = formas[i];
    // Starts with one empty tuple, so a form without operands still yields one group. Each operand
    // then multiplies the tuples by its samples: two 64-bit registers give 16 * 16 = 256, and a
    // register with a memory operand 16 * 23 = 368.
    std::vector<std::vector<Operando>> tuplas{{}};
    for (Tipo t : f.ops) {
      if (t == Tipo::nada) break;
      std::vector<std::vector<Operando>> nuevas;
      for (const auto& tupla : tuplas) {
        for (const Operando& o : muestras(t)) {
          auto n = tupla;
          n.push_back(o);
          nuevas.push_back(n);
        }
      }
      tuplas = nuevas;
    }
    for (const auto& ops : tuplas) {
      bool rip = false, inmediato = false;
      for (size_t k = 0; k < ops.size(); ++k) {
        rip = rip || ops[k].rip;
        if (es_inmediato(f.ops[k])) {
          inmediato = true;
          // The goto drops the whole combination, where continue would only move on to the next
          // operand. No variable with an initializer may be declared between here and the label in
          // the scope of the outer loop body, or the jump will not compile.
          if (es_desplazamiento(f.mn) && (ops[k].imm < 0 || ops[k].imm > 63)) goto siguiente;
        }
      }
      if (rip && inmediato) continue;  // the layer rejects these at compile time
      if (f.mn == Mn::xchg && ops[0].reg == 0) continue;  // llvm-mc writes xchg rax, rax as nop (90)
      // llvm-mc picks the short encoding when the value fits, so a wider row given a small value
      // would be correct code with different bytes. Only the row that the layer itself would pick
      // is compared.
      if (inmediato && forma_elegida(i, ops) != i) continue;
      if (f.cc) {
        // Forms with a condition are multiplied by all sixteen, so each suffix and its bits in the
        // opcode are checked.
        for (int cc = 0; cc < 16; ++cc) grupos.push_back(grupo_de_forma(i, ops, static_cast<Cc>(cc)));
      } else {
        // The condition is only a filler here: the text leaves it out when f.cc is not set.
        grupos.push_back(grupo_de_forma(i, ops, Cc::o));
      }
    siguiente:;
    }
  }
  return grupos;
}

// The code of `emitir`, cut where the label `hasta` is defined when given.
Grupo grupo(const std::string& descripcion, const std::string& texto, const std::function<void(BufferCodigo&)>& emitir,
            std::string_view hasta = {}) {
  // Pairs the instructions in `texto`, separated by semicolons, with the bytes that `emitir`
  // appends to a new buffer.
  Grupo g;
  g.descripcion = descripcion;
  std::istringstream lineas(texto);
  // Leading blanks are removed and empty pieces are skipped, so texts can be joined from fragments
  // that end in a semicolon. Removing the blanks also matters for the '=' lines, which are known
  // by their first character.
  for (std::string l; std::getline(lineas, l, ';');) {
    while (!l.empty() && l.front() == ' ') l.erase(0, 1);
    if (!l.empty()) g.lineas.push_back(l);
  }
  BufferCodigo b = nuevo_buffer_codigo_disperso();
  emitir(b);
  g.bytes = prueba::codigo(b);
  if (!hasta.empty()) g.bytes.resize(static_cast<size_t>(tabla_buffer(b, tabla_etiquetas, hasta).at(hasta)));
  // After a cut at `hasta` this can still include fields beyond the end of the bytes; comparar
  // checks the size before it masks them.
  for (const ParcheRel32& p : parches_buffer(b)) g.campos.insert(static_cast<size_t>(p.fin_campo - 4));
  return g;
}

// The encoders and templates with the instructions they stand for
// (every label written L; jumps are rel32).
std::vector<Grupo> grupos_de_las_plantillas() {
  std::vector<Grupo> g;
  g.push_back(grupo("x64_jmp", "{disp32} jmp L", [](BufferCodigo& b) { x64_jmp(b, "x"); }));
  g.push_back(grupo("x64_call", "call L", [](BufferCodigo& b) { x64_call(b, "x"); }));
  for (int cc = 0; cc < 16; ++cc) {
    g.push_back(grupo("x64_jcc " + std::to_string(cc), "{disp32} j" + texto_cc(static_cast<Cc>(cc)) + " L",
                      [cc](BufferCodigo& b) { x64_jcc(b, cc, "x"); }));
    g.push_back(grupo("x64_setcc_booleano " + std::to_string(cc),
                      "set" + texto_cc(static_cast<Cc>(cc)) + " al; movzx eax, al; mov edx, 1; push rdx; push rax",
                      [cc](BufferCodigo& b) { x64_setcc_booleano(b, cc); }));
  }
  g.push_back(grupo("x64_lea_rax", "lea rax, [rip + L]", [](BufferCodigo& b) { x64_lea_rax(b, "x"); }));
  g.push_back(grupo("x64_llamar_iat_etiqueta", "call qword ptr [rip + L]",
                    [](BufferCodigo& b) { x64_llamar_iat_etiqueta(b, "x"); }));
  // movabs asks for the full eight-byte immediate even for 0, 5 and -1, where a plain mov would
  // let llvm-mc choose a shorter encoding.
  for (int64_t v : {int64_t{0}, int64_t{-1}, int64_t{5}, INT64_MIN}) {
    g.push_back(grupo("x64_mov_rax " + std::to_string(v), "movabs rax, " + std::to_string(v),
                      [v](BufferCodigo& b) { x64_mov_rax(b, v); }));
  }
  g.push_back(grupo("x64_mov_edx", "mov edx, 3", [](BufferCodigo& b) { x64_mov_edx(b, 3); }));
  // A value is two words, the tag in rdx and the payload in rax. Pushing rdx first leaves the
  // payload at [rsp] and the tag at [rsp + 8], which is where the templates below test it without
  // popping.
  g.push_back(grupo("x64_push_valor", "push rdx; push rax", x64_push_valor));
  g.push_back(grupo("x64_pop_valor", "pop rax; pop rdx", x64_pop_valor));
  // The value on top goes to rax and rdx, the one under it to rcx and r8. The right operand is
  // therefore in rax and the left one in rcx, which decides the order in the subtraction, division
  // and comparison texts.
  g.push_back(grupo("x64_pop_par", "pop rax; pop rdx; pop rcx; pop r8", x64_pop_par));

  // Sets up the registers that later templates rely on: the stack limit at [r14 - 0x38] is what
  // x64_guarda_pila compares rsp with, r13 starts at zero as the depth that the prologue raises
  // and the return lowers, and r15 is the base for x64_variable 9.
  g.push_back(grupo("arranque_windows 1",
                    "lea r14, [rip + L]; lea rax, [rsp - 0x300000]; mov [r14 - 0x38], rax; mov [r14 - 0x10], rsp;"
                    "xor r13d, r13d; lea r12, [rip + L]; mov [r14 - 0x18], r12; lea rax, [rip + L];"
                    "mov [r14 - 0x08], rax; push 0; push 0; mov r15, rsp; call L; xor ecx, ecx; {disp32} jmp L",
                    [](BufferCodigo& b) { arranque_windows(b, 1); }));
  g.push_back(grupo("x64_guarda_pila", "cmp rsp, [r14 - 0x38]; {disp32} jb L", x64_guarda_pila));
  g.push_back(grupo("x64_guarda_pila_r14", "cmp rsp, r14; {disp32} jb L", x64_guarda_pila_r14));
  // Two arguments and three slots. The arguments lie above the saved rbp and the return address,
  // the first one highest, at 0x28 (tag) and 0x20 (payload). Copying them in that order makes them
  // slots 0 and 1, and the two zeros fill slot 2. The depth check comes before inc r13, so a
  // refused call does not change the count.
  g.push_back(grupo("x64_prologo 2 3",
                    "cmp rsp, [r14 - 0x38]; {disp32} jb L; cmp r13, 0x400; {disp32} jae L; inc r13; push rbp;"
                    "mov rbp, rsp; {disp32} push qword ptr [rbp + 0x28]; {disp32} push qword ptr [rbp + 0x20];"
                    "{disp32} push qword ptr [rbp + 0x18]; {disp32} push qword ptr [rbp + 0x10]; push 0; push 0",
                    [](BufferCodigo& b) { x64_prologo(b, 2, 3, 0); }));
  // With no slots there is nothing to copy or clear. The limits differ from x64_prologo: rsp is
  // compared with r14 itself, and the depth with 0x80 instead of 0x400.
  g.push_back(grupo("x64_prologo_etapa1 0 0",
                    "cmp rsp, r14; {disp32} jb L; cmp r13, 0x80; {disp32} jae L; inc r13; push rbp; mov rbp, rsp",
                    [](BufferCodigo& b) { x64_prologo_etapa1(b, 0, 0, 0); }));
  // The result is popped before rsp goes back to the frame, since it lies on the stack about to be
  // dropped. dec r13 undoes the prologue's increment.
  g.push_back(grupo("x64_retorno", "pop rax; pop rdx; mov rsp, rbp; pop rbp; dec r13; ret", x64_retorno));
  // llvm-mc writes add rsp,16n with an imm8 below 128; the 7-byte form is
  // checked with n = 8 and written out where a template has a smaller n.
  g.push_back(grupo("x64_llamar_runtime 8", "call L; add rsp, 0x80; push rdx; push rax",
                    [](BufferCodigo& b) { x64_llamar_runtime(b, "x", 8); }));
  g.push_back(grupo("x64_push_constante", "movabs rax, 0x4004000000000000; mov edx, 5; push rdx; push rax",
                    [](BufferCodigo& b) { x64_push_constante(b, 5, 0x4004000000000000); }));
  g.push_back(grupo("x64_push_cadena", "lea rax, [rip + L]; mov edx, 3; push rdx; push rax",
                    [](BufferCodigo& b) { x64_push_cadena(b, "a"); }));
  // Slots are 16 bytes and grow downward from rbp, so slot 1 has its payload at -(1 + 1) * 16 =
  // -0x20 and its tag eight bytes higher.
  g.push_back(grupo("x64_variable 6 1",
                    "{disp32} mov rax, [rbp - 0x20]; {disp32} mov rdx, [rbp - 0x18]; push rdx; push rax",
                    [](BufferCodigo& b) { x64_variable(b, 6, 1); }));
  // A store reads the top value without popping it, so the value stays on the stack. Slot 2 is at
  // r15 + 2 * 16 = 0x20, with the tag at 0x28.
  g.push_back(grupo("x64_variable 9 2",
                    "mov rax, [rsp]; mov rdx, [rsp + 8]; {disp32} mov [r15 + 0x20], rax; {disp32} mov [r15 + 0x28], rdx",
                    [](BufferCodigo& b) { x64_variable(b, 9, 2); }));
  // Shared start of the integer operations: both values are popped, and both tags must be 2 before
  // the payloads are used.
  const char* const dos_enteros = "pop rax; pop rdx; pop rcx; pop r8; cmp edx, 2; {disp32} jne L; cmp r8d, 2; {disp32} jne L;";
  // In op 11 the mov between sub and jo is harmless because mov leaves the flags alone. Ops 13 and
  // 14 test for divisor -1 with the smallest integer before idiv, which would fault on that
  // quotient; op 14 gives 0 there. In ops 27 and 28 ja compares unsigned, so one test refuses both
  // negative counts and those above 63, and xchg puts the count in cl.
  const struct {
    int op;
    const char* texto;
  } enteras[] = {
      {10, "add rax, rcx; {disp32} jo L"},
      {11, "sub rcx, rax; mov rax, rcx; {disp32} jo L"},
      {12, "imul rax, rcx; {disp32} jo L"},
      {13, "test rax, rax; {disp32} je L; cmp rax, -1; {disp32} jne L; movabs r8, 0x8000000000000000; cmp rcx, r8;"
           "{disp32} jne L; {disp32} jmp L; mov rbx, rax; mov rax, rcx; cqo; idiv rbx"},
      {14, "test rax, rax; {disp32} je L; cmp rax, -1; {disp32} jne L; movabs r8, 0x8000000000000000; cmp rcx, r8;"
           "{disp32} jne L; xor eax, eax; {disp32} jmp L; mov rbx, rax; mov rax, rcx; cqo; idiv rbx; mov rax, rdx"},
      {23, "and rax, rcx"},
      {24, "or rax, rcx"},
      {25, "xor rax, rcx"},
      {27, "cmp rax, 63; {disp32} ja L; xchg rcx, rax; shl rax, cl"},
      {28, "cmp rax, 63; {disp32} ja L; xchg rcx, rax; shr rax, cl"},
  };
  for (const auto& e : enteras) {
    g.push_back(grupo("x64_aritmetica_entera " + std::to_string(e.op),
                      std::string(dos_enteros) + e.texto + "; mov edx, 2; push rdx; push rax",
                      [op = e.op](BufferCodigo& b) { x64_aritmetica_entera(b, op, 1); }));
  }
  // Different tags give 1 at once, without looking at the payloads. With equal tags, tag 3 goes
  // through a call whose result is compared with 0, and the others compare the payloads directly.
  g.push_back(grupo("x64_comparacion 18",
                    "pop rax; pop rdx; pop rcx; pop r8; cmp edx, r8d; {disp32} je L; movabs rax, 1; {disp32} jmp L;"
                    "cmp edx, 3; {disp32} jne L; call L; cmp rax, 0; {disp32} jmp L; cmp rcx, rax; setne al;"
                    "movzx eax, al; mov edx, 1; push rdx; push rax",
                    [](BufferCodigo& b) { x64_comparacion(b, 18, 1); }));
  // Unlike op 18, differing tags leave through a jne instead of giving a result, and only tags 3
  // and 2 are compared.
  g.push_back(grupo("x64_comparacion 19",
                    "pop rax; pop rdx; pop rcx; pop r8; cmp edx, r8d; {disp32} jne L;"
                    "cmp edx, 3; {disp32} jne L; call L; cmp rax, 0; {disp32} jmp L; cmp edx, 2; {disp32} jne L;"
                    "cmp rcx, rax; setl al; movzx eax, al; mov edx, 1; push rdx; push rax",
                    [](BufferCodigo& b) { x64_comparacion(b, 19, 1); }));
  // The tag of the top value picks the path before anything is popped, so the called routine still
  // finds both values on the stack. The 0x20 bytes removed afterwards are those two values of 16
  // bytes.
  g.push_back(grupo("x64_suma 10",
                    "cmp qword ptr [rsp + 8], 3; {disp32} je L; pop rax; pop rdx; pop rcx; pop r8; cmp edx, 2;"
                    "{disp32} jne L; cmp r8d, 2; {disp32} jne L; add rax, rcx; {disp32} jo L; mov edx, 2; push rdx;"
                    "push rax; {disp32} jmp L; call L; =48 81 C4 20 00 00 00; push rdx; push rax",
                    [](BufferCodigo& b) { x64_suma(b, 10, 1); }));
  g.push_back(grupo("x64_aritmetica_real 13 (real path)",
                    "cmp qword ptr [rsp + 8], 5; {disp32} jne L; mov edi, 13; call L; =48 81 C4 20 00 00 00;"
                    "push rdx; push rax; {disp32} jmp L",
                    [](BufferCodigo& b) { x64_aritmetica_real(b, 13, 1); },
                    "real:bin:1:otro"));  // up to the jmp to the end
  // neg overflows only for the smallest integer, which jo catches. The integer path pushes rdx
  // back as popped, since the tag is still 2.
  g.push_back(grupo("x64_negacion 15",
                    "cmp qword ptr [rsp + 8], 5; {disp32} jne L; call L; =48 81 C4 10 00 00 00; push rdx; push rax;"
                    "{disp32} jmp L; pop rax; pop rdx; cmp edx, 2; {disp32} jne L; neg rax; {disp32} jo L; push rdx; push rax",
                    [](BufferCodigo& b) { x64_negacion(b, 15, 1); }));
  // not cannot overflow, so there is no jo as in op 15.
  g.push_back(grupo("x64_negacion 26", "pop rax; pop rdx; cmp edx, 2; {disp32} jne L; not rax; push rdx; push rax",
                    [](BufferCodigo& b) { x64_negacion(b, 26, 1); }));
  const EnlaceRealbits enlace{3, 1000};
  g.push_back(grupo("native 0", "pop rax; pop rdx; call L; movabs rax, 0; mov edx, 0; push rdx; push rax",
                    [enlace](BufferCodigo& b) { nativa_linea_ruta(b, 0, 1, enlace); }));
  g.push_back(grupo("native 1",
                    "pop rax; pop rdx; cmp edx, 6; {disp32} jne L; mov rax, [rax]; shr rax, 1; {disp32} jmp L;"
                    "cmp edx, 3; {disp32} je L; cmp edx, 4; {disp32} jne L; mov rax, [rax]; mov edx, 2; push rdx; push rax",
                    [enlace](BufferCodigo& b) { nativa_linea_ruta(b, 1, 1, enlace); }));
  g.push_back(grupo("native 20",
                    "cmp qword ptr [rsp + 8], 3; {disp32} jne L; call L; add rsp, 16; mov edx, 5; push rdx; push rax;"
                    "{disp32} jmp L; call L; =48 81 C4 10 00 00 00; push rdx; push rax",
                    [enlace](BufferCodigo& b) { nativa_linea_ruta(b, 20, 1, enlace); }));
  // Built in loops because the code has one test and one block for each tag from 0 to 6. All seven
  // tests come first, then the jump for an unknown tag, then the blocks.
  std::string tipo = "pop rax; pop rdx;";
  for (int k = 0; k < 7; ++k) tipo += "cmp edx, " + std::to_string(k) + "; {disp32} je L;";
  tipo += "{disp32} jmp L;";
  for (int k = 0; k < 7; ++k) tipo += "lea rax, [rip + L]; mov edx, 3; push rdx; push rax; {disp32} jmp L;";
  g.push_back(grupo("native 4", tipo, [enlace](BufferCodigo& b) { nativa_linea_ruta(b, 4, 1, enlace); }));
  return g;
}

// Runs llvm-mc over the lines and returns one encoding per instruction line.
std::vector<Codificacion> llvm_mc(const std::vector<std::string>& lineas, std::string& error) {
  // Must be a writable array: mkstemp replaces the X's in place with the name of the file it
  // creates.
  char plantilla[] = "/tmp/zv_llvm_mc_XXXXXX";
  const int fd = mkstemp(plantilla);
  if (fd < 0) {
    error = "mkstemp";
    return {};
  }
  close(fd);
  const std::string entrada = plantilla;
  const std::string salida = entrada + ".out";
  {
    // The stream lives in its own block so that the file is flushed and closed before llvm-mc
    // reads it.
    std::ofstream s(entrada);
    s << ".intel_syntax noprefix\n";
    for (const std::string& l : lineas) s << l << "\n";
  }
  // Error messages go to the same file as the encodings, so they end up in `texto` and can be
  // shown if the run fails.
  const std::string orden = "llvm-mc -triple=x86_64 -show-encoding " + entrada + " > " + salida + " 2>&1";
  const int estado = std::system(orden.c_str());
  std::ifstream s(salida);
  std::vector<Codificacion> r;
  std::string texto, linea;
  while (std::getline(s, linea)) {
    texto += linea + "\n";
    const size_t p = linea.find("encoding: [");
    if (p == std::string::npos) continue;
    Codificacion c;
    // 11 is the length of "encoding: [", so the piece taken is what lies between the brackets.
    std::string cuerpo = linea.substr(p + 11, linea.find(']', p) - p - 11);
    std::istringstream partes(cuerpo);
    // Bytes in hex are kept, and other tokens, such as the letters that stand for a fixup, become
    // -1: "0xe8,A,A,A,A" gives E8 and four times -1.
    for (std::string b; std::getline(partes, b, ',');) c.push_back(b.rfind("0x", 0) == 0 ? std::stoi(b, nullptr, 16) : -1);
    r.push_back(c);
  }
  std::remove(entrada.c_str());
  std::remove(salida.c_str());
  // The count must match exactly, because comparar hands out encodings by position and one missing
  // line would shift all those after it. The caller has to look at `error` before using the
  // result.
  if (estado != 0 || r.size() != lineas.size()) {
    error = "llvm-mc failed or printed " + std::to_string(r.size()) + " encodings for " +
            std::to_string(lineas.size()) + " lines:\n" + texto.substr(0, 4000);
  }
  return r;
}

std::string texto_codificacion(const std::vector<int>& c) {
  std::string s;
  char h[4];
  for (int b : c) {
    if (!s.empty()) s += ' ';
    if (b < 0) {
      s += "??";
    } else {
      std::snprintf(h, sizeof h, "%02X", b);
      s += h;
    }
  }
  return s;
}

// Sends the lines of all groups to llvm-mc in one run, then walks the groups again in the same
// order to share out the encodings.
void comparar(const std::vector<Grupo>& grupos) {
  ASSERT_EQ(std::system("llvm-mc --version > /dev/null 2>&1"), 0) << "llvm-mc is needed (scripts/dependencias)";
  std::vector<std::string> lineas;
  for (const Grupo& g : grupos) {
    for (const std::string& l : g.lineas) {
      // Lines with '=' are left out here and must be left out in the same way below, or
      // `siguiente` would no longer point to the encoding of the current line.
      if (l[0] != '=') lineas.push_back(l);
    }
  }
  std::string error;
  const std::vector<Codificacion> cods = llvm_mc(lineas, error);
  ASSERT_TRUE(error.empty()) << error;
  size_t siguiente = 0;
  int fallos = 0;
  for (const Grupo& g : grupos) {
    std::vector<int> esperado;
    for (const std::string& l : g.lineas) {
      if (l[0] == '=') {
        for (unsigned char c : prueba::de_hex(l)) esperado.push_back(c);
        continue;
      }
      const Codificacion& c = cods[siguiente++];
      esperado.insert(esperado.end(), c.begin(), c.end());
    }
    // Our bytes with our rel32 fields shown as ??.
    std::vector<int> obtenido;
    for (unsigned char c : g.bytes) obtenido.push_back(c);
    for (size_t campo : g.campos) {
      // The size test matters for groups cut at a label, whose fields may lie beyond the bytes
      // that were kept.
      for (size_t k = campo; k < campo + 4 && k < obtenido.size(); ++k) obtenido[k] = -1;
    }
    for (size_t campo : g.campos8) obtenido[campo] = -1;
    // Since masked bytes are -1 on both sides, a field in the wrong place fails just like a wrong
    // byte. The count goes up for every mismatch, but only the first 40 are printed; the check at
    // the end reports the total.
    if (esperado != obtenido && ++fallos <= 40) {
      ADD_FAILURE() << g.descripcion << "\n  llvm-mc: " << texto_codificacion(esperado)
                    << "\n  ours:    " << texto_codificacion(obtenido);
    }
  }
  EXPECT_EQ(fallos, 0) << "of " << grupos.size() << " checked";
}

}  // namespace

TEST(LlvmMc, TablaDeFormas) {
  const std::vector<Grupo> grupos = grupos_de_la_tabla();
  // Every row of the table is checked at least once.
  std::set<std::string> vistas;
  // Cuts "form 12: ..." down to "form 12", so the set has one entry per row. A row whose
  // combinations were all filtered out would make the count fall short.
  for (const Grupo& g : grupos) vistas.insert(g.descripcion.substr(0, g.descripcion.find(':')));
  EXPECT_EQ(vistas.size(), num_formas);
  comparar(grupos);
}

TEST(LlvmMc, CodificadoresYPlantillas) { comparar(grupos_de_las_plantillas()); }
