#pragma once

// Handing a finished artefact to the publisher program: a private copy of
// the publisher and of the artefact in a reservation of the publication
// directory, the publisher run on them, and the removal of what was staged.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "servicios/procesos.h"
#include "servicios/valor_texto.h"

namespace servicios {

struct Reserva;

struct ResultadoPublicacion {
  // "plataforma", "entrada", "origen", "publicador", "reserva", "copia",
  // "publicar" or "completo".
  std::string etapa;
  int64_t codigo = 0;       // 0, a negative code, or the publisher's exit status
  bool publicado = false;   // the publisher ended with 0
  int64_t limpieza = 0;     // 0, -16 (refused), or the first removal failure
  std::string directorio;   // the reservation while it still exists
  std::optional<ResultadoProceso> proceso;  // the publisher's run, once started

  bool operator==(const ResultadoPublicacion&) const = default;
};

ResultadoPublicacion resultado_publicacion(std::string_view etapa, int64_t codigo);

// Removes the staged names of the reservation, last first, and releases it
// when every removal succeeded; nothing while the publisher's wait failed.
// Completes `resultado` in place and returns it.
ResultadoPublicacion& cerrar_publicacion(ResultadoPublicacion& resultado, Reserva& reserva,
                                         std::string_view extension,
                                         const std::vector<std::string>& nombres);

// Publishes the artefact at the destination through the publisher of this
// platform under the publisher root; tipo is "zpc" or "nativo".
ResultadoPublicacion publicar_artefacto(ValorTexto raiz_publicadores, ValorTexto publicacion,
                                        ValorTexto artefacto, ValorTexto destino,
                                        ValorTexto tipo);

}  // namespace servicios
