#pragma once

// The one encoder of the form table: a form with its operands becomes the
// bytes of one instruction, with the places of its fields. It runs at compile
// time for the templates (plantilla.h) and at run time for the Ensamblador.

#include <array>
#include <cstddef>
#include <cstdint>

#include "zovezodid/x64/formas.h"
#include "zovezodid/x64/operandos.h"

namespace zovezodid::x64 {

// One instruction. A rel32 field (jump or call target, rip-relative operand)
// or the rel8 field of a short jump is left zero; its operand is
// ops[operando_rel].
struct Codificada {
  std::array<char, 15> b{};
  uint8_t n = 0;
  int8_t rel = -1;           // offset of the rel32 or rel8 field
  uint8_t n_rel = 0;         // its width in bytes
  int8_t operando_rel = -1;  // the operand it reaches
  int8_t disp = -1;          // offset of a 32-bit displacement
  int8_t imm = -1;           // offset of the immediate
  uint8_t n_imm = 0;         // its width in bytes

  constexpr void poner(uint8_t x) { b[n++] = static_cast<char>(x); }
  constexpr void poner_le(int64_t v, int bytes) {
    const auto u = static_cast<uint64_t>(v);
    for (int k = 0; k < bytes; ++k) b[n++] = static_cast<char>((u >> (8 * k)) & 0xFF);
  }
};

namespace codificacion_detalle {

constexpr bool es_registro(Tipo t) {
  return t == Tipo::reg8 || t == Tipo::reg16 || t == Tipo::reg32 || t == Tipo::reg64 ||
         t == Tipo::reg_cl || t == Tipo::reg_rax || t == Tipo::xmm;
}

constexpr int bytes_inmediato(Tipo t) {
  switch (t) {
    case Tipo::imm8: return 1;
    case Tipo::imm16: return 2;
    case Tipo::imm32: return 4;
    case Tipo::imm64: return 8;
    default: return 0;
  }
}

// Width in bits of the operation: that of its first operand, 64 for push.
constexpr int ancho_operacion(const Forma& f) {
  switch (f.ops[0]) {
    case Tipo::reg8: case Tipo::mem8: return 8;
    case Tipo::reg16: case Tipo::mem16: return 16;
    case Tipo::reg32: case Tipo::mem32: return 32;
    default: return 64;
  }
}

// Whether an immediate of w bits gives the value v in an operation of s
// bits. Below 64 bits the value may be written unsigned (0xFFFFFFFF for a
// 32-bit -1); narrower immediates are sign extended.
constexpr bool cabe(const Forma& f, Tipo t, int64_t v) {
  const int w = 8 * bytes_inmediato(t);
  if (w == 64) return true;
  const int s = ancho_operacion(f);
  if (s < 64 && v >= (int64_t{1} << (s - 1)) && v < (int64_t{1} << s)) v -= int64_t{1} << s;
  return v >= -(int64_t{1} << (w - 1)) && v < (int64_t{1} << (w - 1));
}

constexpr int indice_inmediato(const Forma& f) {
  for (int k = 0; k < 3; ++k) {
    if (es_inmediato(f.ops[static_cast<size_t>(k)])) return k;
  }
  return -1;
}

}  // namespace codificacion_detalle

// Whether the form's immediate, if it has one, holds the operand's value
// (below 64 bits a value may also be written unsigned: 0xFFFFFFFF is a
// 32-bit -1; immediates narrower than the operation are sign extended).
constexpr bool admite_operandos(const Forma& f, const Operando* ops) {
  const int k = codificacion_detalle::indice_inmediato(f);
  return k < 0 || codificacion_detalle::cabe(f, f.ops[static_cast<size_t>(k)], ops[k].imm);
}

// The first candidate that holds the operands, -1 if none.
constexpr int elegir_forma(const Candidatas& c, const Operando* ops) {
  for (uint8_t k = 0; k < c.n; ++k) {
    if (admite_operandos(formas[static_cast<size_t>(c.indices[k])], ops)) return c.indices[k];
  }
  return -1;
}

// Prefix, REX, opcode, ModRM, SIB, displacement, rel32 of a rip-relative
// operand, immediate, rel32 (or rel8) of a jump or call.
constexpr Codificada codificar_forma(const Forma& f, const Operando* ops, Cc cc) {
  using namespace codificacion_detalle;
  Codificada c;
  const Operando* campo_reg = nullptr;  // register in the ModRM reg field
  const Operando* campo_rm = nullptr;   // register or memory in the ModRM rm field
  const Operando* en_opcode = nullptr;  // register added to the opcode
  int destino = -1;                     // operand of the rel32 target
  int rm = -1;
  const int k_imm = indice_inmediato(f);
  switch (f.cod) {
    case Cod::mr: rm = 0; campo_reg = &ops[1]; break;
    case Cod::rm: campo_reg = &ops[0]; rm = 1; break;
    case Cod::m: rm = 0; break;
    case Cod::o: en_opcode = &ops[0]; break;
    case Cod::d: destino = 0; break;
    case Cod::i: case Cod::zo: break;
  }
  if (rm >= 0) campo_rm = &ops[rm];
  int n_imm = k_imm >= 0 ? bytes_inmediato(f.ops[static_cast<size_t>(k_imm)]) : 0;
  const int64_t imm = k_imm >= 0 ? ops[k_imm].imm : 0;

  uint8_t rex = f.w ? 0x48 : 0;
  auto marcar = [&rex](const Operando& o, uint8_t bit) {
    if (o.reg >= 8) rex |= static_cast<uint8_t>(0x40 | bit);
    // spl, bpl, sil and dil exist only with a REX prefix.
    if ((o.tipo == Tipo::reg8) && o.reg >= 4 && o.reg < 8) rex |= 0x40;
  };
  auto inmediato = [&] {
    if (n_imm == 0) return;
    c.imm = static_cast<int8_t>(c.n);
    c.n_imm = static_cast<uint8_t>(n_imm);
    c.poner_le(imm, n_imm);
  };

  if (f.prefijo) c.poner(f.prefijo);

  if (f.acumulador && campo_rm && es_registro(campo_rm->tipo) && campo_rm->reg == 0) {
    if (rex) c.poner(rex);
    c.poner(f.acumulador);
    inmediato();
    return c;
  }

  uint8_t ultimo = static_cast<uint8_t>(f.opcode[f.n_opcode - 1u] + (f.cc ? static_cast<uint8_t>(cc) : 0));
  // The shift-by-one form, unless the width was fixed (imm8(1)).
  if (f.uno && n_imm > 0 && imm == 1 && !ops[k_imm].ancho_fijo) {
    ultimo = f.uno;
    n_imm = 0;
  }
  if (en_opcode) {
    marcar(*en_opcode, 0x01);
    ultimo = static_cast<uint8_t>(ultimo + (en_opcode->reg & 7));
  }

  // ModRM, SIB and displacement, after REX and the opcode.
  std::array<uint8_t, 6> modrm{};
  size_t n_modrm = 0;
  int disp = -1;  // offset of a 32-bit displacement in modrm
  if (campo_rm) {
    const uint8_t r = campo_reg ? static_cast<uint8_t>(campo_reg->reg & 7) : static_cast<uint8_t>(f.digito);
    if (campo_reg) marcar(*campo_reg, 0x04);
    if (es_registro(campo_rm->tipo)) {
      marcar(*campo_rm, 0x01);
      modrm[n_modrm++] = static_cast<uint8_t>(0xC0 | (r << 3) | (campo_rm->reg & 7));
    } else if (campo_rm->rip) {
      modrm[n_modrm++] = static_cast<uint8_t>((r << 3) | 5);
    } else {
      const Dir& d = campo_rm->dir;
      const uint8_t b = static_cast<uint8_t>(d.base);
      if (b >= 8) rex |= 0x41;
      if (d.indice >= 8) rex |= 0x42;
      uint8_t mod = 0;
      if (d.disp32) {
        mod = 2;
      } else if (d.disp != 0 || (b & 7) == 5) {
        mod = (d.disp >= -128 && d.disp <= 127) ? 1 : 2;
      }
      const bool sib = d.indice >= 0 || (b & 7) == 4;
      modrm[n_modrm++] = static_cast<uint8_t>((mod << 6) | (r << 3) | (sib ? 4 : (b & 7)));
      if (sib) {
        const uint8_t s = d.escala == 8 ? 3 : d.escala == 4 ? 2 : d.escala == 2 ? 1 : 0;
        const uint8_t x = d.indice >= 0 ? static_cast<uint8_t>(d.indice & 7) : 4;
        modrm[n_modrm++] = static_cast<uint8_t>((s << 6) | (x << 3) | (b & 7));
      }
      if (mod == 1) modrm[n_modrm++] = static_cast<uint8_t>(d.disp & 0xFF);
      if (mod == 2) {
        disp = static_cast<int>(n_modrm);
        const auto u = static_cast<uint32_t>(d.disp);
        for (int k = 0; k < 4; ++k) modrm[n_modrm++] = static_cast<uint8_t>((u >> (8 * k)) & 0xFF);
      }
    }
  }

  if (rex) c.poner(rex);
  for (uint8_t k = 0; k + 1u < f.n_opcode; ++k) c.poner(f.opcode[k]);
  c.poner(ultimo);
  if (disp >= 0) c.disp = static_cast<int8_t>(c.n + disp);
  for (size_t k = 0; k < n_modrm; ++k) c.poner(modrm[k]);
  auto campo_rel = [&c](int operando, uint8_t ancho) {
    c.rel = static_cast<int8_t>(c.n);
    c.n_rel = ancho;
    c.operando_rel = static_cast<int8_t>(operando);
    c.poner_le(0, ancho);
  };
  if (campo_rm && campo_rm->rip) campo_rel(rm, 4);
  inmediato();
  if (destino >= 0) campo_rel(destino, f.ops[static_cast<size_t>(destino)] == Tipo::rel8 ? 1 : 4);
  return c;
}

}  // namespace zovezodid::x64
