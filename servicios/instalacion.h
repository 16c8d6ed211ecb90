#pragma once

// Checks that an installation root holds the running platform's catalogued
// tools and its publisher with their expected digests, and the installation
// of a publisher into an existing root.

#include <cstdint>
#include <string>
#include <string_view>

#include "servicios/valor_texto.h"

namespace servicios {

// Under the root: the publishers' directory, one sub-directory per platform.
inline constexpr std::string_view kDirectorioPublicadores = "bin/publicadores-n3/";

struct ResultadoInstalacion {
  bool ok = false;    // codigo is 0
  std::string etapa;  // "plataforma", "entrada", "servicios", "publicador",
                      // "permisos", "completo" or "instalar"
  int64_t codigo = 0;
  std::string archivo;  // the file concerned, else ""
  int64_t limpieza = 0;
};

ResultadoInstalacion resultado_instalacion(std::string etapa, int64_t codigo, std::string archivo);

struct InstalacionPublicador {
  bool ok = false;
  int64_t codigo = -22;
  int64_t limpieza = 0;
  std::string directorio;  // on success the new publisher directory, with "/"
};

// Every catalogued tool of the running platform under the root matches its
// digest: ("servicios", 0, "") on success.
ResultadoInstalacion verificar_servicios(ValorTexto raiz);

// verificar_servicios, then the publisher: a regular file of 1 to 32 MiB
// with the expected digest and, on Linux, mode 0500: ("completo", 0, "").
ResultadoInstalacion verificar_instalacion(ValorTexto raiz);

// Stages the origin's publisher (origen + platform + "/" + file name) into
// raiz + "bin/publicadores-n3/" + platform, which must not exist yet.
InstalacionPublicador instalar_publicador(ValorTexto raiz, ValorTexto origen);

// verificar_servicios, instalar_publicador, then verificar_instalacion.
ResultadoInstalacion instalar_y_verificar(ValorTexto raiz, ValorTexto origen);

}  // namespace servicios
