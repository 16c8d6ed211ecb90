/*
 * Maps the system and machine names that the active layer reports to one platform name through a
 * fixed table, and derives the Windows test and the program extension from that name. An unlisted
 * pair gives "", for which extension_de still answers ".elf", so support has to be tested
 * separately.
 */
#include "servicios/plataforma.h"

#include "servicios/sistema_operativo.h"

namespace servicios {

namespace {

struct Plataforma {
  std::string_view sistema, maquina, nombre;
};

constexpr Plataforma kPlataformas[] = {
    {"Linux", "x86_64", "linux-x86_64"},
    {"Linux", "aarch64", "linux-arm64"},
    {"Windows", "x86_64", kPlataformaWindows},
};

}  // namespace

std::string plataforma_de(ValorTexto sistema, ValorTexto maquina) {
  if (!sistema || !maquina) return "";
  // Both names must match byte for byte: "Linux" with "arm64" finds no row.
  for (const auto& p : kPlataformas)
    if (*sistema == p.sistema && *maquina == p.maquina) return std::string(p.nombre);
  return "";
}

HechosSistema hechos_sistema() {
  SistemaOperativo& so = sistema_activo();
  HechosSistema h;
  h.sistema = so.w16d_sistema(0);
  h.maquina = so.w16d_sistema(4);
  return h;
}

std::string plataforma_actual() {
  HechosSistema h = hechos_sistema();
  return plataforma_de(texto_de(h.sistema), texto_de(h.maquina));
}

bool es_windows(std::string_view plataforma) { return plataforma == kPlataformaWindows; }

std::string_view extension_de(std::string_view plataforma) {
  return es_windows(plataforma) ? ".exe" : ".elf";
}

}  // namespace servicios
