/*
 * Parses the command-line arguments into a plan without touching the disk. The first argument
 * decides: an option, "repl", an action name, or a source file that implies "ejecutar". What
 * follows is then checked against the chosen action, and a violation yields an error plan with its
 * text.
 */
#include "lanzador/gramatica.h"

#include <algorithm>
#include <utility>

namespace lanzador {

namespace {

constexpr std::string_view kFuente = ".quir";
constexpr std::string_view kModulo = ".zpc";

// Indexed by Accion.
constexpr std::string_view kNombres[] = {"repl",     "ayuda",     "version",   "ejecutar",
                                         "compilar", "construir", "verificar", "error"};
// Catches an action added before "error" without a name; it cannot catch names in the wrong order.
static_assert(std::size(kNombres) == static_cast<size_t>(Accion::error) + 1);

struct Opcion {
  std::string_view texto;
  Accion accion;
};

// Options understood only as the whole command line.
constexpr Opcion kOpciones[] = {
    {"--ayuda", Accion::ayuda},     {"--help", Accion::ayuda}, {"-h", Accion::ayuda},
    {"--version", Accion::version}, {"-v", Accion::version},
};

// Actions asked for by their name as the first argument.
constexpr Accion kPalabrasClave[] = {Accion::ejecutar, Accion::compilar, Accion::construir,
                                     Accion::verificar};

}  // namespace

std::string_view nombre_accion(Accion accion) { return kNombres[static_cast<size_t>(accion)]; }

bool termina_con(std::string_view texto, std::string_view sufijo) {
  return texto.ends_with(sufijo);
}

// The message stays empty here; preparar_plan fills it in.
PlanCli crear_plan(Accion accion, std::string fuente, std::string salida,
                   std::vector<std::string> argumentos, std::string error) {
  return PlanCli{.accion = accion,
                 .fuente = std::move(fuente),
                 .salida = std::move(salida),
                 .argumentos = std::move(argumentos),
                 .error = std::move(error),
                 .mensaje = ""};
}

PlanCli plan_error(std::string mensaje) {
  return crear_plan(Accion::error, "", "", {}, std::move(mensaje));
}

PlanCli analizar_argumentos(const std::vector<std::string>& argumentos,
                            std::string_view extension) {
  // Tested first, so even a request for help fails when the extension is neither of these.
  if (extension != ".elf" && extension != ".exe") return plan_error("plataforma no soportada");
  const size_t n = argumentos.size();
  if (n == 0) return crear_plan(Accion::repl, "", "", {}, "");
  const std::string& primero = argumentos[0];

  for (const auto& o : kOpciones) {
    if (primero != o.texto) continue;
    // "-h x" is refused, but in "a.quir -h" the option is not in first place and goes to the
    // program as its argument.
    if (n != 1) return plan_error("argumentos inesperados");
    return crear_plan(o.accion, "", "", {}, "");
  }

  if (primero == nombre_accion(Accion::repl)) {
    if (n == 1) return crear_plan(Accion::repl, "", "", {}, "");
    // The option itself is kept as the sole argument of the REPL program.
    if (n == 2 && argumentos[1] == "--sin-prompt")
      return crear_plan(Accion::repl, "", "", {argumentos[1]}, "");
    return plan_error("opcion repl no reconocida");
  }

  Accion accion = Accion::ejecutar;
  size_t posicion = 0;
  // The search projects each action to its name and compares that with the first argument.
  if (auto a = std::ranges::find(kPalabrasClave, primero, nombre_accion);
      a != std::end(kPalabrasClave)) {
    accion = *a;
    // Index of the source file: 1 in "ejecutar a.quir x", 0 in "a.quir x".
    posicion = 1;
  } else if (!termina_con(primero, kFuente)) {
    return plan_error("comando desconocido");
  }

  // Reached only by an action name with nothing after it, since n is at least 1 here.
  if (posicion >= n) return plan_error("falta archivo de entrada");
  const std::string& fuente = argumentos[posicion];
  // "verificar a.zpc" passes, whereas "ejecutar a.zpc" is refused.
  if (!termina_con(fuente, kFuente) &&
      !(accion == Accion::verificar && termina_con(fuente, kModulo)))
    return plan_error("extension de entrada incorrecta");
  std::vector<std::string> resto(argumentos.begin() + static_cast<std::ptrdiff_t>(posicion) + 1,
                                 argumentos.end());

  if (accion == Accion::verificar && !resto.empty()) return plan_error("argumentos inesperados");

  std::string salida;
  if (accion == Accion::compilar || accion == Accion::construir) {
    if (resto.size() > 1) return plan_error("argumentos inesperados");
    if (resto.size() == 1) {
      if (resto[0].empty()) return plan_error("salida vacia");
      salida = resto[0];
    } else {
      // A module is admitted by "verificar" alone, so the source ends in ".quir" here and five
      // characters can be cut. "demo.quir" becomes "demo.zpc" for "compilar" and, with the
      // extension ".exe", "demo.exe" for "construir".
      salida = fuente.substr(0, fuente.size() - kFuente.size());
      salida += accion == Accion::compilar ? kModulo : extension;
    }
    // The output name now lives in salida and must not also reach the run as a program argument.
    resto.clear();
  }
  return crear_plan(accion, fuente, std::move(salida), std::move(resto), "");
}

}  // namespace lanzador
