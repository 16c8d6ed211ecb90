#pragma once

#include <string>
#include <string_view>

#include "instalador/resultado_instalador.h"

namespace instalador {

inline constexpr std::string_view kUsoInstalador =
    "Uso: veltrano ORIGEN DESTINO SHA256_LANZADOR SHA256_REPL";
inline constexpr std::string_view kLineaExito = "INSTALACION CANDIDATA OK";

// "Instalacion candidata: " + etapa + " codigo=" + codigo + " limpieza=" +
// limpieza, the numbers in decimal.
std::string mensaje_de_fallo(const ResultadoInstalador& r);

// The program: exactly four arguments (ORIGEN DESTINO SHA256_LANZADOR
// SHA256_REPL) or the usage line; one installation; the failure line on
// standard error with status 1, or the success line on standard output. It
// returns only after the success line was written.
void principal_instalador(int argc, const char* const* argv);

}  // namespace instalador
