#pragma once

// The .text bytes that llvm-mc assembles from Intel-syntax text; empty when
// llvm-mc or objcopy fails.

#include <string>

namespace prueba_elf {

std::string ensamblar_llvm_mc(const std::string& texto);

}  // namespace prueba_elf
