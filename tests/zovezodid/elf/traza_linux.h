#pragma once

// A Linux program run under ptrace: chosen system calls interrupted, and the
// runtime context words read when the process exits.

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "tests/comun/proceso.h"

namespace prueba_elf {

struct ResultadoTrazado {
  int estado = -1;  // 128 + signal when killed by one
  std::string salida, error;
  std::map<long, int> interrumpidas;  // by call number
  // The words from r14-0x38 to r14-0x08 and r14 itself, as the process ends.
  uint64_t contexto[7] = {};
  uint64_t r14 = 0;
};

// Runs the program in dir. Of the calls numbered in `interrumpir`, the first,
// third, fifth... of each number do not run and return -EINTR.
ResultadoTrazado ejecutar_trazado(const zovezodid::prueba::DirectorioTemporal& dir, const std::string& programa,
                                  const std::set<long>& interrumpir = {});

}  // namespace prueba_elf
