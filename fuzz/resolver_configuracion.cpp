// libFuzzer target for the launcher's configuration resolution. Each
// configuration must be refused exactly when one of the refusal causes
// holds, and the paths of an accepted one must be the forms the path rules
// give, with the publication directory of the longest covering prefix,
// whatever the order of the rules.
//
// Input: flags, then texts separated by NUL bytes: the action, the root, the
// current directory, the work base, the source, the output, then the rules
// as pairs of texts (prefix, publication directory; a lone last text has ""
// for its directory). Flag bit 0 selects the Windows rules; bits 1 to 5 make
// the root, the current directory, the work base, the source or the output a
// value that is not a text.

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/comun.h"
#include "fuzz/reglas_rutas.h"
#include "servicios/configuracion.h"

namespace {

using servicios::ReglaPublicacion;
using servicios::Resolucion;
using servicios::ValorTexto;

constexpr size_t kMaxReglas = 32;
constexpr size_t kMaxDirectorioDeReservas = 3700;

struct Configuracion {
  bool windows = false;
  std::string accion;
  ValorTexto raiz, actual, trabajo, fuente, salida;
  std::vector<ReglaPublicacion> reglas;
};

bool publica(std::string_view accion) { return accion == "compilar" || accion == "construir"; }

std::string directorio(ValorTexto v, bool windows) {
  return v ? fuzz::directorio_segun_reglas(*v, windows) : "";
}

// A directory the launcher makes reservations or publications in.
bool directorio_de_reservas(std::string_view d, bool windows) {
  return !d.empty() && d.size() <= kMaxDirectorioDeReservas && !fuzz::es_raiz_segun_reglas(d, windows);
}

// The absolute file form of a source or output argument: an absolute one by
// the rules alone, a relative one (leading "./" pairs dropped) after the
// current directory's form; "" when refused.
std::string resuelta(std::string_view actual, ValorTexto argumento, bool windows) {
  if (actual.empty() || !argumento || argumento->empty() || argumento->size() > 3800) return "";
  std::string a(*argumento);
  if (windows) std::replace(a.begin(), a.end(), '\\', '/');
  const bool con_unidad = windows && a.size() >= 2 && a[1] == ':';
  if (con_unidad || (!windows && a.starts_with('/'))) return fuzz::archivo_segun_reglas(a, windows);
  if (a.starts_with('/')) return "";  // rooted, no drive
  std::string_view relativa = a;
  while (relativa.starts_with("./")) relativa.remove_prefix(2);
  if (relativa.empty() || relativa.starts_with('/')) return "";
  return fuzz::archivo_segun_reglas(std::string(actual) + std::string(relativa), windows);
}

// Every cause for which the configuration is refused with -22.
std::vector<std::string_view> causas_de_rechazo(const Configuracion& c) {
  const bool w = c.windows;
  std::vector<std::string_view> causas;
  const auto si = [&](bool cumple, std::string_view causa) {
    if (cumple) causas.push_back(causa);
  };
  const std::string actual = directorio(c.actual, w), trabajo = directorio(c.trabajo, w);
  si(directorio(c.raiz, w).empty(), "raiz");
  si(actual.empty(), "directorio actual");
  si(!directorio_de_reservas(trabajo, w), "base de trabajo");
  si(c.reglas.size() > kMaxReglas, "demasiadas reglas");
  const std::string fuente = resuelta(actual, c.fuente, w);
  si(fuente.empty(), "fuente");
  si(!publica(c.accion) && c.accion != "verificar" && c.accion != "ejecutar", "accion");
  if (publica(c.accion)) {
    const std::string salida = resuelta(actual, c.salida, w);
    si(salida.empty(), "salida");
    si(fuzz::clave_segun_reglas(salida, w) == fuzz::clave_segun_reglas(fuente, w),
       "salida igual a la fuente");
    si(!trabajo.empty() && fuzz::bajo_segun_reglas(salida, trabajo, w), "salida en la base de trabajo");
  } else {
    si(c.salida != std::string_view(), "salida sin publicar");
  }
  std::vector<std::string> claves;
  for (const ReglaPublicacion& r : c.reglas) {
    const std::string prefijo = directorio(r[0], w);
    si(prefijo.empty(), "prefijo");
    si(!directorio_de_reservas(directorio(r[1], w), w), "directorio de publicacion");
    const std::string clave = fuzz::clave_segun_reglas(prefijo, w);
    si(!prefijo.empty() && std::ranges::find(claves, clave) != claves.end(), "prefijo repetido");
    claves.push_back(clave);
  }
  return causas;
}

// The resolution of a configuration that no cause refuses.
Resolucion esperada(const Configuracion& c) {
  const bool w = c.windows;
  const std::string actual = directorio(c.actual, w);
  const std::string salida = publica(c.accion) ? resuelta(actual, c.salida, w) : "";
  std::string elegido;  // the longest prefix covering the output
  std::string publicacion;
  if (publica(c.accion)) {
    for (const ReglaPublicacion& regla : c.reglas) {
      const std::string prefijo = directorio(regla[0], w);
      if (fuzz::bajo_segun_reglas(salida, prefijo, w) && prefijo.size() > elegido.size()) {
        elegido = prefijo;
        publicacion = directorio(regla[1], w);
      }
    }
    if (elegido.empty()) return {.codigo = -18};
  }
  return {.codigo = 0,
          .base = directorio(c.raiz, w),
          .trabajo = directorio(c.trabajo, w),
          .publicacion = publicacion,
          .fuente = resuelta(actual, c.fuente, w),
          .salida = salida};
}

Resolucion resolver(const Configuracion& c) {
  return servicios::resolver_configuracion(c.raiz, c.actual, c.trabajo, c.reglas, c.accion, c.fuente,
                                           c.salida, c.windows);
}

std::string juntas(const std::vector<std::string_view>& causas) {
  std::string r;
  for (std::string_view c : causas) r += std::string(c) + "; ";
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* datos, size_t largo) {
  const fuzz::Entrada e = fuzz::leer_entrada(datos, largo);
  const auto valor = [&](size_t i) -> ValorTexto {
    if (e.bandera(static_cast<int>(i))) return std::nullopt;
    return i < e.textos.size() ? ValorTexto(e.textos[i]) : ValorTexto("");
  };
  Configuracion c{.windows = e.bandera(0),
                  .accion = e.texto(0),
                  .raiz = valor(1),
                  .actual = valor(2),
                  .trabajo = valor(3),
                  .fuente = valor(4),
                  .salida = valor(5),
                  .reglas = {}};
  for (size_t i = 6; i < e.textos.size(); i += 2) c.reglas.push_back({e.texto(i), e.texto(i + 1)});

  const Resolucion r = resolver(c);
  const std::vector<std::string_view> causas = causas_de_rechazo(c);
  if (!causas.empty()) {
    fuzz::exigir(r == Resolucion{.codigo = -22}, "no rechazada", juntas(causas));
  } else {
    const Resolucion x = esperada(c);
    fuzz::exigir(r.codigo == x.codigo, "codigo", std::to_string(r.codigo));
    fuzz::exigir(r.base == x.base, "base", r.base);
    fuzz::exigir(r.trabajo == x.trabajo, "trabajo", r.trabajo);
    fuzz::exigir(r.publicacion == x.publicacion, "publicacion", r.publicacion);
    fuzz::exigir(r.fuente == x.fuente, "fuente", r.fuente);
    fuzz::exigir(r.salida == x.salida, "salida", r.salida);
  }
  // The choice of a rule does not depend on the order of the rules.
  std::ranges::reverse(c.reglas);
  fuzz::exigir(resolver(c) == r, "otro resultado con las reglas al reves");
  return 0;
}
