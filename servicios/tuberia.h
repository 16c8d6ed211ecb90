#pragma once

// The build pipeline: compile, verify, nativize and run one source file in a
// new work directory, each tool from its staged copy with its standard
// output in a stage log.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "servicios/procesos.h"
#include "servicios/sistema_operativo.h"
#include "servicios/valor_texto.h"

namespace servicios {

struct Herramientas;
struct CopiaHerramientas;

// Linux: the mode of a built program.
inline constexpr int64_t kModoPrograma = 0700;

// The outcome of the pipeline or of one of its stages.
struct ResultadoEtapa {
  // "entrada", "directorio", "compilar", "verificar", "zovezodid", "permisos",
  // "completo" or "ejecutar".
  std::string etapa;
  int64_t codigo = 0;       // 0, a negative code, or the stage child's exit status
  std::string artefacto;    // the module or the executable a finished compilar or construir made
  std::string directorio;   // the work directory, ending with "/", once it was created
  std::optional<ResultadoProceso> proceso;  // the child run that decided the result

  bool operator==(const ResultadoEtapa&) const = default;
};

ResultadoEtapa resultado_etapa(std::string_view etapa, int64_t codigo, std::string_view artefacto,
                               std::string_view directorio,
                               const std::optional<ResultadoProceso>& proceso);
// A result with no artefact and no child.
ResultadoEtapa fallo_etapa(std::string_view etapa, int64_t codigo, std::string_view directorio);

// True when the verifier's log holds exactly "p-code valido" and a line end
// ("\n" or "\r\n").
bool log_pcode_valido(std::string_view ruta);

// True for a regular file of at least one byte.
bool archivo_no_vacio(std::string_view ruta);

// Runs one tool stage ("compilar", "verificar" or "zovezodid") with its
// standard output in the new log W + etapa + ".log", closed whatever
// happened.
ResultadoEtapa ejecutar_etapa(std::string_view etapa, std::string_view programa,
                              const std::vector<std::string>& argumentos,
                              std::string_view directorio);

// Runs the pipeline for the action ("compilar", "verificar", "construir" or
// "ejecutar") on the source, in the new work directory; the built program of
// "ejecutar" gets the arguments and the handles, and runs in the foreground
// (ProgramaEnPrimerPlano). Deletes nothing.
ResultadoEtapa ejecutar_tuberia(const Herramientas& herramientas, const CopiaHerramientas& copia,
                                std::string_view accion, ValorTexto fuente,
                                const std::vector<std::string>& argumentos,
                                ValorTexto directorio, const Descriptores& descriptores);

}  // namespace servicios
