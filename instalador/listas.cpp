/*
 * Derives the relative names of everything to create and copy from the tool directory, the
 * platform and the catalogue. Both lists build the publisher's directory with the same helper, so
 * the copy lands in a directory that was created. The creation step walks them in order.
 */
#include "instalador/listas.h"

#include "servicios/instalacion.h"
#include "servicios/plataforma.h"
#include "servicios/rutas.h"

namespace instalador {

namespace {

constexpr std::string_view kDirectorioBin = "bin";
constexpr std::string_view kLanzador = "bin/quivrena-candidato";
constexpr std::string_view kDirectoriosVacios[] = {"reservas", "publicacion"};

// "herramientas/repl.quir" gives "herramientas"; a path without a slash comes back whole.
std::string directorio_de(std::string_view ruta) {
  return std::string(ruta.substr(0, ruta.rfind('/')));
}

std::string publicadores_de(std::string_view plataforma) {
  return std::string(servicios::kDirectorioPublicadores) + std::string(plataforma);
}

}  // namespace

std::vector<std::string> lista_directorios(std::string_view herramientas,
                                           std::string_view plataforma) {
  std::string directorio(servicios::sin_barra_final(herramientas));
  // A parent has to stand before its child here. Just one parent of the tool directory is listed,
  // so a tool path deeper than two levels would need more entries. Repeated names are not filtered
  // out.
  std::vector<std::string> lista = {
      std::string(kDirectorioBin),
      directorio_de(directorio),
      directorio,
      std::string(servicios::sin_barra_final(servicios::kDirectorioPublicadores)),
      publicadores_de(plataforma),
      directorio_de(kScriptRepl),
  };
  for (std::string_view d : kDirectoriosVacios) lista.emplace_back(d);
  return lista;
}

std::vector<EntradaCopia> lista_copias(std::string_view herramientas, std::string_view plataforma,
                                       const std::vector<servicios::EntradaCatalogo>& catalogo,
                                       std::string_view huella_lanzador,
                                       std::string_view huella_repl) {
  std::vector<EntradaCopia> lista;
  for (const servicios::EntradaCatalogo& e : catalogo)
    lista.push_back({std::string(herramientas) + e.nombre, e.digesto, kModoPrograma});
  lista.push_back({publicadores_de(plataforma) + "/" + servicios::nombre_publicador(plataforma),
                   servicios::huella_publicador(plataforma), kModoPrograma});
  // With the extension ".exe" the path becomes bin/quivrena-candidato.exe.
  lista.push_back({std::string(kLanzador) + std::string(servicios::extension_de(plataforma)),
                   std::string(huella_lanzador), kModoPrograma});
  lista.push_back({std::string(kScriptRepl), std::string(huella_repl), kModoScript});
  return lista;
}

}  // namespace instalador
