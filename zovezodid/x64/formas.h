#pragma once

// The instruction forms of the typed instruction layer (ensamblador.h): one
// row per mnemonic and operand kinds, with its encoding. The layer finds the
// row of every instruction it is asked for in this table, and the tests
// enumerate it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace zovezodid::x64 {

// Operand kinds. `imm` is the kind of an integer argument, which matches any
// immediate width; the forms themselves name a width.
enum class Tipo : uint8_t {
  nada,
  reg8, reg16, reg32, reg64, reg_cl, reg_rax, xmm,
  mem8, mem16, mem32, mem64,
  dir,  // an address without size (lea)
  imm8, imm16, imm32, imm64,
  rel,   // rel32 to a label
  rel8,  // rel8 to a local label (short jumps)
  imm,
};

// How the operands are laid out.
enum class Cod : uint8_t {
  zo,  // opcode only
  mr,  // ModRM: rm = operand 0, reg = operand 1; optional immediate
  rm,  // ModRM: reg = operand 0, rm = operand 1; optional immediate
  m,   // ModRM: rm = operand 0, reg = digit; optional immediate or cl
  o,   // register in the low bits of the opcode; optional immediate
  d,   // rel32 to a label, or rel8 for an operand of kind rel8
  i,   // immediate only
};

enum class Mn : uint8_t {
  add, or_, adc, sbb, and_, sub, xor_, cmp, test,
  mov, movzx, movsx, movsxd, lea, push, pop,
  xchg, inc, dec, neg, not_, shl, shr, sar, imul, mul, div, idiv, cqo, cdq, bsr, bsf,
  setcc, cmovcc, jmp, jcc, call, ret, int3, ud2, syscall,
  rep_movsb, rep_stosb, rep_movsq, rep_stosq,
  movq, movsd, addsd, subsd, mulsd, divsd, sqrtsd, ucomisd, comisd,
  cvtsi2sd, cvttsd2si, cvtsd2si, xorpd, ldmxcsr,
};

// Condition codes, as added to the opcodes of jcc, setcc and cmovcc.
enum class Cc : uint8_t { o, no, b, ae, e, ne, be, a, s, ns, p, np, l, ge, le, g };

struct Forma {
  Mn mn;
  const char* texto;  // Intel mnemonic; for cc forms the prefix before the condition
  std::array<Tipo, 3> ops;
  Cod cod;
  std::array<uint8_t, 3> opcode;
  uint8_t n_opcode;
  int8_t digito;         // ModRM reg field for Cod::m
  uint8_t prefijo = 0;   // 66, F2 or F3 before any REX
  bool w = false;        // REX.W
  bool cc = false;       // condition added to the last opcode byte
  uint8_t acumulador = 0;  // opcode of the short form for al/eax/rax with an immediate
  uint8_t uno = 0;         // opcode of the shift-by-one form

  constexpr Forma W() const { Forma f = *this; f.w = true; return f; }
  constexpr Forma P(uint8_t p) const { Forma f = *this; f.prefijo = p; return f; }
  constexpr Forma CC() const { Forma f = *this; f.cc = true; return f; }
  constexpr Forma A(int a) const { Forma f = *this; f.acumulador = static_cast<uint8_t>(a); return f; }
  constexpr Forma U(uint8_t u) const { Forma f = *this; f.uno = u; return f; }
};

constexpr Forma F(Mn mn, const char* texto, Cod cod, std::initializer_list<Tipo> ops,
                  std::initializer_list<int> opcode, int digito = -1) {
  Forma f{mn, texto, {Tipo::nada, Tipo::nada, Tipo::nada}, cod, {0, 0, 0}, 0, static_cast<int8_t>(digito)};
  size_t i = 0;
  for (Tipo t : ops) f.ops[i++] = t;
  for (int b : opcode) f.opcode[f.n_opcode++] = static_cast<uint8_t>(b);
  return f;
}

