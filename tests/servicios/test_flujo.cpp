/*
 * Runs whole flows through ejecutar_flujo and ejecutar_configurado on a temporary installation,
 * with tools whose behaviour a test can order. A flow reserves a directory in the work base,
 * stages the tools there, compiles and verifies, and depending on the action also nativizes,
 * publishes or runs the result, then cleans up. The tests compare the returned record with what is
 * left on disk, since a failed clean-up must name the directories that stay. Injected faults are
 * picked by call number, so they depend on the order in which a flow makes its calls.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "servicios/configuracion.h"
#include "servicios/flujo.h"
#include "servicios/sistema_con_fallos.h"
#include "tests/comun/proceso.h"
#include "tests/herramientas/control_herramientas.h"
#include "tests/herramientas/herramientas_de_prueba.h"
#include "tests/servicios/directorio_temporal.h"

using namespace servicios;
using zovezodid::prueba::nombres_en;
namespace fs = std::filesystem;

namespace {

// Both lists are in byte order, to match the listings they are compared with: "-" sorts before
// ".", so zovezodid-arm.elf precedes zovezodid.elf.
const std::vector<std::string> kCuatroHerramientas = {"compilador.elf", "verificar.elf",
                                                      "zovezodid-arm.elf", "zovezodid.elf"};
const std::vector<std::string> kTrabajoCompleto = {"compilar.log", "programa.elf", "programa.zpc",
                                                   "verificar.log", "zovezodid.log"};

// An installation tree of the test catalogue, a private work base and
// publication directory, and a source that the stand-in compiler turns into
// a module the real nativizer accepts.
class Flujo : public testing::Test {
 protected:
  // Everything is made private because a work base or publication directory that others can enter
  // is refused with -13, as later tests show. The explicit chmod makes the mode independent of the
  // umask.
  void SetUp() override {
    if (herramientas_de_prueba().empty()) GTEST_SKIP() << "no test catalogue in this build";
    for (const std::string& d : {raiz_, trabajo_, pub_, dir_ / "salida", dir_ / "control"}) {
      fs::create_directory(d);
      ::chmod(d.c_str(), 0700);
    }
    ASSERT_TRUE(montar_instalacion(raiz_, "linux-x86_64"));
    escribir_archivo(fuente_, prueba::fuente_que_saluda());
  }

  // An empty salida means that no output was asked for, while std::nullopt stands for a value that
  // is not text; the flow treats the two differently.
  ControlFlujo correr(std::string_view accion, ValorTexto salida = "",
                      const std::vector<std::string>& argumentos = {}) {
    return ejecutar_flujo(raiz_, trabajo_, pub_, accion, fuente_, argumentos, salida, {-1, -1, -1});
  }

  // The one reservation left in the work base.
  std::string reserva() const {
    // Gives an empty string unless exactly one entry is there, so a test that leaves a reservation
    // behind must remove it before the next run that leaves another.
    auto n = nombres_en(trabajo_);
    return n.size() == 1 ? trabajo_ + n[0] + "/" : "";
  }

  // The other members build their paths from dir_, so it must be declared first. They are all
  // constructed before SetUp creates the directories.
  DirectorioTemporal dir_;
  const std::string raiz_ = dir_ / "instalacion/";
  const std::string trabajo_ = dir_ / "trabajo/";
  const std::string pub_ = dir_ / "publicacion/";
  const std::string fuente_ = dir_ / "a.quir";
  const std::string salida_ = dir_ / "salida/a.zpc";
  prueba::ControlHerramientas control_{dir_ / "control"};
};

}  // namespace

TEST_F(Flujo, VerificarYCompilar) {
  EXPECT_EQ(correr("verificar"), resultado_control("completo", 0));
  EXPECT_TRUE(nombres_en(trabajo_).empty());

  ControlFlujo c = correr("compilar", salida_);
  ASSERT_TRUE(c.proceso);
  ControlFlujo esperado = resultado_control("completo", 0);
  esperado.publicado = true;
  esperado.salida = salida_;
  // The pid cannot be known beforehand, so it is taken from the result; every other field is
  // compared with a fixed expectation.
  esperado.proceso = resultado_proceso("terminado", c.proceso->pid, 0);
  EXPECT_EQ(c, esperado);
  EXPECT_EQ(leer_archivo(salida_), leer_archivo(fuente_));
  EXPECT_TRUE(nombres_en(trabajo_).empty());
  EXPECT_TRUE(nombres_en(pub_).empty());
  EXPECT_EQ(bits_de(salida_), 0600u);
}

TEST_F(Flujo, ConstruirConElNativizadorReal) {
  std::string exe = dir_ / "salida/a.exe";
  ControlFlujo c = correr("construir", exe);
  EXPECT_EQ(c.etapa, "completo");
  EXPECT_TRUE(c.publicado);
  EXPECT_EQ(c.limpieza, 0);
  // "MZ" opens a Windows executable, which shows that the nativizer's output was published and not
  // the module.
  EXPECT_EQ(leer_archivo(exe).substr(0, 2), "MZ");
  EXPECT_EQ(bits_de(exe), 0700u);
  EXPECT_TRUE(nombres_en(trabajo_).empty());
  auto traza = control_.traza();
  // The four starts are compiler, verifier, nativizer and publisher, in that order.
  ASSERT_EQ(traza.size(), 4u);
  EXPECT_EQ(traza[2].substr(0, 14), "zovezodid.elf|");
  EXPECT_EQ(traza[3].substr(0, 15), "publicador.elf|");
}

TEST_F(Flujo, EjecutarArrancaElProgramaConstruido) {
  // The built program is a Windows executable: whatever its start gives
  // here, the run records it and removes everything.
  ControlFlujo c = correr("ejecutar", "", {"uno"});
  EXPECT_EQ(c.etapa, "ejecutar");
  ASSERT_TRUE(c.proceso);
  // The step's code is passed on as it is, whether the start failed or the program ended by
  // itself.
  EXPECT_EQ(c.codigo, c.proceso->codigo);
  EXPECT_EQ(c.limpieza, 0);
  EXPECT_EQ(c.directorio, "");
  EXPECT_TRUE(nombres_en(trabajo_).empty());
}

TEST_F(Flujo, HerramientasQueFallan) {
  control_.ordenar("compilador.elf", "salir 1");
  ControlFlujo c = correr("compilar", salida_);
  EXPECT_EQ(c.etapa, "compilar");
  // A tool's exit value becomes the code of the stage that ran it, and the clean-up still runs and
  // reports separately in limpieza.
  EXPECT_EQ(c.codigo, 1);
  EXPECT_FALSE(c.publicado);
  EXPECT_EQ(c.limpieza, 0);
  EXPECT_TRUE(nombres_en(trabajo_).empty());
  EXPECT_FALSE(fs::exists(salida_));
  // Cleared so that the next run gets past the compiler and reaches the publisher.
  control_.ordenar("compilador.elf", "");

  control_.ordenar("publicador.elf", "salir 2");
  c = correr("compilar", salida_);
  EXPECT_EQ(c.etapa, "publicar");
  EXPECT_EQ(c.codigo, 2);
  EXPECT_FALSE(c.publicado);
  EXPECT_EQ(c.salida, "");
  EXPECT_EQ(c.limpieza, 0);
  EXPECT_EQ(c.publicacion, "");
  EXPECT_TRUE(nombres_en(trabajo_).empty());
  EXPECT_TRUE(nombres_en(pub_).empty());
}

TEST_F(Flujo, UnArchivoDeMasEnElDirectorioDeTrabajo) {
  control_.ordenar("compilador.elf", "extra notas.txt");
  ControlFlujo c = correr("verificar");
  EXPECT_EQ(c.etapa, "completo");
  EXPECT_EQ(c.codigo, 0);
  // A file the flow does not know stops the clean-up of the work directory before anything in it
  // is deleted, while the staged tools are still removed. The run itself stays complete with code
  // 0.
  EXPECT_EQ(c.limpieza, -22);
  std::string v = reserva();
  EXPECT_EQ(c.directorio, v);
  EXPECT_EQ(nombres_en(v), (std::vector<std::string>{"trabajo"}));
  EXPECT_EQ(nombres_en(v + "trabajo"), (std::vector<std::string>{"compilar.log", "notas.txt",
                                                              "programa.zpc", "verificar.log"}));
}

TEST_F(Flujo, HerramientaInstaladaAlterada) {
  std::string verificador = raiz_ + "bin/servicios-1.9.8/linux-x86_64/verificar.elf";
  ::chmod(verificador.c_str(), 0700);
  // The content no longer matches what the catalogue expects, so the flow stops while staging and,
  // as the empty trace below shows, starts no tool.
  escribir_archivo(verificador, "otro verificador");
  ControlFlujo esperado = resultado_control("preparar", -1);
  EXPECT_EQ(correr("verificar"), esperado);
  EXPECT_TRUE(nombres_en(trabajo_).empty());
  EXPECT_TRUE(control_.traza().empty());
}

TEST_F(Flujo, ElPublicadorDejaElContenido) {
  control_.ordenar("publicador.elf", "dejar");
  ControlFlujo c = correr("compilar", salida_);
  EXPECT_EQ(c.etapa, "completo");
  EXPECT_EQ(c.codigo, 0);
  EXPECT_TRUE(c.publicado);
  EXPECT_EQ(c.salida, salida_);
  // The publication directory cannot be removed while contenido.tmp is in it. The output is
  // already in place, so publicado stays true and only limpieza carries the failure.
  EXPECT_EQ(c.limpieza, -39);
  ASSERT_FALSE(c.publicacion.empty());
  EXPECT_EQ(nombres_en(c.publicacion), (std::vector<std::string>{"contenido.tmp"}));
  std::string v = reserva();
  EXPECT_EQ(c.directorio, v);
  // The reservation has been emptied but is kept, and directorio names it.
  EXPECT_TRUE(nombres_en(v).empty());
}

TEST_F(Flujo, EntradasRechazadas) {
  struct Caso {
    const char* nombre;
    // The flows run while this array is being initialised; the loop below only compares their
    // records.
    ControlFlujo c;
  } casos[] = {
      {"raiz relativa", ejecutar_flujo("instalacion/", trabajo_, pub_, "compilar", fuente_, {}, salida_, {-1, -1, -1})},
      {"fuente no texto", ejecutar_flujo(raiz_, trabajo_, pub_, "compilar", std::nullopt, {}, salida_, {-1, -1, -1})},
      {"accion desconocida", correr("repl")},
      {"salida igual a la fuente", correr("compilar", fuente_)},
      {"salida en la base de trabajo", correr("construir", trabajo_ + "x/a")},
      {"sin directorio de publicacion", ejecutar_flujo(raiz_, trabajo_, "", "compilar", fuente_, {}, salida_, {-1, -1, -1})},
      {"salida al verificar", correr("verificar", salida_)},
      {"salida no texto al ejecutar", correr("ejecutar", std::nullopt)},
      {"fuente que no es .quir", ejecutar_flujo(raiz_, trabajo_, pub_, "compilar", dir_ / "a.txt", {}, salida_, {-1, -1, -1})},
  };
  for (const auto& c : casos) EXPECT_EQ(c.c, resultado_control("entrada", -22)) << c.nombre;
  EXPECT_TRUE(nombres_en(trabajo_).empty());
  EXPECT_TRUE(control_.traza().empty());

  ::chmod(trabajo_.c_str(), 0755);
  // The input is valid here, so the refusal comes one stage later, at the reservation, because of
  // the base's mode.
  EXPECT_EQ(correr("verificar"), resultado_control("reserva", -13));
  EXPECT_TRUE(nombres_en(trabajo_).empty());
}

TEST_F(Flujo, EsperasFallidasNoQuitanNada) {
  SistemaConFallos so(sistema_activo());
  SistemaEnUso en_uso(so);
  // The built program: its start and its wait answered here.
  so.fallar(Operacion::w17b_iniciar17, 4242, 4);
  so.fallar(Operacion::w17b_esperar17, -10, 4);
  ControlFlujo c = correr("ejecutar");
  EXPECT_EQ(c.etapa, "ejecutar");
  EXPECT_EQ(c.codigo, -10);
  EXPECT_EQ(c.proceso, resultado_proceso("esperar", 4242, -10));
  // After a failed wait the process may still be running, so nothing it could be using is deleted:
  // tools, work files and reservation all stay.
  EXPECT_EQ(c.limpieza, -16);
  std::string v = reserva();
  EXPECT_EQ(c.directorio, v);
  EXPECT_EQ(nombres_en(v + "herramientas"), kCuatroHerramientas);
  EXPECT_EQ(nombres_en(v + "trabajo"), kTrabajoCompleto);
  // Makes room for the next reservation, since reserva() needs a single entry.
  fs::remove_all(v);

  // The publisher.
  control_.ordenar("publicador.elf", "nada");
  // This flow does not nativize, so its third wait is the publisher's. The count starts again from
  // this call.
  so.fallar(Operacion::w17b_esperar17, -10, 3);
  c = correr("compilar", salida_);
  ASSERT_TRUE(c.proceso);
  EXPECT_EQ(c.etapa, "publicar");
  EXPECT_EQ(c.codigo, -10);
  EXPECT_EQ(c.proceso->etapa, "esperar");
  EXPECT_EQ(c.limpieza, -16);
  ASSERT_FALSE(c.publicacion.empty());
  EXPECT_EQ(nombres_en(c.publicacion), (std::vector<std::string>{"contenido.tmp", "publicador.elf"}));
  v = reserva();
  EXPECT_EQ(c.directorio, v);
  EXPECT_EQ(nombres_en(v + "herramientas"), kCuatroHerramientas);
  EXPECT_EQ(nombres_en(v + "trabajo"), (std::vector<std::string>{"compilar.log", "programa.zpc", "verificar.log"}));
  // The publisher was really started, and only its wait was replaced; this collects it.
  EXPECT_EQ(sistema_activo().w17b_esperar17(c.proceso->pid), 0);
}

TEST_F(Flujo, FallosDeLaLimpiezaFinal) {
  SistemaConFallos so(sistema_activo());
  SistemaEnUso en_uso(so);
  // The first deletion in the work directory fails, and so does the first of
  // the staged tools: the first code is kept, both removals ran, and the
  // reservation stays.
  so.fallar(Operacion::w13_fs_23, -5, 1);
  // The second deletion is already one of the staged tools, because the work directory's clean-up
  // gave up after its first failure.
  so.fallar(Operacion::w13_fs_23, -6, 2);
  ControlFlujo c = correr("verificar");
  EXPECT_EQ(c.etapa, "completo");
  EXPECT_EQ(c.limpieza, -5);
  std::string v = reserva();
  EXPECT_EQ(c.directorio, v);
  EXPECT_EQ(nombres_en(v + "trabajo").size(), 3u);
  // The staged tools are treated differently from the work files: their removal goes on past the
  // failing one, so only that one remains.
  EXPECT_EQ(nombres_en(v + "herramientas"), (std::vector<std::string>{"zovezodid-arm.elf"}));
  // Only the staging directory's removal was tried: the work directory's
  // clean-up stopped at its failing file, and nothing is released.
  EXPECT_EQ(so.llamadas(Operacion::w13_fs_24), 1);
  fs::remove_all(v);
  so.quitar_fallos();

  // Only the release fails.
  so.fallar(Operacion::w13_fs_24, -39, 3);
  c = correr("verificar");
  EXPECT_EQ(c.limpieza, -39);
  v = reserva();
  EXPECT_EQ(c.directorio, v);
  EXPECT_TRUE(nombres_en(v).empty());
}

TEST_F(Flujo, LoQueDejanUnaReservaYUnaPreparacionFallidas) {
  SistemaConFallos so(sistema_activo());
  SistemaEnUso en_uso(so);
  // The new reservation cannot be made private, nor removed again.
  so.fallar(Operacion::w110n_permisos_ruta, -1, 1);
  so.fallar(Operacion::w13_fs_24, -39, 1);
  ControlFlujo c = correr("verificar");
  std::string v = reserva();
  ControlFlujo esperado = resultado_control("reserva", -1);
  // codigo keeps the reason the reservation failed, and limpieza the reason it could not be
  // undone.
  esperado.limpieza = -39;
  esperado.directorio = v;
  EXPECT_EQ(c, esperado);
  EXPECT_TRUE(nombres_en(v).empty());
  fs::remove(v);

  // The staging stops on a digest and cannot remove its copy: V stays.
  std::string verificador = raiz_ + "bin/servicios-1.9.8/linux-x86_64/verificar.elf";
  ::chmod(verificador.c_str(), 0700);
  escribir_archivo(verificador, "otro verificador");
  so.fallar(Operacion::w13_fs_23, -5, 1);
  c = correr("verificar");
  v = reserva();
  esperado = resultado_control("preparar", -1);
  esperado.limpieza = -5;
  esperado.directorio = v;
  EXPECT_EQ(c, esperado);
  // The rejected copy is the only tool left; the flow could not delete it and so keeps the
  // reservation around it.
  EXPECT_EQ(nombres_en(v + "herramientas"), (std::vector<std::string>{"verificar.elf"}));
}

TEST_F(Flujo, PlataformaNoSoportada) {
  SistemaConFallos so(sistema_activo());
  SistemaEnUso en_uso(so);
  so.fallar(Operacion::w16d_sistema, -1);
  EXPECT_EQ(correr("verificar"), resultado_control("plataforma", -50));
}

TEST_F(Flujo, EjecucionConfigurada) {
  // A rule pairs an output directory with the publication directory used for it.
  std::vector<ReglaPublicacion> reglas = {{dir_ / "salida", pub_}};
  auto antes = fs::current_path();
  // Relative paths are resolved against the current directory, so it is moved for these two runs
  // and put back afterwards for the other tests of the process.
  fs::current_path(dir_.ruta());
  ControlFlujo c = ejecutar_configurado(raiz_, trabajo_, reglas, "compilar", "./a.quir", {},
                                        "salida/b.zpc", {-1, -1, -1});
  EXPECT_EQ(c.etapa, "completo");
  EXPECT_TRUE(c.publicado);
  EXPECT_EQ(c.salida, dir_ / "salida/b.zpc");
  // With no rules, nothing covers the output directory, and the run is refused with -18 before any
  // tool starts.
  EXPECT_EQ(ejecutar_configurado(raiz_, trabajo_, {}, "compilar", "a.quir", {}, "salida/c.zpc", {-1, -1, -1}),
            resultado_control("configuracion", -18));
  fs::current_path(antes);

  EXPECT_EQ(ejecutar_configurado(raiz_, trabajo_, {{dir_ / "salida", dir_ / "falta"}}, "compilar", fuente_, {},
                                 salida_, {-1, -1, -1}),
            resultado_control("configuracion", -2));
  ::chmod(pub_.c_str(), 0750);
  EXPECT_EQ(ejecutar_configurado(raiz_, trabajo_, reglas, "compilar", fuente_, {}, salida_, {-1, -1, -1}),
            resultado_control("configuracion", -13));
  // Not publishing: the publication directories are not looked at.
  EXPECT_EQ(ejecutar_configurado(raiz_, trabajo_, reglas, "verificar", fuente_, {}, "", {-1, -1, -1}),
            resultado_control("completo", 0));
  ::chmod(trabajo_.c_str(), 0755);
  // The same mode gave stage "reserva" when ejecutar_flujo was called directly; the configured run
  // finds it earlier.
  EXPECT_EQ(ejecutar_configurado(raiz_, trabajo_, {}, "verificar", fuente_, {}, "", {-1, -1, -1}),
            resultado_control("configuracion", -13));
  EXPECT_TRUE(nombres_en(trabajo_).empty());
  // Only the two complete runs started tools, three and two; the refused ones add nothing.
  EXPECT_EQ(control_.traza().size(), 5u);  // compile, verify, publish; then compile, verify

  SistemaConFallos so(sistema_activo());
  SistemaEnUso en_uso(so);
  // The source path is absolute, yet an unreadable current directory still ends the run, and its
  // -2 is reported as -22.
  so.fallar(Operacion::w16c_cwd, -2);
  EXPECT_EQ(ejecutar_configurado(raiz_, trabajo_, {}, "verificar", fuente_, {}, "", {-1, -1, -1}),
            resultado_control("configuracion", -22));
  // The first query is answered normally and the second fails. The work base still has mode 0755
  // here, so getting "plataforma" instead of -13 shows that the platform is checked before the
  // directory's mode.
  so.fallar(Operacion::w16d_sistema, -1, 2);
  EXPECT_EQ(ejecutar_configurado(raiz_, trabajo_, {}, "verificar", fuente_, {}, "", {-1, -1, -1}),
            resultado_control("plataforma", -50));
}
