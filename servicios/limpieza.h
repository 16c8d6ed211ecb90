#pragma once

// Clean-up of a pipeline's work directory: only the five files the pipeline
// writes, and nothing at all when anything else is there.

#include <cstdint>
#include <string>
#include <string_view>

#include "servicios/tuberia.h"
#include "servicios/valor_texto.h"

namespace servicios {

struct ResultadoLimpieza {
  int64_t codigo = 0;      // 0 when the directory is gone afterwards
  std::string archivo;     // the entry a failure concerns, else ""
  int64_t eliminados = 0;  // files deleted by this call
};

ResultadoLimpieza resultado_limpieza(int64_t codigo, std::string archivo, int64_t eliminados);

// True for "programa.zpc", "programa" + extension, "compilar.log",
// "verificar.log" and "zovezodid.log", compared byte for byte; false for a
// value that is not a text.
bool archivo_de_trabajo(ValorTexto nombre, std::string_view extension);

// Removes the work directory of a stage result (its `directorio`, "" when
// none was made) and the files in it; nothing is removed while its `proceso`
// is in "esperar" (-16). One listing serves a check pass, which removes
// nothing when an entry is not one of the five names or not a regular file
// (-22 with its name), and the removal pass.
ResultadoLimpieza limpiar_trabajo(const ResultadoEtapa& etapa, std::string_view extension);

}  // namespace servicios
