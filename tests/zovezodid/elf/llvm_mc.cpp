/*
 * Assembles text in a temporary directory, running llvm-mc to get an object and then objcopy to
 * cut it down to the raw .text bytes.
 */
#include "tests/zovezodid/elf/llvm_mc.h"

#include "tests/comun/proceso.h"

namespace prueba_elf {

std::string ensamblar_llvm_mc(const std::string& texto) {
  using namespace zovezodid::prueba;
  DirectorioTemporal dir;
  // The directive lets callers write registers without a % prefix.
  const std::string fuente = dir.escribir("a.s", ".intel_syntax noprefix\n" + texto);
  const std::string objeto = dir.en("a.o"), crudo = dir.en("a.bin");
  if (ejecutar({"/usr/bin/llvm-mc", "-triple=x86_64", "-filetype=obj", "-o", objeto, fuente}).estado != 0)
    return "";
  if (ejecutar({"/usr/bin/objcopy", "-O", "binary", "-j", ".text", objeto, crudo}).estado != 0) return "";
  return leer_archivo(crudo);
}

}  // namespace prueba_elf
