/*
 * Compares paths through a key and turns arguments into absolute paths. Comparison folds case only
 * under the Windows rules, while the paths returned keep their spelling. resolver_ruta leaves the
 * final verdict to validar_ruta, and directorio_absoluto_valido makes its own single pass without
 * building a string.
 */
#include "servicios/claves_ruta.h"

#include <algorithm>

#include "servicios/rutas.h"

namespace servicios {

std::string clave_ruta(std::string_view ruta, bool windows) {
  return windows ? mayusculas_ascii(ruta) : std::string(ruta);
}

bool ruta_bajo(std::string_view ruta, std::string_view prefijo, bool windows) {
  std::string clave = clave_ruta(ruta, windows), clave_prefijo = clave_ruta(prefijo, windows);
  // The match is by bytes, not components: "/a/b" covers "/a/bc" but "/a/b/" does not, so a
  // directory prefix needs its final "/".
  return clave.size() >= clave_prefijo.size() &&
         clave.compare(0, clave_prefijo.size(), clave_prefijo) == 0;
}

std::string resolver_ruta(ValorTexto base, ValorTexto argumento, bool windows) {
  if (!argumento || argumento->empty() || argumento->size() > kMaxRutaServicios) return "";
  std::string b = validar_ruta(base, windows, false);
  if (b.empty()) return "";
  std::string copia(*argumento);
  if (windows) std::replace(copia.begin(), copia.end(), '\\', '/');

  if (windows) {
    // A drive prefix marks the argument as absolute, so the base is not joined. A leading "/"
    // without a drive is refused under these rules.
    if (copia.size() >= 2 && copia[1] == ':') return validar_ruta(copia, windows, true);
    if (copia[0] == '/') return "";
  } else if (copia[0] == '/') {
    return validar_ruta(copia, windows, true);
  }
  // "././a" drops four bytes and leaves "a". "./" leaves nothing and ".//a" leaves "/a"; both are
  // refused below.
  size_t quitar = 0;
  while (copia.size() - quitar >= 2 && copia.compare(quitar, 2, "./") == 0) quitar += 2;
  copia.erase(0, quitar);
  if (copia.empty() || copia[0] == '/') return "";
  // The joined path is validated as a whole, because the size test above saw only the argument.
  return validar_ruta(b + copia, windows, true);
}

bool directorio_absoluto_valido(ValorTexto directorio, std::string_view extension) {
  if (!directorio) return false;
  std::string_view d = *directorio;
  const size_t n = d.size();
  if (n < 2 || n > kMaxDirectorioServicios || d.back() != '/') return false;

  bool windows;
  size_t separador;  // the separator before the first component
  if (extension == ".exe") {
    if (n < 4) return false;
    bool letra = (d[0] >= 'A' && d[0] <= 'Z') || (d[0] >= 'a' && d[0] <= 'z');
    if (!letra || d[1] != ':' || d[2] != '/') return false;
    windows = true;
    separador = 2;
  } else if (extension == ".elf") {
    if (d[0] != '/') return false;
    windows = false;
    separador = 0;
  } else {
    return false;
  }

  // Each "/" closes the component after the previous one. In "/a/b/" the slash at 2 closes "a" and
  // the one at 4 closes "b"; the required final "/" ensures the last component is tested too.
  for (size_t i = separador + 1; i < n; ++i) {
    char c = d[i];
    if (c == '\0' || (windows && c == '\\')) return false;
    if (c != '/') continue;
    std::string_view componente = d.substr(separador + 1, i - separador - 1);
    if (componente.empty() || componente == "." || componente == "..") return false;
    separador = i;
  }
  return true;
}

}  // namespace servicios
