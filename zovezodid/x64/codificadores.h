#pragma once

#include <cstdint>
#include <string_view>

#include "zovezodid/x64/buffer.h"

namespace zovezodid {

// Single instructions with a variable operand. Those with a label end in a
// rel32 field appended through x64_rel32.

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

}  // namespace zovezodid
