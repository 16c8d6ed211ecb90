/*
 * Turns a path into one canonical text and answers questions about such texts. The directory form
 * does the main work: it finds the absolute start, splits the rest at "/" and tests each piece.
 * The file form is built on it, so both refuse the same components. Comparisons go through the
 * key, and the device test uses that same upper-casing. No state is kept between calls.
 */
#include "fuzz/reglas_rutas.h"

#include <algorithm>
#include <vector>

namespace fuzz {

namespace {

// In bytes of the path as given; the appended "/" is not counted, so a form can reach 3801.
constexpr size_t kMaxRuta = 3800;

bool letra(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The pieces between the separators after the start, the final one included
// (empty when the text ends with "/").
std::vector<std::string_view> piezas(std::string_view resto) {
  // The pieces are views into the caller's text, which must outlive them unchanged. "a//b/" gives
  // "a", "", "b", "".
  std::vector<std::string_view> r;
  for (size_t barra; (barra = resto.find('/')) != std::string_view::npos;) {
    r.push_back(resto.substr(0, barra));
    resto.remove_prefix(barra + 1);
  }
  r.push_back(resto);
  return r;
}

// The length of the start of a path that has "/" for its separators: 1 for
// "/" (Linux), 3 for a drive (Windows); 0 for a path that is not absolute.
size_t largo_del_inicio(std::string_view copia, bool windows) {
  if (!windows) return copia.starts_with('/') ? 1 : 0;
  return copia.size() >= 3 && letra(copia[0]) && copia[1] == ':' && copia[2] == '/' ? 3 : 0;
}

bool es_dispositivo(std::string_view componente) {
  // The name is judged without extension or the spaces before it: "nul .txt" becomes "NUL".
  std::string tallo(componente.substr(0, componente.find('.')));
  while (tallo.ends_with(' ')) tallo.pop_back();
  tallo = clave_segun_reglas(tallo, true);
  for (const char* d : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
    if (tallo == d) return true;
  if (!tallo.starts_with("COM") && !tallo.starts_with("LPT")) return false;
  const std::string numero = tallo.substr(3);
  if (numero.size() == 1) return numero[0] >= '1' && numero[0] <= '9';
  // Superscript one, two and three in UTF-8, two bytes each. "COM" alone and "COM10" are no
  // devices.
  return numero == "\xC2\xB9" || numero == "\xC2\xB2" || numero == "\xC2\xB3";
}

bool componente_admitido(std::string_view c, bool windows) {
  if (c == "." || c == "..") return false;
  if (!windows) return true;
  if (c.ends_with('.') || c.ends_with(' ')) return false;
  // Without the unsigned cast, UTF-8 bytes would be negative where char is signed, and be refused
  // as control characters.
  for (const char b : c)
    if (static_cast<unsigned char>(b) < 0x20 || std::string_view(":<>\"|?*").find(b) != std::string_view::npos)
      return false;
  return !es_dispositivo(c);
}

}  // namespace

std::string directorio_segun_reglas(std::string_view ruta, bool windows) {
  if (ruta.empty() || ruta.size() > kMaxRuta || ruta.find('\0') != std::string_view::npos)
    return "";
  std::string copia(ruta);
  if (windows)
    for (char& c : copia)
      if (c == '\\') c = '/';
  const size_t inicio = largo_del_inicio(copia, windows);
  if (inicio == 0) return "";
  const std::vector<std::string_view> p = piezas(std::string_view(copia).substr(inicio));
  for (size_t i = 0; i < p.size(); ++i) {
    const bool final = i + 1 == p.size();
    // Only the last piece may be empty, so "/" and "/a/" pass but "/a//b" does not.
    if (p[i].empty() ? !final : !componente_admitido(p[i], windows)) return "";
  }
  if (!copia.ends_with('/')) copia += '/';
  return copia;
}

std::string archivo_segun_reglas(std::string_view ruta, bool windows) {
  if (ruta.empty() || ruta.ends_with('/') || (windows && ruta.ends_with('\\'))) return "";
  std::string d = directorio_segun_reglas(ruta, windows);
  if (d.empty() || es_raiz_segun_reglas(d, windows)) return "";
  d.pop_back();
  return d;
}

bool es_raiz_segun_reglas(std::string_view directorio, bool windows) {
  // "/" counts as a root under the Windows rules too.
  return directorio == "/" ||
         (windows && directorio.size() == 3 && largo_del_inicio(directorio, true) == 3);
}

std::string clave_segun_reglas(std::string_view ruta, bool windows) {
  std::string clave(ruta);
  if (windows)
    for (char& c : clave)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return clave;
}

bool bajo_segun_reglas(std::string_view ruta, std::string_view prefijo, bool windows) {
  // A byte comparison: without its final "/", the prefix "/a" would also cover "/ab/".
  return clave_segun_reglas(ruta, windows).starts_with(clave_segun_reglas(prefijo, windows));
}

bool arboles_solapados(std::string_view a, std::string_view b, bool windows) {
  const std::string ka = clave_segun_reglas(a, windows), kb = clave_segun_reglas(b, windows);
  // Both end with "/": the last piece is empty and is no component.
  std::vector<std::string_view> ca = piezas(ka), cb = piezas(kb);
  ca.pop_back();
  cb.pop_back();
  // "/a/" and "/a/b/" share two pieces, "" and "a", and overlap; "/a/b/" and "/a/bc/" differ at
  // the third.
  const size_t comunes = std::min(ca.size(), cb.size());
  for (size_t i = 0; i < comunes; ++i)
    if (ca[i] != cb[i]) return false;
  return true;
}

}  // namespace fuzz
