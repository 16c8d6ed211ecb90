/*
 * Checks path texts by their bytes alone, without asking the file system, and gives back one form
 * with "/" separators, or "" for a refused path. normalizar_directorio walks the components;
 * normalizar_archivo and validar_ruta build on it. A directory form ends with "/", and es_raiz
 * relies on that.
 */
#include "servicios/rutas.h"

#include <algorithm>

namespace servicios {

namespace {

bool letra_unidad(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Windows only: bytes that no component may hold besides those below 0x20.
bool caracter_prohibido_windows(unsigned char b) {
  // The colon can be refused here because the drive prefix lies outside the components; "\" is not
  // listed because it has already become "/".
  return b < 0x20 || std::string_view(":<>\"|?*").find(static_cast<char>(b)) != std::string_view::npos;
}

bool componente_valido(std::string_view c, bool final, bool windows) {
  // An empty component is allowed only at the end: "/a/" passes and "/a//b" does not.
  if (c.empty()) return final;
  if (c == "." || c == "..") return false;
  if (!windows) return true;
  // Windows drops trailing dots and blanks, so "a." would name the same file as "a".
  if (c.back() == '.' || c.back() == ' ') return false;
  return std::none_of(c.begin(), c.end(),
                      [](char b) { return caracter_prohibido_windows(static_cast<unsigned char>(b)); });
}

// Where the components begin: after the drive prefix under the Windows rules,
// after the leading "/" under the Linux rules; 0 when the start is wrong.
size_t inicio_componentes(std::string_view copia, bool windows) {
  if (windows) {
    if (copia.size() < 3 || !letra_unidad(copia[0]) || copia[1] != ':' || copia[2] != '/') return 0;
    return 3;
  }
  // Reading the first byte needs a non-empty text, which the caller has checked.
  return copia[0] == '/' ? 1 : 0;
}

constexpr std::string_view kDispositivos[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
constexpr std::string_view kDispositivosNumerados[] = {"COM", "LPT"};
constexpr std::string_view kSuperindices[] = {"\xC2\xB9", "\xC2\xB2", "\xC2\xB3"};

}  // namespace

std::string normalizar_directorio(ValorTexto ruta, bool windows) {
  if (!ruta || ruta->empty() || ruta->size() > kMaxRutaServicios) return "";
  std::string copia(*ruta);
  if (copia.find('\0') != std::string::npos) return "";
  if (windows) std::replace(copia.begin(), copia.end(), '\\', '/');

  size_t inicio = inicio_componentes(copia, windows);
  if (inicio == 0) return "";
  // For "/usr/lib", `inicio` goes from 1 to 5, and "lib" is the final component.
  while (true) {
    size_t fin = copia.find('/', inicio);
    bool final = fin == std::string::npos;
    std::string_view c(copia.data() + inicio, (final ? copia.size() : fin) - inicio);
    if (!componente_valido(c, final, windows)) return "";
    if (final) break;
    inicio = fin + 1;
  }
  // The length limit was tested on the input, so the result can be one byte longer.
  if (copia.back() != '/') copia += '/';
  return copia;
}

std::string normalizar_archivo(ValorTexto ruta, bool windows) {
  if (!ruta || ruta->empty()) return "";
  // Looked for in the raw text, since the directory form ends with "/" in any case.
  if (ruta->back() == '/' || (windows && ruta->back() == '\\')) return "";
  std::string d = normalizar_directorio(ruta, windows);
  if (d.empty() || es_raiz(d, windows)) return "";
  d.pop_back();
  return d;
}

std::string validar_ruta(ValorTexto ruta, bool windows, bool archivo) {
  std::string d = normalizar_directorio(ruta, windows);
  if (d.empty()) return "";
  if (archivo && normalizar_archivo(ruta, windows).empty()) return "";
  if (windows) {
    // Starts after "C:/"; the closing "/" ends the last component too, so none is missed.
    for (size_t inicio = 3, fin; (fin = d.find('/', inicio)) != std::string::npos; inicio = fin + 1)
      if (nombre_reservado_windows(std::string_view(d).substr(inicio, fin - inicio))) return "";
  }
  if (archivo) d.pop_back();
  return d;
}

bool es_raiz(std::string_view directorio, bool windows) {
  return directorio == "/" || (windows && directorio.size() == 3);
}

std::string_view sin_barra_final(std::string_view directorio) {
  if (!directorio.empty() && directorio.back() == '/') directorio.remove_suffix(1);
  return directorio;
}

bool nombre_reservado_windows(std::string_view componente) {
  // Only the part before the first dot counts: "nul .txt" is cut to "nul " and then to "nul", a
  // device.
  std::string_view raiz = componente.substr(0, componente.find('.'));
  while (!raiz.empty() && raiz.back() == ' ') raiz.remove_suffix(1);
  std::string m = mayusculas_ascii(raiz);
  std::string_view s = m;

  for (auto d : kDispositivos)
    if (s == d) return true;
  if (s.size() < 4) return false;
  for (auto prefijo : kDispositivosNumerados) {
    if (s.substr(0, 3) != prefijo) continue;
    std::string_view resto = s.substr(3);
    // "com1.log" is reserved; "COM0" and "COM10" are not.
    if (resto.size() == 1 && resto[0] >= '1' && resto[0] <= '9') return true;
    for (auto sup : kSuperindices)
      if (resto == sup) return true;
  }
  return false;
}

std::string mayusculas_ascii(std::string_view texto) {
  std::string s(texto);
  // Bytes outside a to z stay unchanged, so UTF-8 sequences survive for the comparison with
  // kSuperindices.
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
  return s;
}

}  // namespace servicios
