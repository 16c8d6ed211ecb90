// Failures after the first creation, injected through the fault-injecting
// system layer: whatever the run created is removed again, last first.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "instalador/creacion.h"
#include "instalador/instalacion.h"
#include "instalador/principal.h"
#include "servicios/sistema_con_fallos.h"
#include "servicios/sistema_linux.h"
#include "tests/comun/proceso.h"
#include "tests/instalador/escenario.h"

using namespace instalador;
using namespace instalador::prueba;
using servicios::Operacion;

namespace {

// The fault-injecting layer with a record of every removal and two hooks.
class SistemaDePrueba : public servicios::SistemaConFallos {
 public:
  using SistemaConFallos::SistemaConFallos;

  std::vector<std::string> eliminados;  // "f " or "d " and the path, in order
  std::function<void(const std::string&)> tras_crear_directorio;
  std::function<void(const std::string&, int64_t)> antes_de_abrir;

 protected:
  int64_t hacer_w13_fs_22(std::string_view ruta) override {
    int64_t r = SistemaConFallos::hacer_w13_fs_22(ruta);
    if (r == 0 && tras_crear_directorio) tras_crear_directorio(std::string(ruta));
    return r;
  }
  int64_t hacer_w13_fs_23(std::string_view ruta) override {
    eliminados.push_back("f " + std::string(ruta));
    return SistemaConFallos::hacer_w13_fs_23(ruta);
  }
  int64_t hacer_w13_fs_24(std::string_view ruta) override {
    eliminados.push_back("d " + std::string(ruta));
    return SistemaConFallos::hacer_w13_fs_24(ruta);
  }
  int64_t hacer_w15b_abrir(std::string_view ruta, int64_t modo) override {
    if (antes_de_abrir) antes_de_abrir(std::string(ruta), modo);
    return SistemaConFallos::hacer_w15b_abrir(ruta, modo);
  }
};

// The REPL script of the release tree changes between its check and its
// copy (its second opening).
void cambiar_repl_antes_de_copiarlo(SistemaDePrueba& so, const Escenario& e) {
  const std::string repl = e.origen + "/herramientas/repl.quir";
  so.antes_de_abrir = [repl, veces = 0](const std::string& ruta, int64_t) mutable {
    if (ruta == repl && ++veces == 2) {
      ::chmod(repl.c_str(), 0600);
      escribir_archivo(repl, "otro repl\n");
    }
  };
}

class Deshacer : public testing::Test {
 protected:
  void SetUp() override {
    if (!e.listo) GTEST_SKIP() << "no test catalogue in this build";
  }

  ResultadoInstalador instalar() {
    return ejecutar_instalacion(e.origen, e.destino, e.huella_lanzador, e.huella_repl);
  }

  Escenario e;
  servicios::SistemaLinux linux_;
  SistemaDePrueba so{linux_};
  servicios::SistemaEnUso en_uso{so};
};

// The removals of a complete roll-back, in order.
std::vector<std::string> eliminaciones_completas(const std::string& raiz) {
  std::vector<std::string> r;
  for (auto f = kArchivos.rbegin(); f != kArchivos.rend(); ++f) r.push_back("f " + raiz + "/" + *f);
  for (auto d = kDirectorios.rbegin(); d != kDirectorios.rend(); ++d)
    r.push_back("d " + raiz + "/" + *d);
  r.push_back("d " + raiz);
  return r;
}

}  // namespace

TEST_F(Deshacer, CopiaDistintaSeQuitaPrimeroYLaRaizAlFinal) {
  cambiar_repl_antes_de_copiarlo(so, e);
  EXPECT_EQ(instalar(), resultado_instalador("copiar", -1, 0));
  EXPECT_EQ(so.eliminados, eliminaciones_completas(e.destino));
  EXPECT_TRUE(std::filesystem::is_empty(e.padre));
}

