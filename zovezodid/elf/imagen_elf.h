#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zovezodid {

// The e_machine value of a target name: 62 for "linux-x86_64", 183 for
// "linux-arm64" and "android-arm64"; any other name stops the run with
// "objetivo no soportado: " + the name.
int64_t elf_maquina(std::string_view objetivo);

// A static executable of the code: one 64-byte ELF header, a PT_LOAD program
// header that maps the whole file read+execute at 0x400000 and a
// PT_GNU_STACK one, then the code, whose first byte (0x4000B0) is the entry
// point. Code shorter than 4 or longer than 16,777,040 bytes stops the run
// with "tamano ELF invalido". Failures go through wsys_fail.
std::string imagen_elf(std::string_view objetivo, std::string_view codigo);

}  // namespace zovezodid
