#pragma once

// What an installation creates under its root, per platform: the directory
// list and the copy list, in the order they are created and checked.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "servicios/catalogo.h"

namespace instalador {

// Linux modes of the installed files: the programs, and the REPL script.
inline constexpr int64_t kModoPrograma = 0500;
inline constexpr int64_t kModoScript = 0400;

inline constexpr std::string_view kScriptRepl = "herramientas/repl.quir";

// One file to install: its path relative to the root (the same under ORIGEN
// and DESTINO), its expected digest, and its final mode (Linux only).
struct EntradaCopia {
  std::string ruta;
  std::string huella;
  int64_t modo = kModoPrograma;

  bool operator==(const EntradaCopia&) const = default;
};

// The directories to create under the root, relative, without a leading or
// trailing "/": "bin", the tool directory and its parent, the publishers'
// directory and the platform's one below it, "herramientas", "reservas",
// "publicacion". `herramientas` is the tool directory relative to the root,
// ending with "/", as the tool resolution names it.
std::vector<std::string> lista_directorios(std::string_view herramientas,
                                           std::string_view plataforma);

// The files to install: every catalogue entry in the tool directory, the
// publisher, the launcher under "bin/" with huella_lanzador, and the REPL
// script with huella_repl, last.
std::vector<EntradaCopia> lista_copias(std::string_view herramientas, std::string_view plataforma,
                                       const std::vector<servicios::EntradaCatalogo>& catalogo,
                                       std::string_view huella_lanzador,
                                       std::string_view huella_repl);

}  // namespace instalador