TEST_F(Deshacer, UnaEliminacionFallidaDaLimpiezaYLasDemasSeIntentan) {
  struct Caso {
    Operacion op;
    int64_t k;
    int64_t codigo;
    std::vector<std::string> queda;  // below the parent, besides the root
  };
  const std::vector<Caso> casos = {
      {Operacion::w13_fs_23, 2, -5, {"/q/bin", "/q/bin/quivrena-candidato.elf"}},
      {Operacion::w13_fs_23,
       7,
       -16,
       {"/q/bin", "/q/bin/servicios-1.9.8", "/q/bin/servicios-1.9.8/linux-x86_64",
        "/q/bin/servicios-1.9.8/linux-x86_64/compilador.elf"}},
      {Operacion::w13_fs_24, 1, -16, {"/q/publicacion"}},
      {Operacion::w13_fs_24, 9, -5, {}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.op)) + " " + std::to_string(c.k));
    Escenario esc;
    servicios::SistemaLinux linux_c;
    SistemaDePrueba so_c{linux_c};
    servicios::SistemaEnUso uso{so_c};
    cambiar_repl_antes_de_copiarlo(so_c, esc);
    so_c.fallar(c.op, c.codigo, c.k);
    EXPECT_EQ(ejecutar_instalacion(esc.origen, esc.destino, esc.huella_lanzador, esc.huella_repl),
              resultado_instalador("copiar", -1, c.codigo));
    // Every removal was attempted.
    EXPECT_EQ(so_c.eliminados, eliminaciones_completas(esc.destino));
    std::vector<std::string> queda = {"/q"};
    queda.insert(queda.end(), c.queda.begin(), c.queda.end());
    std::vector<std::string> hay;
    for (const auto& [ruta, _] : instantanea(esc.padre)) hay.push_back(ruta);
    std::sort(queda.begin(), queda.end());
    EXPECT_EQ(hay, queda);
  }
}

TEST_F(Deshacer, EntradaAjenaEnUnDirectorioCreadoDejaLaRaiz) {
  const std::string ajeno = e.destino + "/reservas/ajeno";
  so.tras_crear_directorio = [ajeno](const std::string& ruta) {
    if (ruta + "/ajeno" == ajeno) escribir_archivo(ajeno, "de otro proceso");
  };
  cambiar_repl_antes_de_copiarlo(so, e);
  EXPECT_EQ(instalar(), resultado_instalador("copiar", -1, -39));
  EXPECT_EQ(so.eliminados, eliminaciones_completas(e.destino));
  std::vector<std::string> hay;
  for (const auto& [ruta, _] : instantanea(e.padre)) hay.push_back(ruta);
  EXPECT_EQ(hay, (std::vector<std::string>{"/q", "/q/reservas", "/q/reservas/ajeno"}));
}

namespace {

// Leaves this process no memory to grow into: the address space limited to
// what it maps now, and every free piece of its heap taken, each piece
// chained to the one before so that none is left unused.
void* tomado = nullptr;
void agotar_memoria() {
  zovezodid::prueba::limitar_espacio(0);
  while (void* p = std::malloc(64)) {
    *static_cast<void**>(p) = tomado;
    tomado = p;
  }
}

}  // namespace

// Memory runs out as the launcher's copy is created, where no limit from
// outside can make it run out: the copy fails with -12, and the roll-back,
// which has only the reserve, removes everything before the line is written.
TEST_F(Deshacer, SinMemoriaAlCopiarSeDeshaceTodo) {
  const std::string lanzador = e.destino + "/bin/quivrena-candidato.elf";
  so.antes_de_abrir = [lanzador](const std::string& ruta, int64_t modo) {
    if (ruta == lanzador && modo == 4) agotar_memoria();
  };
  std::vector<std::string> args = {"veltrano", e.origen, e.destino, e.huella_lanzador,
                                   e.huella_repl};
  std::vector<const char*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  EXPECT_EXIT(principal_instalador(5, argv.data()), testing::ExitedWithCode(1),
              testing::StrEq("Quivrena: error de ejecucion: " +
                             mensaje_de_fallo(resultado_instalador("copiar", -12, 0)) + "\n"));
  EXPECT_TRUE(std::filesystem::is_empty(e.padre));
}

TEST_F(Deshacer, SinPlataformaNoSeMiraNada) {
  so.fallar(Operacion::w16d_sistema, -1);
  EXPECT_EQ(instalar(), resultado_instalador("plataforma", -50, 0));
  EXPECT_EQ(so.llamadas(Operacion::w14b_estado), 0);
  EXPECT_EQ(so.llamadas(Operacion::w15b_abrir), 0);
  EXPECT_TRUE(std::filesystem::is_empty(e.padre));
}

