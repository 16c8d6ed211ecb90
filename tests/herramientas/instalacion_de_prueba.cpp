/*
 * Builds an installation tree from the test catalogue, asking the services library itself where
 * the tools go, so that the layout matches what that library later looks up. Directories come
 * first, then the tools, then the publisher; the first failure stops the work and leaves what was
 * already made.
 */
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "servicios/catalogo.h"
#include "servicios/instalacion.h"
#include "tests/herramientas/herramientas_de_prueba.h"

std::string_view ruta_de_prueba(std::string_view plataforma, std::string_view archivo) {
  for (const auto& h : herramientas_de_prueba())
    if (h.plataforma == plataforma && h.archivo == archivo) return h.ruta;
  return "";
}

SistemaDePlataforma sistema_de(std::string_view plataforma) {
  if (plataforma == "linux-arm64") return {"Linux", "aarch64"};
  if (plataforma == "windows-x86_64") return {"Windows", "x86_64"};
  // Any other platform name, even an unknown one, counts as Linux on x86_64.
  return {"Linux", "x86_64"};
}

namespace {

// Creates each directory of `relativo` (ending with "/") below the root
// that is missing, and gives each 0700.
bool crear_directorios(const std::string& raiz, std::string_view relativo) {
  std::string ruta = raiz;
  // For "bin/x/" the passes make "bin/" and then "bin/x/"; text after the last "/" would be
  // ignored.
  for (size_t i = 0, fin; (fin = relativo.find('/', i)) != std::string_view::npos; i = fin + 1) {
    ruta += relativo.substr(i, fin + 1 - i);
    if (::mkdir(ruta.c_str(), 0700) != 0 && errno != EEXIST) return false;
    // mkdir is subject to the umask and an existing directory keeps its old mode, so the mode is
    // set explicitly.
    if (::chmod(ruta.c_str(), 0700) != 0) return false;
  }
  return true;
}

bool copiar(std::string_view origen, const std::string& destino) {
  std::error_code e;
  // An empty origin means the catalogue has no such file. An existing destination also fails,
  // since copy_file does not overwrite by default.
  if (origen.empty() || !std::filesystem::copy_file(origen, destino, e) || e) return false;
  return ::chmod(destino.c_str(), 0500) == 0;
}

}  // namespace

bool montar_instalacion(const std::string& raiz, std::string_view plataforma) {
  SistemaDePlataforma s = sistema_de(plataforma);
  servicios::Herramientas h = servicios::resolver_herramientas(raiz, s.sistema, s.maquina);
  // The substr relies on the tool directory beginning with the root; only the part below it is
  // created.
  if (!h.error.empty() ||
      !crear_directorios(h.raiz, std::string_view(h.directorio).substr(h.raiz.size())))
    return false;
  for (const auto& entrada : h.archivos)
    if (!copiar(ruta_de_prueba(plataforma, entrada.nombre), h.directorio + entrada.nombre))
      return false;
  std::string relativo =
      std::string(servicios::kDirectorioPublicadores) + std::string(plataforma) + "/";
  std::string publicadores = h.raiz + relativo;
  std::string publicador = servicios::nombre_publicador(plataforma);
  return crear_directorios(h.raiz, relativo) &&
         copiar(ruta_de_prueba(plataforma, publicador), publicadores + publicador);
}
