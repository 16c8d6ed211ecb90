#pragma once

#include <cstdint>
#include <string_view>

#include "zovezodid/x64/buffer.h"
#include "zovezodid/x64/plantilla.h"
#include "zovezodid/x64/valor.h"

namespace zovezodid {

// Single instructions with a variable operand, written as templates
// (plantilla.h). Those with a label end in a rel32 field.

void x64_jmp(BufferCodigo& buffer, std::string_view etiqueta);                  // E9 rel32
void x64_call(BufferCodigo& buffer, std::string_view etiqueta);                 // E8 rel32
void x64_jcc(BufferCodigo& buffer, int64_t cc, std::string_view etiqueta);      // 0F 80+cc rel32
void x64_jmp(BufferCodigo& buffer, Etiqueta etiqueta);
void x64_call(BufferCodigo& buffer, Etiqueta etiqueta);
void x64_jcc(BufferCodigo& buffer, int64_t cc, Etiqueta etiqueta);
void x64_lea_rax(BufferCodigo& buffer, std::string_view etiqueta);              // lea rax,[rip+label]
void x64_llamar_iat_etiqueta(BufferCodigo& buffer, std::string_view etiqueta);  // call qword [rip+label]
void x64_mov_rax(BufferCodigo& buffer, int64_t valor);                          // mov rax,imm64
void x64_mov_edx(BufferCodigo& buffer, int64_t valor);                          // mov edx,imm32
void x64_push_valor(BufferCodigo& buffer);                                      // push rdx; push rax
void x64_pop_valor(BufferCodigo& buffer);                                       // pop rax; pop rdx
void x64_pop_par(BufferCodigo& buffer);  // pop rax; pop rdx; pop rcx; pop r8

// Pieces of the per-instruction templates, from the tag they name.
namespace piezas {
using namespace x64;
using namespace x64::instrucciones;
// push rdx; push rax: the value in rax/rdx.
consteval auto empujar_valor() { return plantilla(push(rdx), push(rax)); }
// mov edx,tag; push rdx; push rax: the value in rax with the tag.
consteval auto empujar_con_tag(int tag) { return plantilla(mov(edx, tag), empujar_valor()); }
// mov rax,[rsp]; mov rdx,[rsp+8]: the top value, left on the stack.
consteval auto copiar_cima() { return plantilla(mov(rax, qword[rsp]), mov(rdx, qword[rsp + valores::kDespTag])); }
// cmp edx,tag; jcc L0.
consteval auto tag_edx(int tag, Cc cc) { return plantilla(cmp(edx, tag), jcc(cc, L0)); }
// cmp qword [rsp+8],tag (the tag of the top value); jcc L0.
consteval auto tag_cima(int tag, Cc cc) { return plantilla(cmp(qword[rsp + valores::kDespTag], tag), jcc(cc, L0)); }
// call L0; add rsp,imm32 (the 7-byte form, whatever the value); push rdx;
// push rax: a runtime routine called on the values pushed, its result pushed.
consteval auto llamar_runtime() { return plantilla(call(L0), add(rsp, imm32), empujar_valor()); }
}  // namespace piezas

}  // namespace zovezodid