namespace {

struct Llamada {
  Operacion op;
  const char* etapa;
  // The code the run reports when it is not the failing call's own: a
  // status failure of a source or of the installed publisher is -22, of
  // the publisher's mode check -13.
  int64_t codigo = 0;
  // Failed in turn. Of the pieces of a large file only the first two and
  // the last two are: the ones between go through the same steps.
  bool probar = true;
};

// Reads that take a file of n bytes in pieces of 65,536, the empty read at
// the end included.
int64_t lecturas(int64_t n) { return (n + 65535) / 65536 + 1; }

bool pieza_probada(int64_t i, int64_t piezas) { return i < 2 || i >= piezas - 2; }

// The calls of a successful linux-x86_64 run, in order, each with the step
// a failure of it ends in; last, the write of the success line.
std::vector<Llamada> guion(const Escenario& e) {
  std::vector<Llamada> g;
  auto poner = [&g](Operacion op, const char* etapa, int64_t codigo = 0) {
    g.push_back({op, etapa, codigo});
  };
  auto hash = [&](const char* etapa, int64_t n) {
    poner(Operacion::w15b_abrir, etapa);
    for (int64_t i = 0, piezas = lecturas(n); i < piezas; ++i)
      g.push_back({Operacion::w15c_leer, etapa, 0, pieza_probada(i, piezas)});
    poner(Operacion::w15b_cerrar, etapa);
  };
  std::vector<int64_t> tamano;
  for (const std::string& f : kArchivos)
    tamano.push_back(static_cast<int64_t>(std::filesystem::file_size(e.origen + "/" + f)));

  poner(Operacion::w14b_estado, "padre");
  for (int64_t n : tamano) {
    poner(Operacion::w14b_estado, "origen", -22);
    hash("origen", n);
  }
  for (size_t i = 0; i <= kDirectorios.size(); ++i) {
    poner(Operacion::w13_fs_22, "crear");
    poner(Operacion::w110n_permisos_ruta, "crear");
  }
  for (int64_t n : tamano) {
    poner(Operacion::w15b_abrir, "copiar");
    poner(Operacion::w15b_abrir, "copiar");
    poner(Operacion::w110n_permisos_ruta, "copiar");
    for (int64_t i = 0, piezas = lecturas(n) - 1; i < piezas; ++i) {
      bool probar = pieza_probada(i, piezas);
      g.push_back({Operacion::w15c_leer, "copiar", 0, probar});
      g.push_back({Operacion::w15c_escribir, "copiar", 0, probar});
    }
    poner(Operacion::w15c_leer, "copiar");
    poner(Operacion::w15d_sincronizar, "copiar");
    poner(Operacion::w15b_cerrar, "copiar");
    poner(Operacion::w15b_cerrar, "copiar");
    hash("copiar", n);
    poner(Operacion::w110n_permisos_ruta, "copiar");
  }
  for (size_t i = 0; i < 4; ++i) hash("verificar", tamano[i]);
  poner(Operacion::w14b_estado, "verificar", -22);
  hash("verificar", tamano[4]);
  poner(Operacion::w14b_estado, "verificar", -13);
  // A failed success line ends the process with no message and the tree
  // in place; the child-process tests cover it.
  g.push_back({Operacion::w15c_escribir, "", 0, false});
  return g;
}

// What the failing call answers: a code of the system, which the run
// reports unchanged.
struct Inyeccion {
  Operacion op;
  const char* nombre;
  int64_t respuesta;
};

const Inyeccion kInyecciones[] = {
    {Operacion::w13_fs_22, "mkdir", -28},
    {Operacion::w110n_permisos_ruta, "chmod", -30},
    {Operacion::w15b_abrir, "abrir", -24},
    {Operacion::w15c_escribir, "escribir", -27},
    {Operacion::w15d_sincronizar, "sincronizar", -121},
    {Operacion::w15b_cerrar, "cerrar", -9},
    {Operacion::w15c_leer, "leer", -74},
    {Operacion::w14b_estado, "estado", -5},
};

void PrintTo(const Inyeccion& i, std::ostream* os) { *os << i.nombre; }

class FalloEnCadaLlamada : public Deshacer, public testing::WithParamInterface<Inyeccion> {};

}  // namespace

