/*
 * Carries one launcher process from its raw arguments to its exit. The platform comes first,
 * because both the grammar and the path checks depend on it; then the command line is parsed, and
 * help and version are answered without any configuration. Other actions need the environment
 * variables, which are checked here and handed to ejecutar_cli as views and publication rules.
 * Failures at each stage go through fallar_cli, which does not return, so the code after a check
 * can rely on it.
 */
#include "lanzador/principal.h"

#include <optional>
#include <string>
#include <vector>

#include "lanzador/ejecucion.h"
#include "lanzador/gramatica.h"
#include "lanzador/textos.h"
#include "servicios/argumentos.h"
#include "servicios/codigos.h"
#include "servicios/configuracion.h"
#include "servicios/consola.h"
#include "servicios/inicio_programa.h"
#include "servicios/plataforma.h"
#include "servicios/rutas.h"
#include "servicios/sistema_operativo.h"

namespace lanzador {

namespace {

using servicios::ValorTexto;

// The standard handles of the run: the launcher's own, all three.
constexpr servicios::Descriptores kHeredados = {-1, -1, -1};

// The view points into the caller's string, so the optional must outlive it. An unset variable
// stays nullopt, distinct from one set to an empty text.
ValorTexto vista(const std::optional<std::string>& valor) {
  if (!valor) return std::nullopt;
  return std::string_view(*valor);
}

// The help or the version text on standard output.
void imprimir(std::string_view texto) { servicios::xh_print(texto); }

[[noreturn]] void fallar_configuracion(std::string_view mensaje) {
  fallar_cli("configuracion", servicios::kEntradaInvalida, mensaje);
}

// The text of the report of a run whose final code is not 0.
std::string mensaje_de(const EjecucionCli& r) {
  // With no control result the plan's message is the whole report. Otherwise codigo -22 and
  // limpieza 0 give "control=-22 limpieza=0", with " publicado=si" added when the result says so.
  if (!r.control) return r.plan.mensaje;
  std::string m = "control=" + std::to_string(r.control->codigo) +
                  " limpieza=" + std::to_string(r.control->limpieza);
  if (r.control->publicado) m += " publicado=si";
  return m;
}

}  // namespace

void fallar_cli(std::string_view etapa, int64_t codigo, std::string_view mensaje) {
  std::string linea = "CLI nativo candidato: ";
  linea.append(etapa).append(" codigo=").append(std::to_string(codigo));
  linea.append(" ").append(mensaje);
  servicios::wsys_fail(linea);
}

void principal_lanzador(int argc, const char* const* argv) {
  servicios::iniciar_programa();
  const std::vector<std::string> argumentos = servicios::wsys_args(argc, argv);
  const std::string plataforma = servicios::plataforma_actual();
  if (plataforma.empty())
    fallar_cli("plataforma", servicios::kPlataformaNoSoportada, "plataforma no soportada");
  const bool windows = servicios::es_windows(plataforma);

  const PlanCli plan = analizar_argumentos(argumentos, servicios::extension_de(plataforma));
  if (plan.accion == Accion::error)
    fallar_cli("argumentos", servicios::kEntradaInvalida, plan.error);
  if (plan.accion == Accion::ayuda) return imprimir(texto_ayuda());
  if (plan.accion == Accion::version) return imprimir(texto_version());

  // All four are read before any of them is looked at.
  auto& so = servicios::sistema_activo();
  const auto base = so.w16b_entorno("QUIVRENA_N3_BASE");
  const auto trabajo = so.w16b_entorno("QUIVRENA_N3_TRABAJO");
  const auto prefijo = so.w16b_entorno("QUIVRENA_N3_PREFIJO");
  const auto publicacion = so.w16b_entorno("QUIVRENA_N3_PUBLICACION");

  // validar_ruta answers a refused path with an empty text, so an unset or malformed directory is
  // false here.
  const auto admitido = [&](const std::optional<std::string>& v) {
    return !servicios::validar_ruta(vista(v), windows, false).empty();
  };
  // Presence is tested before form, so that a missing variable gets its own message.
  if (!base || !trabajo) fallar_configuracion("raiz y trabajo requeridos");
  if (!admitido(base) || !admitido(trabajo)) fallar_configuracion("raiz o trabajo no admitido");
  std::vector<servicios::ReglaPublicacion> reglas;
  // The rule is optional, but its two halves come together: one alone is an error. With neither
  // set the list stays empty, and resolver_configuracion refuses compilar and construir for such a
  // list.
  if (prefijo || publicacion) {
    if (!prefijo || !publicacion) fallar_configuracion("regla de publicacion incompleta");
    if (!admitido(prefijo) || !admitido(publicacion))
      fallar_configuracion("regla de publicacion no admitida");
    reglas.push_back({*prefijo, *publicacion});
  }

  // The run receives the argument list itself; the plan above settles only the error, help and
  // version exits.
  const EjecucionCli resultado =
      ejecutar_cli(vista(base), vista(trabajo), reglas, argumentos, kHeredados);
  if (resultado.codigo == 0) return;
  fallar_cli(resultado.control ? std::string_view(resultado.control->etapa) : "argumentos",
             resultado.codigo, mensaje_de(resultado));
}

}  // namespace lanzador
