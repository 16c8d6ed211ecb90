/*
 * Appends single x86-64 instructions and short stack sequences to a code buffer. Each sequence is
 * encoded as a compile-time template, and the functions do little more than hand it a label or an
 * immediate through emitir. The push and pop functions share one stack layout: the rax half of a
 * value on top, the rdx half in the slot above it in memory.
 */
#include "zovezodid/x64/codificadores.h"

#include <string>

namespace zovezodid {

namespace {

using namespace x64;
using namespace x64::instrucciones;

constexpr auto kJmp = plantilla(jmp(L0));
constexpr auto kCall = plantilla(call(L0));
constexpr auto kJcc = por_condicion([](Cc cc) consteval { return plantilla(jcc(cc, L0)); });
constexpr auto kLeaRax = plantilla(lea(rax, rip + L0));
constexpr auto kLlamarIat = plantilla(call(qword[rip + L0]));
constexpr auto kMovRax = plantilla(mov(rax, imm64));
constexpr auto kMovEdx = plantilla(mov(edx, imm32));
constexpr auto kPushValor = piezas::empujar_valor();
constexpr auto kPopValor = plantilla(pop(rax), pop(rdx));
constexpr auto kPopIzquierdo = plantilla(pop(rcx), pop(r8));

}  // namespace

void x64_jmp(BufferCodigo& buffer, Etiqueta etiqueta) { kJmp.emitir(buffer, etiqueta); }
void x64_jmp(BufferCodigo& buffer, std::string_view etiqueta) { kJmp.emitir(buffer, etiqueta); }

void x64_call(BufferCodigo& buffer, Etiqueta etiqueta) { kCall.emitir(buffer, etiqueta); }
void x64_call(BufferCodigo& buffer, std::string_view etiqueta) { kCall.emitir(buffer, etiqueta); }

void x64_jcc(BufferCodigo& buffer, int64_t cc, Etiqueta etiqueta) {
  // The range is tested on the signed value because cc indexes the table next, where a negative
  // number would turn into a huge size_t. A cc of 5 gives the opcode bytes 0F 85.
  if (cc < 0 || cc > 15) fallar_backend("condicion invalida");
  kJcc[static_cast<size_t>(cc)].emitir(buffer, etiqueta);
}
void x64_jcc(BufferCodigo& buffer, int64_t cc, std::string_view etiqueta) {
  if (cc < 0 || cc > 15) fallar_backend("condicion invalida");
  kJcc[static_cast<size_t>(cc)].emitir(buffer, etiqueta);
}

void x64_lea_rax(BufferCodigo& buffer, std::string_view etiqueta) { kLeaRax.emitir(buffer, etiqueta); }

void x64_llamar_iat_etiqueta(BufferCodigo& buffer, std::string_view etiqueta) { kLlamarIat.emitir(buffer, etiqueta); }

void x64_mov_rax(BufferCodigo& buffer, int64_t valor) { kMovRax.emitir(buffer, valor); }

void x64_mov_edx(BufferCodigo& buffer, int64_t valor) { kMovEdx.emitir(buffer, valor); }

void x64_push_valor(BufferCodigo& buffer) { kPushValor.emitir(buffer); }

void x64_pop_valor(BufferCodigo& buffer) { kPopValor.emitir(buffer); }

// Two parts: the right operand, then the left one.
void x64_pop_par(BufferCodigo& buffer) {
  // The operand pushed last comes off first, into rax/rdx; the one under it then goes to rcx and
  // r8.
  x64_pop_valor(buffer);
  kPopIzquierdo.emitir(buffer);
}

}  // namespace zovezodid
