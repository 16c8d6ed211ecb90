#include "servicios/argumentos.h"

#include "servicios/fatal.h"
#include "servicios/utf8.h"

namespace servicios {

std::vector<std::string> wsys_args(int argc, const char* const* argv) {
  if (argc - 1 > kMaxArgumentos) fatal();
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    std::string a(argv[i]);
    if (!utf8_valido(a)) fatal();
    args.push_back(std::move(a));
  }
  return args;
}

}  // namespace servicios
