/*
 * Turns a command line into a plan and, where the action calls for it, into one run of the
 * services library. preparar_plan adds the platform, the message and the REPL source to the parsed
 * arguments. ejecutar_plan runs the ordinary actions, and ejecutar_cli wraps it to run the REPL
 * plan it hands back.
 */
#include "lanzador/ejecucion.h"

#include <utility>

#include "lanzador/textos.h"
#include "servicios/codigos.h"
#include "servicios/plataforma.h"
#include "servicios/rutas.h"

namespace lanzador {

namespace {

constexpr std::string_view kFuenteRepl = "herramientas/repl.quir";

PlanCli fallo(std::string mensaje) {
  PlanCli plan = plan_error(std::move(mensaje));
  // Error plans made here carry the text in both fields, as those from the argument parser do
  // after preparar_plan.
  plan.mensaje = plan.error;
  return plan;
}

// The run's code and, when it succeeded, its clean-up code.
void tomar_control(EjecucionCli& resultado, servicios::ControlFlujo control) {
  // Both codes are read before control is moved from. A run code of 0 with a clean-up code of -5
  // gives -5, while -22 with -5 gives -22.
  resultado.codigo = control.codigo != 0 ? control.codigo : control.limpieza;
  resultado.control = std::move(control);
}

}  // namespace

PlanCli preparar_plan(const std::vector<std::string>& argumentos, servicios::ValorTexto sistema,
                      servicios::ValorTexto maquina, servicios::ValorTexto raiz) {
  const std::string plataforma = servicios::plataforma_de(sistema, maquina);
  if (plataforma.empty()) return fallo("plataforma no soportada");
  const bool windows = servicios::es_windows(plataforma);
  PlanCli plan = analizar_argumentos(argumentos, servicios::extension_de(plataforma));
  // This is empty for a valid plan; help and version replace it below.
  plan.mensaje = plan.error;
  if (plan.accion == Accion::ayuda) {
    plan.mensaje = texto_ayuda_plan();
  } else if (plan.accion == Accion::version) {
    plan.mensaje = texto_version();
  } else if (plan.accion == Accion::repl) {
    // The root is validated for the REPL alone, because the other actions take their source from
    // the arguments. The result ends with a slash: /o/ gives /o/herramientas/repl.quir.
    const std::string r = servicios::validar_ruta(raiz, windows, false);
    if (r.empty()) return fallo("raiz no admitida");
    plan.fuente = r + std::string(kFuenteRepl);
  }
  return plan;
}

EjecucionCli ejecutar_plan(servicios::ValorTexto base, servicios::ValorTexto trabajo,
                           const std::vector<servicios::ReglaPublicacion>& reglas,
                           const std::vector<std::string>& argumentos,
                           const servicios::Descriptores& descriptores) {
  const servicios::HechosSistema hechos = servicios::hechos_sistema();
  // The base directory serves as the root under which the REPL source is looked up.
  EjecucionCli resultado{.plan = preparar_plan(argumentos, servicios::texto_de(hechos.sistema),
                                               servicios::texto_de(hechos.maquina), base),
                         .control = std::nullopt,
                         .codigo = 0};
  const Accion accion = resultado.plan.accion;
  if (accion == Accion::error) {
    resultado.codigo = servicios::kEntradaInvalida;
    return resultado;
  }
  // These plans return with code 0 and no control, so a caller has to look at the action to tell a
  // pending REPL from finished help.
  if (accion == Accion::ayuda || accion == Accion::version || accion == Accion::repl)
    return resultado;
  tomar_control(resultado, servicios::ejecutar_configurado(
                               base, trabajo, reglas, nombre_accion(accion), resultado.plan.fuente,
                               resultado.plan.argumentos, resultado.plan.salida, descriptores));
  return resultado;
}

EjecucionCli ejecutar_cli(servicios::ValorTexto base, servicios::ValorTexto trabajo,
                          const std::vector<servicios::ReglaPublicacion>& reglas,
                          const std::vector<std::string>& argumentos,
                          const servicios::Descriptores& descriptores) {
  EjecucionCli resultado = ejecutar_plan(base, trabajo, reglas, argumentos, descriptores);
  // A REPL request with a refused root has already become an error plan, so it returns here with
  // its code. For a valid one, the plan keeps the action "repl" even though the run below goes by
  // another name.
  if (resultado.plan.accion != Accion::repl) return resultado;
  // The REPL is built and run as "ejecutar" runs a user's source; it never
  // has an output.
  tomar_control(resultado, servicios::ejecutar_configurado(
                               base, trabajo, reglas, nombre_accion(Accion::ejecutar),
                               resultado.plan.fuente, resultado.plan.argumentos, "", descriptores));
  return resultado;
}

}  // namespace lanzador
