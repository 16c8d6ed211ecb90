#include "servicios/plataforma.h"

#include <string_view>

namespace servicios {

namespace {

struct Plataforma {
  std::string_view sistema, maquina, nombre;
};

constexpr Plataforma kPlataformas[] = {
    {"Linux", "x86_64", "linux-x86_64"},
    {"Linux", "aarch64", "linux-arm64"},
    {"Windows", "x86_64", "windows-x86_64"},
};

}  // namespace

std::string plataforma_de(ValorTexto sistema, ValorTexto maquina) {
  if (!sistema || !maquina) return "";
  for (const auto& p : kPlataformas)
    if (*sistema == p.sistema && *maquina == p.maquina) return std::string(p.nombre);
  return "";
}

}  // namespace servicios
