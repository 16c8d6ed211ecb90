/*
 * Checks how a command line becomes a plan, and what comes back when that plan needs no run. The
 * planning tests hand the system, machine and root to preparar_plan as plain values, so Windows
 * and Linux plans are both covered on one host. Whole plans are compared with ones built by
 * crear_plan and plan_error, so a stray value in a field fails the case. The last test goes
 * through ejecutar_plan instead and looks at the plan, the code and the absence of a control
 * record.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lanzador/ejecucion.h"
#include "lanzador/textos.h"

using lanzador::Accion;
using lanzador::EjecucionCli;
using lanzador::PlanCli;
using lanzador::preparar_plan;

namespace {

using Lista = std::vector<std::string>;

// Takes the plan by value and changes that copy. The message has to be added here because the
// calls that build the expected plans do not pass one.
PlanCli con_mensaje(PlanCli plan, std::string_view mensaje) {
  plan.mensaje = mensaje;
  return plan;
}

// A failed plan carries the same text in error and in mensaje; plan_error fills only the first.
PlanCli fallo(const char* mensaje) { return con_mensaje(lanzador::plan_error(mensaje), mensaje); }

TEST(PrepararPlan, MensajeDeCadaAccion) {
  const struct {
    Lista argumentos;
    PlanCli esperado;
  } casos[] = {
      {{"-h"},
       con_mensaje(lanzador::crear_plan(Accion::ayuda, "", "", {}, ""),
                   lanzador::texto_ayuda_plan())},
      {{"--version"},
       con_mensaje(lanzador::crear_plan(Accion::version, "", "", {}, ""),
                   lanzador::texto_version())},
      {{"ejecutar"}, fallo("falta archivo de entrada")},
      {{"a.quir", "x"}, lanzador::crear_plan(Accion::ejecutar, "a.quir", "", {"x"}, "")},
      {{"compilar", "a.quir"}, lanzador::crear_plan(Accion::compilar, "a.quir", "a.zpc", {}, "")},
      {{"construir", "a.quir"}, lanzador::crear_plan(Accion::construir, "a.quir", "a.elf", {}, "")},
      {{"verificar", "a.zpc"}, lanzador::crear_plan(Accion::verificar, "a.zpc", "", {}, "")},
      {{"repl"}, lanzador::crear_plan(Accion::repl, "/opt/q/herramientas/repl.quir", "", {}, "")},
      {{"repl", "--sin-prompt"},
       lanzador::crear_plan(Accion::repl, "/opt/q/herramientas/repl.quir", "", {"--sin-prompt"},
                            "")},
      {{}, lanzador::crear_plan(Accion::repl, "/opt/q/herramientas/repl.quir", "", {}, "")},
  };
  // On Linux the default output of construir ends in ".elf". The label tests for the empty list
  // first, since argumentos[0] would be undefined there.
  for (const auto& c : casos)
    EXPECT_EQ(preparar_plan(c.argumentos, "Linux", "x86_64", "/opt/q"), c.esperado)
        << (c.argumentos.empty() ? "" : c.argumentos[0]);
}

// The root is joined with forward slashes and exactly one separator: C:\q gives
// C:/q/herramientas/repl.quir, "/opt/q" and "/opt/q/" give the same source, and "/" does not yield
// a double slash. The case of the drive letter is kept.
TEST(PrepararPlan, FuenteDelRepl) {
  const struct {
    const char *sistema, *maquina, *raiz, *fuente;
  } casos[] = {
      {"Windows", "x86_64", "C:\\q", "C:/q/herramientas/repl.quir"},
      {"Windows", "x86_64", "c:/Q/", "c:/Q/herramientas/repl.quir"},
      {"Linux", "x86_64", "/opt/q", "/opt/q/herramientas/repl.quir"},
      {"Linux", "aarch64", "/opt/q/", "/opt/q/herramientas/repl.quir"},
      {"Linux", "x86_64", "/", "/herramientas/repl.quir"},
  };
  for (const auto& c : casos) {
    const PlanCli plan = preparar_plan({"repl"}, c.sistema, c.maquina, c.raiz);
    EXPECT_EQ(plan.accion, Accion::repl) << c.raiz;
    EXPECT_EQ(plan.fuente, c.fuente) << c.raiz;
    EXPECT_EQ(plan.mensaje, "") << c.raiz;
  }
  // A Windows plan builds with ".exe".
  EXPECT_EQ(preparar_plan({"construir", "a.quir"}, "Windows", "x86_64", "C:/q").salida, "a.exe");
}

// The platform is tested first, then the arguments, then the root: Darwin wins over the bad byte,
// and "-h x" without a root still reports its arguments.
TEST(PrepararPlan, FallosEnSuOrden) {
  const std::string no_utf8 = "\xff.quir";
  const struct {
    Lista argumentos;
    // These may be nullopt, which is not the same value as "", though both are refused as a root
    // with the same message.
    servicios::ValorTexto sistema, maquina, raiz;
    const char* mensaje;
  } casos[] = {
      {{no_utf8}, "Darwin", "x86_64", "/q", "plataforma no soportada"},
      {{"repl"}, std::nullopt, "x86_64", "/q", "plataforma no soportada"},
      {{"repl"}, "Linux", std::nullopt, "/q", "plataforma no soportada"},
      // The bytes of the arguments are wsys_args' to check, once.
      {{"--ayuda", no_utf8}, "Linux", "x86_64", "/q", "argumentos inesperados"},
      {{"-h", "x"}, "Linux", "x86_64", std::nullopt, "argumentos inesperados"},
      {{"repl"}, "Linux", "x86_64", std::nullopt, "raiz no admitida"},
      {{"repl"}, "Linux", "x86_64", "", "raiz no admitida"},
      {{"repl"}, "Linux", "x86_64", "q", "raiz no admitida"},
      {{"repl"}, "Linux", "x86_64", "/q//r", "raiz no admitida"},
      {{"repl"}, "Windows", "x86_64", "/q", "raiz no admitida"},
      {{"repl"}, "Windows", "x86_64", "C:/q/CON", "raiz no admitida"},
  };
  for (const auto& c : casos)
    EXPECT_EQ(preparar_plan(c.argumentos, c.sistema, c.maquina, c.raiz), fallo(c.mensaje))
        << c.mensaje;
  // The root is only needed by "repl".
  EXPECT_EQ(preparar_plan({"a.quir"}, "Linux", "x86_64", std::nullopt).accion, Accion::ejecutar);
}

TEST(PrepararPlan, RaizLargaPasaAunqueLaFuenteExcedaUnaRuta) {
  // The source adds the 22 bytes of "herramientas/repl.quir" to these 3779, hence 3801 below.
  // Planning accepts that length; refusing it is left to the run.
  const std::string raiz = "/" + std::string(3777, 'r') + "/";  // 3779 bytes
  const PlanCli plan = preparar_plan({"repl"}, "Linux", "x86_64", raiz);
  EXPECT_EQ(plan.accion, Accion::repl);
  EXPECT_EQ(plan.fuente.size(), 3801u);
}

TEST(EjecutarPlan, SinRunParaAyudaVersionErrorYRepl) {
  const struct {
    Lista argumentos;
    Accion accion;
    int64_t codigo;
  } casos[] = {
      {{"--ayuda"}, Accion::ayuda, 0}, {{"-v"}, Accion::version, 0},
      {{"repl"}, Accion::repl, 0},     {{"repl", "--sin-prompt"}, Accion::repl, 0},
      {{"x.zpc"}, Accion::error, -22},
  };
  for (const auto& c : casos) {
    const EjecucionCli r = lanzador::ejecutar_plan("/q", "/w", {}, c.argumentos, {-1, -1, -1});
    const std::string_view nombre = lanzador::nombre_accion(c.accion);
    EXPECT_EQ(r.plan.accion, c.accion) << nombre;
    // No control record means that no stage was run. For "repl" too only the plan comes back, with
    // code 0.
    EXPECT_FALSE(r.control.has_value()) << nombre;
    EXPECT_EQ(r.codigo, c.codigo) << nombre;
  }
}

}  // namespace