// A successful run makes exactly the calls of the script, and a failure of
// any one of them ends in its step with its code, the destination as absent
// as before and the release tree untouched.
TEST_P(FalloEnCadaLlamada, DejaElDestinoComoEstaba) {
  const Inyeccion& i = GetParam();
  std::vector<Llamada> g = guion(e);
  int64_t previstas =
      std::count_if(g.begin(), g.end(), [&](const Llamada& l) { return l.op == i.op; });

  std::vector<std::string> args = {"veltrano", e.origen, e.destino, e.huella_lanzador,
                                   e.huella_repl};
  std::vector<const char*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  auto origen_antes = instantanea(e.origen);

  int64_t antes = so.llamadas(i.op);
  testing::internal::CaptureStdout();
  principal_instalador(5, argv.data());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "INSTALACION CANDIDATA OK\n");
  ASSERT_EQ(so.llamadas(i.op) - antes, previstas);
  std::filesystem::remove_all(e.destino);

  int64_t k = 0;
  for (const Llamada& l : g) {
    if (l.op != i.op) continue;
    ++k;
    if (!l.probar) continue;
    SCOPED_TRACE(std::string(i.nombre) + " " + std::to_string(k));
    // The run ends inside a forked child; its counts do not reach this
    // process, so each rule counts from the same place.
    so.fallar(i.op, i.respuesta, k);
    ResultadoInstalador esperado =
        resultado_instalador(l.etapa, l.codigo != 0 ? l.codigo : i.respuesta, 0);
    EXPECT_EXIT(
        principal_instalador(5, argv.data()), testing::ExitedWithCode(1),
        testing::StrEq("Quivrena: error de ejecucion: " + mensaje_de_fallo(esperado) + "\n"));
    so.quitar_fallos();
    EXPECT_TRUE(std::filesystem::is_empty(e.padre));
    std::filesystem::remove_all(e.destino);
  }
  EXPECT_EQ(instantanea(e.origen), origen_antes);
}

INSTANTIATE_TEST_SUITE_P(Instalador, FalloEnCadaLlamada, testing::ValuesIn(kInyecciones),
                         [](const testing::TestParamInfo<Inyeccion>& p) {
                           return std::string(p.param.nombre);
                         });

// Under the Windows rules no mode is set: directories and copies keep what
// the system gave them.
TEST_F(Deshacer, ConLaBanderaDeWindowsNoSeCambiaNingunModo) {
  std::vector<std::string> creados, copiados;
  const std::string dir = e.padre + "/w";
  EXPECT_EQ(crear_directorio_registrado(dir, creados, true), 0);
  const std::string repl = e.origen + "/herramientas/repl.quir";
  EXPECT_EQ(copiar_y_verificar(repl, dir + "/repl.quir", e.huella_repl, 0400, copiados, true), 0);
  EXPECT_EQ(copiar_y_verificar(repl, dir + "/otro", std::string(64, 'a'), 0400, copiados, true),
            -1);
  EXPECT_EQ(so.llamadas(Operacion::w110n_permisos_ruta), 0);
  EXPECT_EQ(creados, std::vector<std::string>{dir});
  EXPECT_EQ(copiados, (std::vector<std::string>{dir + "/repl.quir", dir + "/otro"}));
  EXPECT_EQ(bits_de(dir + "/repl.quir"), 0600u);  // as the layer creates files

  EXPECT_EQ(deshacer_instalacion(copiados, creados), 0);
  EXPECT_TRUE(std::filesystem::is_empty(e.padre));
}

namespace {

// A Linux system on aarch64.
class SistemaArm64 : public servicios::SistemaConFallos {
 public:
  using SistemaConFallos::SistemaConFallos;

 protected:
  servicios::Resultado<std::string> hacer_w16d_sistema(int64_t n) override {
    if (n == 4) return {.valor = "aarch64"};
    return SistemaConFallos::hacer_w16d_sistema(n);
  }
};

}  // namespace

TEST(OtraPlataforma, Arm64InstalaSusHerramientasYSuPublicador) {
  Escenario e("linux-arm64");
  if (!e.listo) GTEST_SKIP() << "no test catalogue in this build";
  servicios::SistemaLinux linux_;
  SistemaArm64 so{linux_};
  servicios::SistemaEnUso en_uso{so};
  EXPECT_EQ(ejecutar_instalacion(e.origen, e.destino, e.huella_lanzador, e.huella_repl),
            resultado_instalador("completo", 0, 0));
  for (const char* f : {"bin/servicios-1.9.8/linux-arm64/zovezodid.elf",
                        "bin/servicios-1.9.8/linux-arm64/zovezodid-arm.elf",
                        "bin/publicadores-n3/linux-arm64/publicador.elf"}) {
    EXPECT_EQ(leer_archivo(e.destino + "/" + f), leer_archivo(e.origen + "/" + f)) << f;
    EXPECT_EQ(bits_de(e.destino + "/" + f), 0500u) << f;
  }
  EXPECT_FALSE(std::filesystem::exists(e.destino + "/bin/servicios-1.9.8/linux-x86_64"));

  // The x86-64 tools do not pass as arm64 ones.
  Escenario x86;
  ASSERT_TRUE(x86.listo);
  EXPECT_EQ(ejecutar_instalacion(x86.origen, x86.destino, x86.huella_lanzador, x86.huella_repl),
            resultado_instalador("origen", -22, 0));
}
