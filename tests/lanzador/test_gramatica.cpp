#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lanzador/gramatica.h"

using lanzador::analizar_argumentos;
using lanzador::PlanCli;

namespace {

using Lista = std::vector<std::string>;

// "E" in an expected output stands for the extension under test.
struct Caso {
  Lista argumentos;
  std::string accion, fuente, salida;
  Lista programa;
  std::string error;
};

const Caso kAceptados[] = {
    {{}, "repl", "", "", {}, ""},
    {{"repl"}, "repl", "", "", {}, ""},
    {{"repl", "--sin-prompt"}, "repl", "", "", {"--sin-prompt"}, ""},
    {{"--ayuda"}, "ayuda", "", "", {}, ""},
    {{"--help"}, "ayuda", "", "", {}, ""},
    {{"-h"}, "ayuda", "", "", {}, ""},
    {{"--version"}, "version", "", "", {}, ""},
    {{"-v"}, "version", "", "", {}, ""},
    {{"a.quir"}, "ejecutar", "a.quir", "", {}, ""},
    {{"x.quir", "--version"}, "ejecutar", "x.quir", "", {"--version"}, ""},
    {{".quir", "", "repl", "a b"}, "ejecutar", ".quir", "", {"", "repl", "a b"}, ""},
    {{"ejecutar", "a.quir"}, "ejecutar", "a.quir", "", {}, ""},
    {{"ejecutar", "ejecutar.quir", "-h", "compilar", ""},
     "ejecutar",
     "ejecutar.quir",
     "",
     {"-h", "compilar", ""},
     ""},
    {{"compilar", "src/a.quir"}, "compilar", "src/a.quir", "src/a.zpc", {}, ""},
    {{"compilar", ".quir"}, "compilar", ".quir", ".zpc", {}, ""},
    {{"compilar", "x.quir", "--ayuda"}, "compilar", "x.quir", "--ayuda", {}, ""},
    {{"compilar", "a.quir.quir"}, "compilar", "a.quir.quir", "a.quir.zpc", {}, ""},
    {{"construir", "src/a.quir"}, "construir", "src/a.quir", "src/aE", {}, ""},
    {{"construir", "a.quir", "salida"}, "construir", "a.quir", "salida", {}, ""},
    {{"verificar", "a.quir"}, "verificar", "a.quir", "", {}, ""},
    {{"verificar", "x.zpc"}, "verificar", "x.zpc", "", {}, ""},
};

// In the order of the checks: where two rules apply, the first one named wins.
const Caso kRechazados[] = {
    {{"-h", "x"}, "", "", "", {}, "argumentos inesperados"},
    {{"--version", "repl"}, "", "", "", {}, "argumentos inesperados"},
    {{"--ayuda", ""}, "", "", "", {}, "argumentos inesperados"},
    {{"repl", "--sin-prompt", "x"}, "", "", "", {}, "opcion repl no reconocida"},
    {{"repl", "x.quir"}, "", "", "", {}, "opcion repl no reconocida"},
    {{"repl", "--SIN-PROMPT"}, "", "", "", {}, "opcion repl no reconocida"},
    {{"--sin-prompt"}, "", "", "", {}, "comando desconocido"},
    {{"x.zpc"}, "", "", "", {}, "comando desconocido"},
    {{"X.QUIR"}, "", "", "", {}, "comando desconocido"},
    {{"Compilar", "a.quir"}, "", "", "", {}, "comando desconocido"},
    {{""}, "", "", "", {}, "comando desconocido"},
    {{"ejecutar"}, "", "", "", {}, "falta archivo de entrada"},
    {{"compilar"}, "", "", "", {}, "falta archivo de entrada"},
    {{"construir"}, "", "", "", {}, "falta archivo de entrada"},
    {{"verificar"}, "", "", "", {}, "falta archivo de entrada"},
    {{"ejecutar", "--ayuda"}, "", "", "", {}, "extension de entrada incorrecta"},
    {{"ejecutar", "X.QUIR"}, "", "", "", {}, "extension de entrada incorrecta"},
    {{"ejecutar", "x.zpc"}, "", "", "", {}, "extension de entrada incorrecta"},
    {{"compilar", "x.zpc"}, "", "", "", {}, "extension de entrada incorrecta"},
    {{"construir", "x.zpc", "a", "b"}, "", "", "", {}, "extension de entrada incorrecta"},
    {{"verificar", "x.ZPC"}, "", "", "", {}, "extension de entrada incorrecta"},
    {{"verificar", "a.quir", "x"}, "", "", "", {}, "argumentos inesperados"},
    {{"verificar", "a.zpc", ""}, "", "", "", {}, "argumentos inesperados"},
    {{"compilar", "a.quir", "b", "c"}, "", "", "", {}, "argumentos inesperados"},
    {{"construir", "a.quir", "", ""}, "", "", "", {}, "argumentos inesperados"},
    {{"compilar", "a.quir", ""}, "", "", "", {}, "salida vacia"},
    {{"construir", "a.quir", ""}, "", "", "", {}, "salida vacia"},
};

std::string describir(const Lista& argumentos) {
  std::string s = "[";
  for (const auto& a : argumentos) s += "\"" + a + "\" ";
  return s + "]";
}

std::string con_extension(std::string texto, const std::string& extension) {
  if (texto.ends_with("E")) texto.replace(texto.size() - 1, 1, extension);
  return texto;
}

class Gramatica : public ::testing::TestWithParam<std::string> {};

TEST_P(Gramatica, FormasAceptadas) {
  const std::string extension = GetParam();
  for (const auto& c : kAceptados) {
    const PlanCli esperado{.accion = c.accion,
                           .fuente = c.fuente,
                           .salida = con_extension(c.salida, extension),
                           .argumentos = c.programa,
                           .error = "",
                           .mensaje = ""};
    EXPECT_EQ(analizar_argumentos(c.argumentos, extension), esperado) << describir(c.argumentos);
  }
}

TEST_P(Gramatica, ErroresEnElOrdenDeLasPruebas) {
  for (const auto& c : kRechazados)
    EXPECT_EQ(analizar_argumentos(c.argumentos, GetParam()), lanzador::plan_error(c.error))
        << describir(c.argumentos);
}

INSTANTIATE_TEST_SUITE_P(Extensiones, Gramatica, ::testing::Values(".exe", ".elf"),
                         [](const auto& info) { return info.param.substr(1); });

TEST(Gramatica, ExtensionDesconocidaAntesQueTodo) {
  for (const char* extension : {"", ".EXE", "exe", ".elf "})
    for (const Lista& argumentos : {Lista{}, Lista{"--version"}, Lista{"compilar", "a.quir"}})
      EXPECT_EQ(analizar_argumentos(argumentos, extension),
                lanzador::plan_error("plataforma no soportada"))
          << extension << " " << describir(argumentos);
}

TEST(Gramatica, PlanError) {
  const PlanCli p = lanzador::plan_error("salida vacia");
  EXPECT_EQ(p.accion, "error");
  EXPECT_EQ(p.error, "salida vacia");
  EXPECT_TRUE(p.fuente.empty() && p.salida.empty() && p.argumentos.empty() && p.mensaje.empty());
}

TEST(TerminaCon, BytesExactos) {
  using lanzador::termina_con;
  EXPECT_TRUE(termina_con("a.quir", ".quir"));
  EXPECT_TRUE(termina_con(".quir", ".quir"));
  EXPECT_TRUE(termina_con("", ""));
  EXPECT_TRUE(termina_con("x", ""));
  EXPECT_FALSE(termina_con("quir", ".quir"));
  EXPECT_FALSE(termina_con("a.QUIR", ".quir"));
  EXPECT_FALSE(termina_con("a.quir ", ".quir"));
  EXPECT_TRUE(termina_con(std::string("a\0.quir", 7), ".quir"));
}

}  // namespace