namespace formas_detalle {
using enum Tipo;
using enum Cod;

// The eight operations of the ALU group: opcode base B, ModRM digit D.
#define ZV_ALU(MN, T, B, D)                                      \
  F(Mn::MN, T, mr, {reg64, reg64}, {B + 1}).W(),                 \
  F(Mn::MN, T, mr, {mem64, reg64}, {B + 1}).W(),                 \
  F(Mn::MN, T, rm, {reg64, mem64}, {B + 3}).W(),                 \
  F(Mn::MN, T, m, {reg64, imm8}, {0x83}, D).W(),                 \
  F(Mn::MN, T, m, {mem64, imm8}, {0x83}, D).W(),                 \
  F(Mn::MN, T, m, {reg64, imm32}, {0x81}, D).W().A(B + 5),       \
  F(Mn::MN, T, m, {mem64, imm32}, {0x81}, D).W(),                \
  F(Mn::MN, T, mr, {reg32, reg32}, {B + 1}),                     \
  F(Mn::MN, T, mr, {mem32, reg32}, {B + 1}),                     \
  F(Mn::MN, T, rm, {reg32, mem32}, {B + 3}),                     \
  F(Mn::MN, T, m, {reg32, imm8}, {0x83}, D),                     \
  F(Mn::MN, T, m, {mem32, imm8}, {0x83}, D),                     \
  F(Mn::MN, T, m, {reg32, imm32}, {0x81}, D).A(B + 5),           \
  F(Mn::MN, T, m, {mem32, imm32}, {0x81}, D),                    \
  F(Mn::MN, T, mr, {reg8, reg8}, {B}),                           \
  F(Mn::MN, T, mr, {mem8, reg8}, {B}),                           \
  F(Mn::MN, T, rm, {reg8, mem8}, {B + 2}),                       \
  F(Mn::MN, T, m, {reg8, imm8}, {0x80}, D).A(B + 4),             \
  F(Mn::MN, T, m, {mem8, imm8}, {0x80}, D)

// One-operand group F7/FF: register and memory, 64 and 32 bits.
#define ZV_UNO(MN, T, OP, D)                                     \
  F(Mn::MN, T, m, {reg64}, {OP}, D).W(),                         \
  F(Mn::MN, T, m, {mem64}, {OP}, D).W(),                         \
  F(Mn::MN, T, m, {reg32}, {OP}, D),                             \
  F(Mn::MN, T, m, {mem32}, {OP}, D)

// Shifts by an immediate (D1 for a count of one) and by cl.
#define ZV_DESPLAZA(MN, T, D)                                    \
  F(Mn::MN, T, m, {reg64, imm8}, {0xC1}, D).W().U(0xD1),         \
  F(Mn::MN, T, m, {reg64, reg_cl}, {0xD3}, D).W(),               \
  F(Mn::MN, T, m, {reg32, imm8}, {0xC1}, D).U(0xD1),             \
  F(Mn::MN, T, m, {reg32, reg_cl}, {0xD3}, D)

// Scalar double operations: F2 0F OP with a register or a memory source.
#define ZV_SD(MN, T, PRE, OP)                                    \
  F(Mn::MN, T, rm, {xmm, xmm}, {0x0F, OP}).P(PRE),               \
  F(Mn::MN, T, rm, {xmm, mem64}, {0x0F, OP}).P(PRE)

inline constexpr Forma tabla[] = {
    ZV_ALU(add, "add", 0x00, 0),
    ZV_ALU(or_, "or", 0x08, 1),
    ZV_ALU(adc, "adc", 0x10, 2),
    ZV_ALU(sbb, "sbb", 0x18, 3),
    ZV_ALU(and_, "and", 0x20, 4),
    ZV_ALU(sub, "sub", 0x28, 5),
    ZV_ALU(xor_, "xor", 0x30, 6),
    ZV_ALU(cmp, "cmp", 0x38, 7),

    F(Mn::test, "test", mr, {reg64, reg64}, {0x85}).W(),
    F(Mn::test, "test", mr, {mem64, reg64}, {0x85}).W(),
    F(Mn::test, "test", m, {reg64, imm32}, {0xF7}, 0).W().A(0xA9),
    F(Mn::test, "test", m, {mem64, imm32}, {0xF7}, 0).W(),
    F(Mn::test, "test", mr, {reg32, reg32}, {0x85}),
    F(Mn::test, "test", mr, {mem32, reg32}, {0x85}),
    F(Mn::test, "test", m, {reg32, imm32}, {0xF7}, 0).A(0xA9),
    F(Mn::test, "test", m, {mem32, imm32}, {0xF7}, 0),
    F(Mn::test, "test", mr, {reg8, reg8}, {0x84}),
    F(Mn::test, "test", mr, {mem8, reg8}, {0x84}),
    F(Mn::test, "test", m, {reg8, imm8}, {0xF6}, 0).A(0xA8),
    F(Mn::test, "test", m, {mem8, imm8}, {0xF6}, 0),

    F(Mn::mov, "mov", mr, {reg64, reg64}, {0x89}).W(),
    F(Mn::mov, "mov", mr, {mem64, reg64}, {0x89}).W(),
    F(Mn::mov, "mov", rm, {reg64, mem64}, {0x8B}).W(),
    F(Mn::mov, "mov", mr, {reg32, reg32}, {0x89}),
    F(Mn::mov, "mov", mr, {mem32, reg32}, {0x89}),
    F(Mn::mov, "mov", rm, {reg32, mem32}, {0x8B}),
    F(Mn::mov, "mov", mr, {mem16, reg16}, {0x89}).P(0x66),
    F(Mn::mov, "mov", rm, {reg16, mem16}, {0x8B}).P(0x66),
    F(Mn::mov, "mov", mr, {reg8, reg8}, {0x88}),
    F(Mn::mov, "mov", mr, {mem8, reg8}, {0x88}),
    F(Mn::mov, "mov", rm, {reg8, mem8}, {0x8A}),
    F(Mn::mov, "mov", m, {reg64, imm32}, {0xC7}, 0).W(),
    F(Mn::mov, "movabs", o, {reg64, imm64}, {0xB8}).W(),
    F(Mn::mov, "mov", o, {reg32, imm32}, {0xB8}),
    F(Mn::mov, "mov", o, {reg8, imm8}, {0xB0}),
    F(Mn::mov, "mov", m, {mem64, imm32}, {0xC7}, 0).W(),
    F(Mn::mov, "mov", m, {mem32, imm32}, {0xC7}, 0),
    F(Mn::mov, "mov", m, {mem16, imm16}, {0xC7}, 0).P(0x66),
    F(Mn::mov, "mov", m, {mem8, imm8}, {0xC6}, 0),

    F(Mn::movzx, "movzx", rm, {reg32, reg8}, {0x0F, 0xB6}),
    F(Mn::movzx, "movzx", rm, {reg32, mem8}, {0x0F, 0xB6}),
    F(Mn::movzx, "movzx", rm, {reg32, reg16}, {0x0F, 0xB7}),
    F(Mn::movzx, "movzx", rm, {reg32, mem16}, {0x0F, 0xB7}),
    F(Mn::movzx, "movzx", rm, {reg64, reg8}, {0x0F, 0xB6}).W(),
    F(Mn::movzx, "movzx", rm, {reg64, mem8}, {0x0F, 0xB6}).W(),
    F(Mn::movzx, "movzx", rm, {reg64, reg16}, {0x0F, 0xB7}).W(),
    F(Mn::movzx, "movzx", rm, {reg64, mem16}, {0x0F, 0xB7}).W(),
    F(Mn::movsx, "movsx", rm, {reg32, reg8}, {0x0F, 0xBE}),
    F(Mn::movsx, "movsx", rm, {reg32, mem8}, {0x0F, 0xBE}),
    F(Mn::movsx, "movsx", rm, {reg32, reg16}, {0x0F, 0xBF}),
    F(Mn::movsx, "movsx", rm, {reg32, mem16}, {0x0F, 0xBF}),
    F(Mn::movsx, "movsx", rm, {reg64, reg8}, {0x0F, 0xBE}).W(),
    F(Mn::movsx, "movsx", rm, {reg64, mem8}, {0x0F, 0xBE}).W(),
    F(Mn::movsx, "movsx", rm, {reg64, reg16}, {0x0F, 0xBF}).W(),
    F(Mn::movsx, "movsx", rm, {reg64, mem16}, {0x0F, 0xBF}).W(),
    F(Mn::movsxd, "movsxd", rm, {reg64, reg32}, {0x63}).W(),
    F(Mn::movsxd, "movsxd", rm, {reg64, mem32}, {0x63}).W(),
    F(Mn::lea, "lea", rm, {reg64, dir}, {0x8D}).W(),

    F(Mn::push, "push", o, {reg64}, {0x50}),
    F(Mn::push, "push", m, {mem64}, {0xFF}, 6),
    F(Mn::push, "push", i, {imm8}, {0x6A}),
    F(Mn::push, "push", i, {imm32}, {0x68}),
    F(Mn::pop, "pop", o, {reg64}, {0x58}),
    F(Mn::pop, "pop", m, {mem64}, {0x8F}, 0),

    F(Mn::xchg, "xchg", o, {reg64, reg_rax}, {0x90}).W(),

    ZV_UNO(inc, "inc", 0xFF, 0),
    ZV_UNO(dec, "dec", 0xFF, 1),
    ZV_UNO(not_, "not", 0xF7, 2),
    ZV_UNO(neg, "neg", 0xF7, 3),
    ZV_DESPLAZA(shl, "shl", 4),
    ZV_DESPLAZA(shr, "shr", 5),
    ZV_DESPLAZA(sar, "sar", 7),

    F(Mn::imul, "imul", rm, {reg64, reg64}, {0x0F, 0xAF}).W(),
    F(Mn::imul, "imul", rm, {reg64, mem64}, {0x0F, 0xAF}).W(),
    F(Mn::imul, "imul", rm, {reg32, reg32}, {0x0F, 0xAF}),
    F(Mn::imul, "imul", rm, {reg64, reg64, imm8}, {0x6B}).W(),
    F(Mn::imul, "imul", rm, {reg64, reg64, imm32}, {0x69}).W(),
    F(Mn::mul, "mul", m, {reg64}, {0xF7}, 4).W(),
    F(Mn::mul, "mul", m, {mem64}, {0xF7}, 4).W(),
    F(Mn::mul, "mul", m, {reg32}, {0xF7}, 4),
    F(Mn::div, "div", m, {reg64}, {0xF7}, 6).W(),
    F(Mn::div, "div", m, {mem64}, {0xF7}, 6).W(),
    F(Mn::div, "div", m, {reg32}, {0xF7}, 6),
    F(Mn::idiv, "idiv", m, {reg64}, {0xF7}, 7).W(),
    F(Mn::idiv, "idiv", m, {mem64}, {0xF7}, 7).W(),
    F(Mn::idiv, "idiv", m, {reg32}, {0xF7}, 7),
    F(Mn::bsr, "bsr", rm, {reg64, reg64}, {0x0F, 0xBD}).W(),
    F(Mn::bsr, "bsr", rm, {reg64, mem64}, {0x0F, 0xBD}).W(),
    F(Mn::bsf, "bsf", rm, {reg64, reg64}, {0x0F, 0xBC}).W(),
    F(Mn::bsf, "bsf", rm, {reg64, mem64}, {0x0F, 0xBC}).W(),
    F(Mn::cqo, "cqo", zo, {}, {0x99}).W(),
    F(Mn::cdq, "cdq", zo, {}, {0x99}),

    F(Mn::setcc, "set", m, {reg8}, {0x0F, 0x90}, 0).CC(),
    F(Mn::setcc, "set", m, {mem8}, {0x0F, 0x90}, 0).CC(),
    F(Mn::cmovcc, "cmov", rm, {reg64, reg64}, {0x0F, 0x40}).W().CC(),
    F(Mn::cmovcc, "cmov", rm, {reg64, mem64}, {0x0F, 0x40}).W().CC(),
    F(Mn::cmovcc, "cmov", rm, {reg32, reg32}, {0x0F, 0x40}).CC(),

    F(Mn::jmp, "jmp", d, {rel}, {0xE9}),
    F(Mn::jmp, "jmp", d, {rel8}, {0xEB}),
    F(Mn::jmp, "jmp", m, {reg64}, {0xFF}, 4),
    F(Mn::jmp, "jmp", m, {mem64}, {0xFF}, 4),
    F(Mn::jcc, "j", d, {rel}, {0x0F, 0x80}).CC(),
    F(Mn::jcc, "j", d, {rel8}, {0x70}).CC(),
    F(Mn::call, "call", d, {rel}, {0xE8}),
    F(Mn::call, "call", m, {reg64}, {0xFF}, 2),
    F(Mn::call, "call", m, {mem64}, {0xFF}, 2),
    F(Mn::ret, "ret", zo, {}, {0xC3}),
    F(Mn::int3, "int3", zo, {}, {0xCC}),
    F(Mn::ud2, "ud2", zo, {}, {0x0F, 0x0B}),
    F(Mn::syscall, "syscall", zo, {}, {0x0F, 0x05}),
    F(Mn::rep_movsb, "rep movsb", zo, {}, {0xA4}).P(0xF3),
    F(Mn::rep_stosb, "rep stosb", zo, {}, {0xAA}).P(0xF3),
    F(Mn::rep_movsq, "rep movsq", zo, {}, {0xA5}).P(0xF3).W(),
    F(Mn::rep_stosq, "rep stosq", zo, {}, {0xAB}).P(0xF3).W(),

    F(Mn::ldmxcsr, "ldmxcsr", m, {mem32}, {0x0F, 0xAE}, 2),

    F(Mn::movq, "movq", rm, {xmm, reg64}, {0x0F, 0x6E}).P(0x66).W(),
    F(Mn::movq, "movq", mr, {reg64, xmm}, {0x0F, 0x7E}).P(0x66).W(),
    F(Mn::movsd, "movsd", rm, {xmm, xmm}, {0x0F, 0x10}).P(0xF2),
    F(Mn::movsd, "movsd", rm, {xmm, mem64}, {0x0F, 0x10}).P(0xF2),
    F(Mn::movsd, "movsd", mr, {mem64, xmm}, {0x0F, 0x11}).P(0xF2),
    ZV_SD(addsd, "addsd", 0xF2, 0x58),
    ZV_SD(subsd, "subsd", 0xF2, 0x5C),
    ZV_SD(mulsd, "mulsd", 0xF2, 0x59),
    ZV_SD(divsd, "divsd", 0xF2, 0x5E),
    ZV_SD(sqrtsd, "sqrtsd", 0xF2, 0x51),
    ZV_SD(ucomisd, "ucomisd", 0x66, 0x2E),
    ZV_SD(comisd, "comisd", 0x66, 0x2F),
    F(Mn::cvtsi2sd, "cvtsi2sd", rm, {xmm, reg64}, {0x0F, 0x2A}).P(0xF2).W(),
    F(Mn::cvtsi2sd, "cvtsi2sd", rm, {xmm, mem64}, {0x0F, 0x2A}).P(0xF2).W(),
    F(Mn::cvttsd2si, "cvttsd2si", rm, {reg64, xmm}, {0x0F, 0x2C}).P(0xF2).W(),
    F(Mn::cvttsd2si, "cvttsd2si", rm, {reg64, mem64}, {0x0F, 0x2C}).P(0xF2).W(),
    F(Mn::cvtsd2si, "cvtsd2si", rm, {reg64, xmm}, {0x0F, 0x2D}).P(0xF2).W(),
    F(Mn::cvtsd2si, "cvtsd2si", rm, {reg64, mem64}, {0x0F, 0x2D}).P(0xF2).W(),
    F(Mn::xorpd, "xorpd", rm, {xmm, xmm}, {0x0F, 0x57}).P(0x66),
};

#undef ZV_ALU
#undef ZV_UNO
#undef ZV_DESPLAZA
#undef ZV_SD
}  // namespace formas_detalle

