/*
 * Decides whether a run's paths and publication rules are acceptable, and starts the flow only
 * when they are. resolver_configuracion works on the values it is given and returns either a
 * refusal or a complete set of absolute paths. ejecutar_configurado supplies the platform and
 * current directory, has the chosen directories checked for privacy, and passes the resolved paths
 * on, not the caller's originals. The order matters: the privacy checks need the validated work
 * directory and the publication directory picked by the rules.
 */
#include "servicios/configuracion.h"

#include "servicios/claves_ruta.h"
#include "servicios/codigos.h"
#include "servicios/plataforma.h"
#include "servicios/reservas.h"
#include "servicios/rutas.h"

namespace servicios {

namespace {

bool publica(std::string_view accion) { return accion == "compilar" || accion == "construir"; }

bool accion_conocida(std::string_view accion) {
  return publica(accion) || accion == "verificar" || accion == "ejecutar";
}

// A directory the run creates reservations in: not a root, not too long.
bool directorio_de_reservas(std::string_view d, bool windows) {
  return !d.empty() && d.size() <= kMaxDirectorioConfigurado && !es_raiz(d, windows);
}

}  // namespace

Resolucion resolucion_vacia() { return {}; }

Resolucion resolver_configuracion(ValorTexto raiz, ValorTexto directorio_actual,
                                  ValorTexto trabajo, const std::vector<ReglaPublicacion>& reglas,
                                  std::string_view accion, ValorTexto fuente, ValorTexto salida,
                                  bool windows) {
  const Resolucion rechazo = resolucion_vacia();
  std::string base = validar_ruta(raiz, windows, false);
  std::string actual = validar_ruta(directorio_actual, windows, false);
  std::string obra = validar_ruta(trabajo, windows, false);
  if (base.empty() || actual.empty() || !directorio_de_reservas(obra, windows)) return rechazo;
  if (reglas.size() > kMaxReglasPublicacion) return rechazo;

  std::string origen = resolver_ruta(actual, fuente, windows);
  if (origen.empty()) return rechazo;
  if (!accion_conocida(accion)) return rechazo;

  std::string destino;
  // The output may be neither the source nor anything under the work directory. Keys are compared,
  // so under the Windows rules "C:/a.quir" and "c:/A.quir" count as the same file.
  if (publica(accion)) {
    destino = resolver_ruta(actual, salida, windows);
    if (destino.empty() || clave_ruta(origen, windows) == clave_ruta(destino, windows) ||
        ruta_bajo(destino, obra, windows))
      return rechazo;
  } else if (salida != std::string_view()) {
    return rechazo;
  }

  // Every rule is checked, whatever the action and whether one already
  // covers the output; the longest covering prefix wins.
  std::vector<std::string> claves;
  size_t largo_elegido = 0;
  std::string publicacion;
  // A bad rule refuses the whole configuration even when the action would not use it, so the
  // outcome does not depend on which rule matches.
  for (const auto& regla : reglas) {
    std::string prefijo = validar_ruta(regla[0], windows, false);
    std::string directorio = validar_ruta(regla[1], windows, false);
    if (prefijo.empty() || !directorio_de_reservas(directorio, windows)) return rechazo;
    std::string clave = clave_ruta(prefijo, windows);
    // Prefixes are unique by key: "C:/A/" and "c:/a/" clash under the Windows rules. Two covering
    // prefixes therefore cannot have equal length, and the order of the rules does not affect the
    // choice.
    for (const auto& vista : claves)
      if (vista == clave) return rechazo;
    claves.push_back(std::move(clave));
    // For output "/p/q/x", prefix "/p/" sets the length to 3 and "/p/q/" replaces it with 5; in
    // reverse order "/p/" is not longer and is passed over.
    if (publica(accion) && prefijo.size() > largo_elegido && ruta_bajo(destino, prefijo, windows)) {
      largo_elegido = prefijo.size();
      publicacion = directorio;
    }
  }
  // This refusal has its own code, so a caller can tell an uncovered output from malformed input.
  if (publica(accion) && publicacion.empty()) {
    Resolucion sin_regla = rechazo;
    sin_regla.codigo = kSinReglaDePublicacion;
    return sin_regla;
  }
  return {.codigo = kExito,
          .base = base,
          .trabajo = obra,
          .publicacion = publicacion,
          .fuente = origen,
          .salida = destino};
}

ControlFlujo ejecutar_configurado(ValorTexto raiz, ValorTexto trabajo,
                                  const std::vector<ReglaPublicacion>& reglas,
                                  std::string_view accion, ValorTexto fuente,
                                  const std::vector<std::string>& argumentos, ValorTexto salida,
                                  const Descriptores& descriptores) {
  const std::string plataforma = plataforma_actual();
  if (plataforma.empty()) return resultado_control("plataforma", kPlataformaNoSoportada);
  const bool windows = es_windows(plataforma);

  auto actual = sistema_activo().w16c_cwd();
  Resolucion r = resolver_configuracion(raiz, texto_de(actual), trabajo, reglas, accion, fuente,
                                        salida, windows);
  if (r.codigo != kExito) return resultado_control("configuracion", r.codigo);

  // The publication directory is non-empty only for compilar and construir, so other actions have
  // just the work directory checked. A failure of the first check skips the second and keeps its
  // code.
  int64_t codigo = validar_directorio_privado(r.trabajo, windows);
  if (codigo == kExito && !r.publicacion.empty())
    codigo = validar_directorio_privado(r.publicacion, windows);
  if (codigo != kExito) return resultado_control("configuracion", codigo);

  return ejecutar_flujo(r.base, r.trabajo, r.publicacion, accion, r.fuente, argumentos, r.salida,
                        descriptores);
}

}  // namespace servicios
