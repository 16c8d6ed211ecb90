#pragma once

#include <cstdint>

#include "zovezodid/x64/buffer.h"

namespace zovezodid {

// Templates of the p-code operators. op is the p-code opcode, ip the index of
// the instruction (used only in local labels). The right operand is on top of
// the stack, the left one below it; the result replaces them.

// The operators the templates take, numbered as their p-code opcodes (the
// translator checks them against the opcode table).
inline constexpr int64_t kOpSuma = 10;
inline constexpr int64_t kOpResta = 11;
inline constexpr int64_t kOpProducto = 12;
inline constexpr int64_t kOpCociente = 13;
inline constexpr int64_t kOpResto = 14;
inline constexpr int64_t kOpNegativo = 15;
inline constexpr int64_t kOpIgual = 17;
inline constexpr int64_t kOpDistinto = 18;
inline constexpr int64_t kOpMenor = 19;
inline constexpr int64_t kOpMenorIgual = 20;
inline constexpr int64_t kOpMayor = 21;
inline constexpr int64_t kOpMayorIgual = 22;
inline constexpr int64_t kOpYBits = 23;
inline constexpr int64_t kOpOBits = 24;
inline constexpr int64_t kOpOExclusivoBits = 25;
inline constexpr int64_t kOpComplemento = 26;
inline constexpr int64_t kOpDesplazarIzquierda = 27;
inline constexpr int64_t kOpDesplazarDerecha = 28;

// cmp edx,2; jne fatal.
void x64_exigir_entero(BufferCodigo& buffer);
// setcc al; movzx eax,al; mov edx,1; push rdx; push rax.
void x64_setcc_booleano(BufferCodigo& buffer, int64_t cc);
// ADD 10, SUB 11, MUL 12, DIV 13, MOD 14, BAND 23, BOR 24, BXOR 25, SHL 27,
// SHR 28 on two enteros.
void x64_aritmetica_entera(BufferCodigo& buffer, int64_t op, int64_t ip);
// ADD with the cadena path (xh_concat); other ops as x64_aritmetica_entera.
void x64_suma(BufferCodigo& buffer, int64_t op, int64_t ip);
// A real right operand goes to xreal_bin, anything else to x64_suma.
void x64_aritmetica_real(BufferCodigo& buffer, int64_t op, int64_t ip);
// EQ 17, NE 18, LT 19, LE 20, GT 21, GE 22.
void x64_comparacion(BufferCodigo& buffer, int64_t op, int64_t ip);
// A real right operand goes to xreal_cmp, anything else to x64_comparacion.
void x64_comparacion_real(BufferCodigo& buffer, int64_t op, int64_t ip);
// NEG 15 (reals through xreal_neg) and BNOT 26.
void x64_negacion(BufferCodigo& buffer, int64_t op, int64_t ip);
// The integer part alone: pop; cmp edx,2; jne fatal; neg rax; jo fatal (or
// not rax); push.
void x64_negacion_entera(BufferCodigo& buffer, int64_t op);

}  // namespace zovezodid
