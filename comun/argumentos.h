#pragma once

#include <string>
#include <vector>

#include "comun/utf8.h"

namespace comun {

// The most arguments a program takes, its name not counted.
inline constexpr int kMaxArgumentos = 32767;

// The command-line arguments without the program name, into `args`. False
// (args unspecified) for more than kMaxArgumentos or one that is not valid
// UTF-8: the caller ends the process its own way.
inline bool leer_argumentos(int argc, const char* const* argv, std::vector<std::string>& args) {
  args.clear();
  if (argc - 1 > kMaxArgumentos) return false;
  for (int i = 1; i < argc; ++i) {
    if (!utf8_valido(argv[i])) return false;
    args.emplace_back(argv[i]);
  }
  return true;
}

}  // namespace comun
