/*
 * Checks the grammar of the command line by itself, before any root or message is added to the
 * plan. Two tables list accepted and rejected argument lists, and the parameterized tests run both
 * tables once per executable extension. Accepted cases are compared with a complete plan, rejected
 * ones with the result of plan_error, which has its own test because the others rely on it. The
 * remaining tests cover unknown extensions and the suffix comparison.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lanzador/gramatica.h"

using lanzador::Accion;
using lanzador::analizar_argumentos;
using lanzador::PlanCli;

namespace {

using Lista = std::vector<std::string>;

// "E" in an expected output stands for the extension under test.
struct Caso {
  // The command line without the program's own name, so an empty list means a bare call, which
  // selects repl.
  Lista argumentos;
  Accion accion;
  // For repl both stay empty: the grammar knows no root, so it cannot name the source file.
  std::string fuente, salida;
  // What the plan passes on, compared with its argumentos field. For repl it holds "--sin-prompt"
  // when that was given.
  Lista programa;
  // Empty for accepted forms. In the rejected table this is the one expected value that the test
  // reads.
  std::string error;
};

// After the source of a run everything is passed on untouched, even "", "-h" or the name of a
// command. For compilar the word after the source is the output, even if it looks like an option.
// A default output replaces just the last ".quir": "a.quir.quir" gives "a.quir.zpc".
const Caso kAceptados[] = {
    {{}, Accion::repl, "", "", {}, ""},
    {{"repl"}, Accion::repl, "", "", {}, ""},
    {{"repl", "--sin-prompt"}, Accion::repl, "", "", {"--sin-prompt"}, ""},
    {{"--ayuda"}, Accion::ayuda, "", "", {}, ""},
    {{"--help"}, Accion::ayuda, "", "", {}, ""},
    {{"-h"}, Accion::ayuda, "", "", {}, ""},
    {{"--version"}, Accion::version, "", "", {}, ""},
    {{"-v"}, Accion::version, "", "", {}, ""},
    {{"a.quir"}, Accion::ejecutar, "a.quir", "", {}, ""},
    {{"x.quir", "--version"}, Accion::ejecutar, "x.quir", "", {"--version"}, ""},
    {{".quir", "", "repl", "a b"}, Accion::ejecutar, ".quir", "", {"", "repl", "a b"}, ""},
    {{"ejecutar", "a.quir"}, Accion::ejecutar, "a.quir", "", {}, ""},
    {{"ejecutar", "ejecutar.quir", "-h", "compilar", ""},
     Accion::ejecutar,
     "ejecutar.quir",
     "",
     {"-h", "compilar", ""},
     ""},
    {{"compilar", "src/a.quir"}, Accion::compilar, "src/a.quir", "src/a.zpc", {}, ""},
    {{"compilar", ".quir"}, Accion::compilar, ".quir", ".zpc", {}, ""},
    {{"compilar", "x.quir", "--ayuda"}, Accion::compilar, "x.quir", "--ayuda", {}, ""},
    {{"compilar", "a.quir.quir"}, Accion::compilar, "a.quir.quir", "a.quir.zpc", {}, ""},
    {{"construir", "src/a.quir"}, Accion::construir, "src/a.quir", "src/aE", {}, ""},
    {{"construir", "a.quir", "salida"}, Accion::construir, "a.quir", "salida", {}, ""},
    {{"verificar", "a.quir"}, Accion::verificar, "a.quir", "", {}, ""},
    {{"verificar", "x.zpc"}, Accion::verificar, "x.zpc", "", {}, ""},
};

// In the order of the checks: where two rules apply, the first one named wins.
const Caso kRechazados[] = {
    {{"-h", "x"}, Accion::error, "", "", {}, "argumentos inesperados"},
    {{"--version", "repl"}, Accion::error, "", "", {}, "argumentos inesperados"},
    {{"--ayuda", ""}, Accion::error, "", "", {}, "argumentos inesperados"},
    {{"repl", "--sin-prompt", "x"}, Accion::error, "", "", {}, "opcion repl no reconocida"},
    {{"repl", "x.quir"}, Accion::error, "", "", {}, "opcion repl no reconocida"},
    {{"repl", "--SIN-PROMPT"}, Accion::error, "", "", {}, "opcion repl no reconocida"},
    {{"--sin-prompt"}, Accion::error, "", "", {}, "comando desconocido"},
    {{"x.zpc"}, Accion::error, "", "", {}, "comando desconocido"},
    {{"X.QUIR"}, Accion::error, "", "", {}, "comando desconocido"},
    {{"Compilar", "a.quir"}, Accion::error, "", "", {}, "comando desconocido"},
    {{""}, Accion::error, "", "", {}, "comando desconocido"},
    {{"ejecutar"}, Accion::error, "", "", {}, "falta archivo de entrada"},
    {{"compilar"}, Accion::error, "", "", {}, "falta archivo de entrada"},
    {{"construir"}, Accion::error, "", "", {}, "falta archivo de entrada"},
    {{"verificar"}, Accion::error, "", "", {}, "falta archivo de entrada"},
    {{"ejecutar", "--ayuda"}, Accion::error, "", "", {}, "extension de entrada incorrecta"},
    {{"ejecutar", "X.QUIR"}, Accion::error, "", "", {}, "extension de entrada incorrecta"},
    {{"ejecutar", "x.zpc"}, Accion::error, "", "", {}, "extension de entrada incorrecta"},
    {{"compilar", "x.zpc"}, Accion::error, "", "", {}, "extension de entrada incorrecta"},
    {{"construir", "x.zpc", "a", "b"},
     Accion::error,
     "",
     "",
     {},
     "extension de entrada incorrecta"},
    {{"verificar", "x.ZPC"}, Accion::error, "", "", {}, "extension de entrada incorrecta"},
    {{"verificar", "a.quir", "x"}, Accion::error, "", "", {}, "argumentos inesperados"},
    {{"verificar", "a.zpc", ""}, Accion::error, "", "", {}, "argumentos inesperados"},
    {{"compilar", "a.quir", "b", "c"}, Accion::error, "", "", {}, "argumentos inesperados"},
    {{"construir", "a.quir", "", ""}, Accion::error, "", "", {}, "argumentos inesperados"},
    {{"compilar", "a.quir", ""}, Accion::error, "", "", {}, "salida vacia"},
    {{"construir", "a.quir", ""}, Accion::error, "", "", {}, "salida vacia"},
};

// Quotes each argument so that an empty one shows in a failure: {"-h", ""} prints as ["-h" "" ].
std::string describir(const Lista& argumentos) {
  std::string s = "[";
  for (const auto& a : argumentos) s += "\"" + a + "\" ";
  return s + "]";
}

// Replaces a final "E" only: "src/aE" with ".exe" becomes "src/a.exe", while "salida" stays. A new
// case whose real output ends in "E" would be changed too, so avoid such names. The text is a
// copy, which leaves the shared table intact for the next extension.
std::string con_extension(std::string texto, const std::string& extension) {
  if (texto.ends_with("E")) texto.replace(texto.size() - 1, 1, extension);
  return texto;
}

// The parameter is the extension with its dot. The plain TESTs below use the same suite name, so a
// test name may not be repeated between the two kinds: both would generate the same class.
class Gramatica : public ::testing::TestWithParam<std::string> {};

TEST_P(Gramatica, FormasAceptadas) {
  const std::string extension = GetParam();
  for (const auto& c : kAceptados) {
    // Designated initializers must follow the order in which PlanCli declares its fields. The
    // message is expected empty even for help and version, since the grammar does not fill it.
    const PlanCli esperado{.accion = c.accion,
                           .fuente = c.fuente,
                           .salida = con_extension(c.salida, extension),
                           .argumentos = c.programa,
                           .error = "",
                           .mensaje = ""};
    EXPECT_EQ(analizar_argumentos(c.argumentos, extension), esperado) << describir(c.argumentos);
  }
}

// Comparing whole plans also proves that nothing read before the failure stays behind: "compilar
// a.quir" with an empty output must not keep "a.quir" as its source.
TEST_P(Gramatica, ErroresEnElOrdenDeLasPruebas) {
  for (const auto& c : kRechazados)
    EXPECT_EQ(analizar_argumentos(c.argumentos, GetParam()), lanzador::plan_error(c.error))
        << describir(c.argumentos);
}

// Test names may hold only letters, digits and underscores, so the dot is cut off: ".exe" is named
// "exe".
INSTANTIATE_TEST_SUITE_P(Extensiones, Gramatica, ::testing::Values(".exe", ".elf"),
                         [](const auto& info) { return info.param.substr(1); });

// The extension must match exactly, with its dot, in lower case and without trailing space. It is
// tested before the arguments, so even an empty list or "--version" fails.
TEST(Gramatica, ExtensionDesconocidaAntesQueTodo) {
  for (const char* extension : {"", ".EXE", "exe", ".elf "})
    for (const Lista& argumentos : {Lista{}, Lista{"--version"}, Lista{"compilar", "a.quir"}})
      EXPECT_EQ(analizar_argumentos(argumentos, extension),
                lanzador::plan_error("plataforma no soportada"))
          << extension << " " << describir(argumentos);
}

// Pins down the value that the rejected cases are compared with; a stray field set by plan_error
// could otherwise go unnoticed there.
TEST(Gramatica, PlanError) {
  const PlanCli p = lanzador::plan_error("salida vacia");
  EXPECT_EQ(p.accion, Accion::error);
  EXPECT_EQ(p.error, "salida vacia");
  EXPECT_TRUE(p.fuente.empty() && p.salida.empty() && p.argumentos.empty() && p.mensaje.empty());
}

TEST(TerminaCon, BytesExactos) {
  using lanzador::termina_con;
  EXPECT_TRUE(termina_con("a.quir", ".quir"));
  EXPECT_TRUE(termina_con(".quir", ".quir"));
  EXPECT_TRUE(termina_con("", ""));
  EXPECT_TRUE(termina_con("x", ""));
  // The text is one byte shorter than the suffix, so the lengths must be compared before the
  // bytes.
  EXPECT_FALSE(termina_con("quir", ".quir"));
  EXPECT_FALSE(termina_con("a.QUIR", ".quir"));
  EXPECT_FALSE(termina_con("a.quir ", ".quir"));
  // The length of 7 is needed: built from the literal alone, the string would end at the zero byte
  // and hold just "a".
  EXPECT_TRUE(termina_con(std::string("a\0.quir", 7), ".quir"));
}

}  // namespace
