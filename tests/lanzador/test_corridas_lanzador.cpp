// The built launcher against a fixture installation tree: the stand-in
// compiler, verifier and publisher, and the real zovezodid behind the
// stand-in nativizer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/comun/proceso.h"
#include "tests/lanzador/corrida_prueba.h"
#include "tests/lanzador/lanzar.h"

namespace {

using prueba_lanzador::CorridaPrueba;
using prueba_lanzador::lanzar;
using zovezodid::prueba::escribir_archivo;
using zovezodid::prueba::existe;
using zovezodid::prueba::leer_archivo;
using zovezodid::prueba::OpcionesProceso;
using zovezodid::prueba::ResultadoProceso;
using Lista = std::vector<std::string>;

// Ends with the space before the step name, so a full failure line is this prefix, then for
// example "compilar codigo=2 control=2 limpieza=0" and a newline.
const std::string kPrefijo = "Quivrena: error de ejecucion: CLI nativo candidato: ";

// Standard error must be empty as well, so a run that succeeds but prints a diagnostic still fails
// the test.
void esperar_exito(const ResultadoProceso& r, const std::string& salida = "") {
  EXPECT_EQ(r.estado, 0);
  EXPECT_EQ(r.salida, salida);
  EXPECT_EQ(r.error, "");
}

// The launcher ends with status 1 whatever code the step had; that code appears only in the line.
// Both streams are compared whole, so extra text on either one fails the check.
void esperar_fallo(const ResultadoProceso& r, const std::string& linea) {
  EXPECT_EQ(r.estado, 1);
  EXPECT_EQ(r.salida, "");
  EXPECT_EQ(r.error, kPrefijo + linea + "\n");
}

OpcionesProceso con_entrada(const std::string& archivo) {
  OpcionesProceso o;
  o.archivo_entrada = archivo;
  return o;
}

class Corrida : public CorridaPrueba {
 protected:
  // The tools each run started, without the permission bits they recorded.
  Lista corridas() const {
    // Cuts at the last "|modo=", so the same text inside an earlier argument is kept. An entry
    // without it stays whole, because rfind then gives npos.
    Lista r;
    for (std::string l : control_.traza()) r.push_back(l.substr(0, l.rfind("|modo=")));
    return r;
  }
};

TEST_F(Corrida, VerificarUnaFuenteYUnModulo) {
  const std::string fuente = obra("a.quir");
  escribir_archivo(fuente, "fuente");
  esperar_exito(lanzar({"verificar", fuente}, entorno(false)));
  const std::string modulo = obra("m.zpc");
  escribir_archivo(modulo, "modulo");
  esperar_exito(lanzar({"verificar", modulo}, entorno(false)));
  const Lista c = corridas();
  // The source takes two tools, compiler then verifier; the module goes straight to the verifier,
  // which makes three.
  ASSERT_EQ(c.size(), 3u);
  // "compilador.elf|" is 15 characters long, so the search from 15 starts at the source path and
  // finds the bar that closes it. Without that bar, npos + 1 wraps to 0 and the empty substring
  // fails the comparison.
  EXPECT_EQ(c[0].substr(0, c[0].find('|', 15) + 1), "compilador.elf|" + fuente + "|");
  EXPECT_TRUE(c[1].starts_with("verificar.elf|")) << c[1];
  EXPECT_EQ(c[2], "verificar.elf|" + modulo);
}

TEST_F(Corrida, CompilarPublicaElModulo) {
  const std::string fuente = obra("a.quir");
  escribir_archivo(fuente, "el modulo de a");
  // With no output named, the module lands beside its source, a.quir giving a.zpc.
  esperar_exito(lanzar({"compilar", fuente}, entorno()));
  EXPECT_EQ(leer_archivo(obra("a.zpc")), "el modulo de a");
  // A given output, relative to the current directory.
  OpcionesProceso en_obra;
  en_obra.directorio = obra("");
  esperar_exito(lanzar({"compilar", "a.quir", "otro.zpc"}, entorno(), en_obra));
  EXPECT_EQ(leer_archivo(obra("otro.zpc")), "el modulo de a");
}

TEST_F(Corrida, CompilarSinReglaDePublicacion) {
  const std::string fuente = obra("a.quir");
  escribir_archivo(fuente, "x");
  // Two ways to the same code: first no rule is configured at all, then there is one but the
  // output lies outside its prefix, obra().
  esperar_fallo(lanzar({"compilar", fuente}, entorno(false)),
                "configuracion codigo=-18 control=-18 limpieza=0");
  esperar_fallo(lanzar({"construir", fuente, "/tmp/fuera-de-la-regla.elf"}, entorno()),
                "configuracion codigo=-18 control=-18 limpieza=0");
  // An empty trace shows that both runs were refused before any tool started.
  EXPECT_EQ(corridas(), Lista{});
  EXPECT_FALSE(existe(obra("a.zpc")));
}

TEST_F(Corrida, EtapaFallidaDeUnaHerramienta) {
  const std::string fuente = obra("a.quir");
  escribir_archivo(fuente, "x");
  control_.ordenar("compilador.elf", "salir 2");
  esperar_fallo(lanzar({"compilar", fuente}, entorno()), "compilar codigo=2 control=2 limpieza=0");
  // Clears the order, so that the next run gets past the compiler and reaches the verifier.
  control_.ordenar("compilador.elf", "");
  // The doubled backslash puts a backslash and an n in the order, not a newline.
  control_.ordenar("verificar.elf", "log p-code invalido\\n");
  esperar_fallo(lanzar({fuente}, entorno()), "verificar codigo=-5 control=-5 limpieza=0");
  EXPECT_FALSE(existe(obra("a.zpc")));
}

TEST_F(Corrida, EjecutarUnProgramaQueTerminaCon3) {
  const std::string fuente = obra("a.quir");
  escribir_archivo(fuente, "x");
  control_.ordenar("zovezodid.elf", "copiar " HIJO_PRUEBA);
  esperar_fallo(lanzar({"ejecutar", fuente, "salir", "3"}, entorno()),
                "ejecutar codigo=3 control=3 limpieza=0");
  // A source with no command before it is run as with ejecutar, and needs no publication rule.
  // Status 255 is reported as 255, not as -1.
  esperar_fallo(lanzar({fuente, "salir", "255"}, entorno(false)),
                "ejecutar codigo=255 control=255 limpieza=0");
}

TEST_F(Corrida, EjecutarPasaArgumentosYDescriptores) {
  const std::string fuente = obra("a.quir");
  escribir_archivo(fuente, "x");
  control_.ordenar("zovezodid.elf", "copiar " HIJO_PRUEBA);
  const auto r = lanzar({fuente, "args", "--version", "", "a b", "ñ"}, entorno());
  EXPECT_EQ(r.estado, 0);
  EXPECT_EQ(r.error, "");
  // The child prints each argument as its length in bytes, a colon and the text: the empty one
  // gives "0:" and "ñ", two bytes in UTF-8, gives "2:ñ". Only the end is compared, since other
  // output comes first.
  EXPECT_TRUE(r.salida.ends_with("\n4:args\n9:--version\n0:\n3:a b\n2:ñ\n")) << r.salida;

  const std::string entrada = obra("entrada");
  escribir_archivo(entrada, "por la entrada estandar\n");
  esperar_exito(lanzar({"ejecutar", fuente, "eco"}, entorno(), con_entrada(entrada)),
                "por la entrada estandar\n");
  const auto e = lanzar({fuente, "error", "al error"}, entorno());
  // The program's text arrives alone, with no line of the launcher's added.
  EXPECT_EQ(e.error, "al error");
}

TEST_F(Corrida, ReplConYSinPrompt) {
  control_.ordenar("zovezodid.elf", "copiar " REPL_PRUEBA);
  const std::string entrada = obra("entrada");
  escribir_archivo(entrada, "1 + 1\nimprimir(2)\n");
  // No arguments at all means the same as "repl". Two input lines give three prompts, as the last
  // is written before the read that meets the end of input.
  for (const Lista& argumentos : {Lista{}, Lista{"repl"}})
    esperar_exito(lanzar(argumentos, entorno(false), con_entrada(entrada)),
                  "quivrena> = 1 + 1\nquivrena> = imprimir(2)\nquivrena> ");
  esperar_exito(lanzar({"repl", "--sin-prompt"}, entorno(false), con_entrada(entrada)),
                "= 1 + 1\n= imprimir(2)\n");
  // Each of the three runs compiled the installation's REPL source once.
  const std::string repl = raiz() + "herramientas/repl.quir";
  int compilaciones = 0;
  for (const std::string& c : corridas()) {
    // The trace also holds the other tools of each run, so only compiler entries are counted.
    if (c.starts_with("compilador.elf|")) {
      EXPECT_TRUE(c.starts_with("compilador.elf|" + repl + "|")) << c;
      ++compilaciones;
    }
  }
  EXPECT_EQ(compilaciones, 3);
  EXPECT_EQ(leer_archivo(repl), prueba_lanzador::kReplFuente);
}

TEST_F(Corrida, ReplQueTerminaCon2) {
  control_.ordenar("zovezodid.elf", "copiar " REPL_PRUEBA);
  const std::string entrada = obra("entrada");
  escribir_archivo(entrada, "salir 2\n");
  const auto r = lanzar({"repl", "--sin-prompt"}, entorno(), con_entrada(entrada));
  EXPECT_EQ(r.estado, 1);
  EXPECT_EQ(r.error, kPrefijo + "ejecutar codigo=2 control=2 limpieza=0\n");
}

// The stand-in compiler ends with 99 when it cannot read its source.
TEST_F(Corrida, ReplSinFuenteInstalada) {
  ASSERT_EQ(::unlink((raiz() + "herramientas/repl.quir").c_str()), 0);
  // The missing source surfaces as a failing compile step, not as a configuration error.
  esperar_fallo(lanzar({"repl"}, entorno()), "compilar codigo=99 control=99 limpieza=0");
}

}  // namespace
