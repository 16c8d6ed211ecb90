#pragma once

// System calls from generated Linux code: the number in eax, the arguments
// in rdi, rsi, rdx, r10, r8, r9, the result (or -errno) in rax.

#include <cstdint>

#include "zovezodid/x64/ensamblador.h"

namespace zovezodid {

// The calls generated code makes, and the result of an interrupted one.
inline constexpr int kSysRead = 0;
inline constexpr int kSysWrite = 1;
inline constexpr int kSysClose = 3;
inline constexpr int kSysMmap = 9;
inline constexpr int kSysMunmap = 11;
inline constexpr int kSysExit = 60;
inline constexpr int kSysOpenat = 257;
inline constexpr int kEintr = -4;  // -EINTR

inline constexpr int kLecturaEscritura = 3;   // PROT_READ | PROT_WRITE
inline constexpr int kPrivadaAnonima = 0x22;  // MAP_PRIVATE | MAP_ANONYMOUS

inline void llamada_sistema(x64::Ensamblador& a, int numero) {
  a.mov(x64::eax, numero);
  a.syscall();
}

// rax = mmap(0, largo, PROT_READ|PROT_WRITE, MAP_PRIVATE|MAP_ANONYMOUS, -1,
// 0); a negative result jumps to fatal.
inline void mapear_anonima(x64::Ensamblador& a, int64_t largo) {
  using namespace x64;
  a.xor_(edi, edi);
  a.mov(esi, largo);
  a.mov(edx, kLecturaEscritura);
  a.mov(r10d, kPrivadaAnonima);
  a.mov(r8, -1);
  a.xor_(r9d, r9d);
  llamada_sistema(a, kSysMmap);
  a.test(rax, rax);
  a.jcc(Cc::s, "fatal");
}

}  // namespace zovezodid
