#pragma once

#include <cstdint>
#include <string_view>

namespace lanzador {

// The whole launcher over argv[1..]: platform, command line, help and
// version, the four configuration variables, then one run. Returns only after
// printing the help or the version text or after a run whose final code is
// 0; every other way out is fallar_cli.
void principal_lanzador(int argc, const char* const* argv);

// Writes the failure line "Quivrena: error de ejecucion: CLI nativo
// candidato: " etapa " codigo=" codigo " " mensaje to standard error and ends
// the process with status 1.
[[noreturn]] void fallar_cli(std::string_view etapa, int64_t codigo, std::string_view mensaje);

}  // namespace lanzador
