#pragma once

#include <array>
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

// Byte strings of the per-instruction templates, built from the tag they
// name (a 0..127 tag is its own imm8 and the low byte of its imm32).
template <size_t N>
struct BytesFijos {
  std::array<char, N> b;
  constexpr operator std::string_view() const { return std::string_view(b.data(), N); }
};
// mov edx,tag; push rdx; push rax: the value in rax with the tag.
constexpr BytesFijos<7> x64_bytes_push_tag(int tag) {
  return {{'\xBA', static_cast<char>(tag), '\0', '\0', '\0', '\x52', '\x50'}};
}
// cmp edx,tag; then 0F 80+cc (a jcc whose rel32 follows).
constexpr BytesFijos<5> x64_bytes_tag_edx(int tag, int cc) {
  return {{'\x83', '\xFA', static_cast<char>(tag), '\x0F', static_cast<char>(0x80 + cc)}};
}
// cmp qword [rsp+8],tag (the tag of the top value); then 0F 80+cc.
constexpr BytesFijos<8> x64_bytes_tag_cima(int tag, int cc) {
  return {{'\x48', '\x83', '\x7C', '\x24', '\x08', static_cast<char>(tag), '\x0F', static_cast<char>(0x80 + cc)}};
}

}  // namespace zovezodid
