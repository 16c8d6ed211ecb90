#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "zovezodid/x64/buffer.h"

namespace zovezodid {

// The data record of a cadena literal: the length as 8 little-endian bytes,
// the text, and 0x0A. Its address is a valid cadena payload.
std::string registro_literal(std::string_view texto);

// mov rax,payload (imm64); mov edx,tag; push rdx; push rax.
void x64_push_constante(BufferCodigo& buffer, int64_t tipo, int64_t carga);

// Interns the literal record of the text; lea rax,[rip+record]; mov edx,3;
// push rdx; push rax.
void x64_push_cadena(BufferCodigo& buffer, std::string_view texto);

// The accesses x64_variable takes, numbered as their p-code opcodes (the
// translator checks them against the opcode table).
inline constexpr int64_t kCargarLocal = 6;
inline constexpr int64_t kGuardarLocal = 7;
inline constexpr int64_t kCargarGlobal = 8;
inline constexpr int64_t kGuardarGlobal = 9;

// LOAD_LOCAL 6, STORE_LOCAL 7, LOAD_GLOBAL 8, STORE_GLOBAL 9 of slot k:
// locals at rbp-16(k+1), globals at r15+16k, always 32-bit displacements.
void x64_variable(BufferCodigo& buffer, int64_t opcode, int64_t k);

}  // namespace zovezodid
