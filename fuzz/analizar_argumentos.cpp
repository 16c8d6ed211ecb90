// libFuzzer target for the launcher's command-line grammar. The plan of any
// argument list must be the one the table of accepted command forms gives,
// or, where no form matches, an error whose message names a cause that the
// arguments show.
//
// Input: flags, then the arguments separated by NUL bytes. Flag bit 0 gives
// the Windows extension (".exe", else ".elf"); with bit 1 the first text is
// the extension instead, so that any value reaches the grammar.

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/comun.h"
#include "lanzador/gramatica.h"

namespace {

using Textos = std::vector<std::string>;

// The action of a plan as the grammar's rules name it; the one place that
// reads the field.
std::string_view accion_de(const lanzador::PlanCli& plan) { return lanzador::nombre_accion(plan.accion); }

bool acaba_en(std::string_view texto, std::string_view final) {
  return texto.size() >= final.size() && texto.substr(texto.size() - final.size()) == final;
}

bool es_fuente(std::string_view t) { return acaba_en(t, ".quir"); }

bool es_una_de(std::string_view t, std::initializer_list<std::string_view> lista) {
  for (std::string_view e : lista)
    if (t == e) return true;
  return false;
}

bool es_opcion_de_ayuda(std::string_view t) { return es_una_de(t, {"--ayuda", "--help", "-h"}); }
bool es_opcion_de_version(std::string_view t) { return es_una_de(t, {"--version", "-v"}); }
bool es_palabra_de_accion(std::string_view t) {
  return es_una_de(t, {"ejecutar", "compilar", "construir", "verificar"});
}

struct Plan {
  std::string_view accion;
  std::string fuente, salida;
  Textos argumentos;
};

// The accepted command forms, one by one; nullopt when the arguments match
// none of them.
std::optional<Plan> forma_aceptada(const Textos& a, std::string_view extension) {
  if (extension != ".exe" && extension != ".elf") return std::nullopt;
  const size_t n = a.size();
  const Textos vacio;
  if (n == 0 || (n == 1 && a[0] == "repl")) return Plan{"repl", "", "", vacio};
  if (n == 2 && a[0] == "repl" && a[1] == "--sin-prompt") return Plan{"repl", "", "", {a[1]}};
  if (n == 1 && es_opcion_de_ayuda(a[0])) return Plan{"ayuda", "", "", vacio};
  if (n == 1 && es_opcion_de_version(a[0])) return Plan{"version", "", "", vacio};
  // F A...
  if (es_fuente(a[0])) return Plan{"ejecutar", a[0], "", Textos(a.begin() + 1, a.end())};
  if (n < 2) return std::nullopt;
  const std::string& f = a[1];
  // ejecutar F A...
  if (a[0] == "ejecutar" && es_fuente(f)) return Plan{"ejecutar", f, "", Textos(a.begin() + 2, a.end())};
  // compilar F [S], construir F [S]
  if ((a[0] == "compilar" || a[0] == "construir") && es_fuente(f)) {
    const std::string omision = f.substr(0, f.size() - 5) +
                                std::string(a[0] == "compilar" ? ".zpc" : extension);
    const std::string_view accion = a[0] == "compilar" ? "compilar" : "construir";
    if (n == 2) return Plan{accion, f, omision, vacio};
    if (n == 3 && !a[2].empty()) return Plan{accion, f, a[2], vacio};
  }
  // verificar F, verificar Z
  if (a[0] == "verificar" && n == 2 && (es_fuente(f) || acaba_en(f, ".zpc")))
    return Plan{"verificar", f, "", vacio};
  return std::nullopt;
}

// Whether the arguments show the cause that the message names.
bool causa_presente(std::string_view mensaje, const Textos& a, std::string_view extension) {
  const size_t n = a.size();
  if (mensaje == "plataforma no soportada") return extension != ".exe" && extension != ".elf";
  if (n == 0) return false;
  const std::string& primero = a[0];
  if (mensaje == "argumentos inesperados")
    return ((es_opcion_de_ayuda(primero) || es_opcion_de_version(primero)) && n > 1) ||
           (primero == "verificar" && n > 2) ||
           ((primero == "compilar" || primero == "construir") && n > 3);
  if (mensaje == "opcion repl no reconocida") return primero == "repl";
  if (mensaje == "comando desconocido")
    return !es_opcion_de_ayuda(primero) && !es_opcion_de_version(primero) && primero != "repl" &&
           !es_palabra_de_accion(primero) && !es_fuente(primero);
  if (mensaje == "falta archivo de entrada") return n == 1 && es_palabra_de_accion(primero);
  if (mensaje == "extension de entrada incorrecta") {
    const bool palabra = es_palabra_de_accion(primero);
    if (palabra && n < 2) return false;
    const std::string& fuente = palabra ? a[1] : primero;
    return !es_fuente(fuente) && !(primero == "verificar" && acaba_en(fuente, ".zpc"));
  }
  if (mensaje == "salida vacia")
    return (primero == "compilar" || primero == "construir") && n == 3 && a[2].empty();
  return false;  // no message of the grammar
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* datos, size_t largo) {
  fuzz::Entrada e = fuzz::leer_entrada(datos, largo);
  std::string extension = e.bandera(0) ? ".exe" : ".elf";
  if (e.bandera(1)) {
    extension = e.texto(0);
    if (!e.textos.empty()) e.textos.erase(e.textos.begin());
  }
  const Textos& a = e.textos;
  const lanzador::PlanCli plan = lanzador::analizar_argumentos(a, extension);
  fuzz::exigir(plan == lanzador::analizar_argumentos(a, extension), "otro plan la segunda vez");
  fuzz::exigir(plan.mensaje.empty(), "mensaje puesto por la gramatica");

  if (const std::optional<Plan> esperado = forma_aceptada(a, extension)) {
    fuzz::exigir(accion_de(plan) == esperado->accion, "accion", accion_de(plan));
    fuzz::exigir(plan.fuente == esperado->fuente, "fuente", plan.fuente);
    fuzz::exigir(plan.salida == esperado->salida, "salida", plan.salida);
    fuzz::exigir(plan.argumentos == esperado->argumentos, "argumentos");
    fuzz::exigir(plan.error.empty(), "error en un plan aceptado", plan.error);
  } else {
    fuzz::exigir(accion_de(plan) == "error", "aceptado sin forma", accion_de(plan));
    fuzz::exigir(plan.fuente.empty() && plan.salida.empty() && plan.argumentos.empty(),
                 "plan de error con datos");
    fuzz::exigir(causa_presente(plan.error, a, extension), "mensaje sin su causa", plan.error);
  }

  // The ending test itself, on the first two texts.
  const std::string t = e.texto(0), s = e.texto(1);
  fuzz::exigir(lanzador::termina_con(t, s) == acaba_en(t, s), "termina_con");
  return 0;
}
