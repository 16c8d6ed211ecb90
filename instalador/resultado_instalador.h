#pragma once

#include <cstdint>
#include <string>

namespace instalador {

// The outcome of one installation, fields in this order: the step in which
// the run ended ("plataforma", "rutas", "solapamiento", "huellas", "padre",
// "origen", "integridad", "crear", "copiar", "verificar", or "completo"), 0
// or the negative code of the failure, and 0 or the code of the first
// removal of the roll-back that failed.
struct ResultadoInstalador {
  std::string etapa;
  int64_t codigo = 0;
  int64_t limpieza = 0;

  bool operator==(const ResultadoInstalador&) const = default;
};

// The only constructor.
ResultadoInstalador resultado_instalador(std::string etapa, int64_t codigo, int64_t limpieza);

}  // namespace instalador