inline constexpr const auto& formas = formas_detalle::tabla;
inline constexpr size_t num_formas = std::size(formas_detalle::tabla);

constexpr bool es_inmediato(Tipo t) {
  return t == Tipo::imm8 || t == Tipo::imm16 || t == Tipo::imm32 || t == Tipo::imm64;
}

// Whether an argument of kind `arg` fits an operand of kind `forma`.
constexpr bool encaja(Tipo forma, Tipo arg) {
  if (arg == Tipo::imm) return es_inmediato(forma);
  if (arg == Tipo::reg_cl) return forma == Tipo::reg_cl || forma == Tipo::reg8;
  if (arg == Tipo::reg_rax) return forma == Tipo::reg_rax || forma == Tipo::reg64;
  return forma == arg;
}

// The forms of a mnemonic that take arguments of the given kinds, in table
// order (several only when an immediate's width is left open).
struct Candidatas {
  std::array<int16_t, 4> indices{};
  uint8_t n = 0;
  bool con_inmediato = false;
};

constexpr Candidatas buscar_formas(Mn mn, std::array<Tipo, 3> args) {
  Candidatas c;
  for (size_t i = 0; i < num_formas; ++i) {
    const Forma& f = formas[i];
    if (f.mn != mn) continue;
    bool ok = true;
    for (size_t k = 0; k < 3; ++k) ok = ok && encaja(f.ops[k], args[k]);
    if (!ok || c.n == c.indices.size()) continue;
    c.indices[c.n++] = static_cast<int16_t>(i);
    for (Tipo t : f.ops) c.con_inmediato = c.con_inmediato || es_inmediato(t);
  }
  return c;
}

}  // namespace zovezodid::x64
