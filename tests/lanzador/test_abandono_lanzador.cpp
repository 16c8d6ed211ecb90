// The built launcher stopped in the middle of a run: by SIGINT, SIGTERM or
// SIGHUP it ends the child it waits for, waits for it, cleans up as after any
// failing run and reports the step with code -4; a Ctrl-C while the built
// program runs is that program's own. Only SIGKILL leaves its reservation.
// The fixture checks after each test that the work base and the
// publication directory hold nothing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <regex>
#include <string>
#include <vector>

#include "tests/comun/proceso.h"
#include "tests/lanzador/corrida_prueba.h"

namespace {

using prueba_lanzador::CorridaPrueba;
using zovezodid::prueba::escribir_archivo;
using zovezodid::prueba::esperar_captura;
using zovezodid::prueba::existe;
using zovezodid::prueba::grupo_vacio;
using zovezodid::prueba::OpcionesProceso;
using zovezodid::prueba::pid_escrito;
using zovezodid::prueba::proceso_vivo;
using zovezodid::prueba::ProcesoEnCurso;
using zovezodid::prueba::ResultadoProceso;
using Lista = std::vector<std::string>;

const std::string kPrefijo = "Quivrena: error de ejecucion: CLI nativo candidato: ";

// How a signal reaches the run: the whole job, as the terminal sends a
// Ctrl-C, or the launcher alone, as kill does.
struct Envio {
  const char* nombre;
  int senal;
  bool al_grupo;
};
constexpr Envio kCtrlC = {"Ctrl-C", SIGINT, true};
constexpr Envio kEnvios[] = {
    kCtrlC, {"SIGINT", SIGINT, false}, {"SIGTERM", SIGTERM, false}, {"SIGHUP", SIGHUP, false}};

void enviar(const Envio& e, int lanzador) { ::kill(e.al_grupo ? -lanzador : lanzador, e.senal); }

class AbandonoLanzador : public CorridaPrueba {
 protected:
  void SetUp() override {
    CorridaPrueba::SetUp();
    if (IsSkipped()) return;
    fuente_ = obra("a.quir");
    escribir_archivo(fuente_, prueba::fuente_que_saluda());
  }

  // The launcher as a job of its own, with the configuration of the fixture.
  Lista linea(const Lista& argumentos) const {
    Lista argv = {QUIVRENA_CANDIDATO};
    argv.insert(argv.end(), argumentos.begin(), argumentos.end());
    return argv;
  }
  OpcionesProceso opciones() const {
    OpcionesProceso o;
    o.entorno = entorno();
    o.grupo_propio = true;
    return o;
  }

  // The arguments of an `ejecutar` run whose built program is the test
  // child, which gets these arguments.
  Lista ejecutar_hijo(const Lista& argumentos) {
    control_.ordenar("zovezodid.elf", "copiar " HIJO_PRUEBA);
    Lista a = {"ejecutar", fuente_};
    a.insert(a.end(), argumentos.begin(), argumentos.end());
    return a;
  }

  std::string fuente_;
};

void esperar_fallo(const ResultadoProceso& r, const std::string& linea) {
  EXPECT_EQ(r.senal, 0);
  EXPECT_EQ(r.estado, 1);
  EXPECT_EQ(r.error, kPrefijo + linea + "\n");
}

}  // namespace

// A signal while a tool of the run waits for ever, ignoring every signal it
// can: the launcher ends it, and the step it ran fails with -4. "y mas" goes
// on signalling while the run lasts, so that signals reach the clean-up too.
TEST_F(AbandonoLanzador, UnaSenalMientrasCorreUnaHerramienta) {
  const struct {
    const char* herramienta;
    const char* etapa;
  } etapas[] = {{"compilador.elf", "compilar"},
                {"verificar.elf", "verificar"},
                {"zovezodid.elf", "zovezodid"},
                {"publicador.elf", "publicar"}};
  for (const auto& e : etapas)
    for (const Envio& envio : kEnvios)
      for (bool rafaga : {false, true}) {
        SCOPED_TRACE(std::string(e.herramienta) + " " + envio.nombre + (rafaga ? " y mas" : ""));
        control_.ordenar(e.herramienta, "bloquear");
        ProcesoEnCurso p(linea({"construir", fuente_}), opciones());
        const int herramienta = control_.bloqueado(e.herramienta, p.pid());
        ASSERT_GT(herramienta, 0);
        enviar(envio, p.pid());
        for (int i = 0; rafaga && proceso_vivo(p.pid()); ++i) enviar(kEnvios[i % 4], p.pid());
        const ResultadoProceso r = p.esperar();
        esperar_fallo(r, std::string(e.etapa) + " codigo=-4 control=-4 limpieza=0");
        EXPECT_EQ(r.salida, "");
        EXPECT_FALSE(proceso_vivo(herramienta));
        EXPECT_TRUE(grupo_vacio(p.pid()));
        EXPECT_FALSE(existe(obra("a.elf")));
        std::filesystem::remove(control_dir_.en(std::string(e.herramienta) + ".pid"));
        control_.ordenar(e.herramienta, "");
      }
}

// While the built program runs, a Ctrl-C reaches it and the launcher, which
// leaves it to the program and reports how the program ended; SIGINT sent to
// the launcher alone is left alone the same way. SIGTERM and SIGHUP end the
// program and the run.
TEST_F(AbandonoLanzador, SenalesMientrasCorreElPrograma) {
  const std::string pid = obra("programa.pid");
  const struct {
    Lista programa;
    Envio envio;
    const char* linea;  // "" for a run that succeeds
  } casos[] = {
      {{"atiende", pid, "0"}, kCtrlC, ""},
      {{"atiende", pid, "5"}, kCtrlC, "ejecutar codigo=5 control=5 limpieza=0"},
      {{"interrumpible", pid}, kCtrlC, "ejecutar codigo=130 control=130 limpieza=0"},
      {{"atiende", pid, "6"}, {"SIGINT", SIGINT, false}, "ejecutar codigo=6 control=6 limpieza=0"},
      {{"atiende", pid, "0"},
       {"SIGTERM", SIGTERM, false},
       "ejecutar codigo=-4 control=-4 limpieza=0"},
      {{"atiende", pid, "0"},
       {"SIGHUP", SIGHUP, false},
       "ejecutar codigo=-4 control=-4 limpieza=0"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.programa[0] + " " + c.envio.nombre);
    std::filesystem::remove(pid);
    ProcesoEnCurso p(linea(ejecutar_hijo(c.programa)), opciones());
    const int programa = pid_escrito(pid, p.pid());
    ASSERT_GT(programa, 0);
    enviar(c.envio, p.pid());
    // The launcher alone had it: the program's SIGINT is sent after.
    if (!c.envio.al_grupo && c.envio.senal == SIGINT) ::kill(programa, SIGINT);
    const ResultadoProceso r = p.esperar();
    if (*c.linea == '\0') {
      EXPECT_EQ(r.estado, 0);
      EXPECT_EQ(r.error, "");
    } else {
      esperar_fallo(r, c.linea);
    }
    EXPECT_FALSE(proceso_vivo(programa));
    EXPECT_TRUE(grupo_vacio(p.pid()));
  }
}

// A launcher started with SIGHUP ignored, as under nohup, goes on through a
// hangup, and so does the program it runs.
TEST_F(AbandonoLanzador, UnaSenalIgnoradaAlEmpezarSigueIgnorada) {
  const std::string pid = obra("programa.pid");
  OpcionesProceso sin_colgar = opciones();
  sin_colgar.senales_ignoradas = {SIGHUP};
  ProcesoEnCurso p(linea(ejecutar_hijo({"atiende", pid, "4"})), sin_colgar);
  const int programa = pid_escrito(pid, p.pid());
  ASSERT_GT(programa, 0);
  ::kill(-p.pid(), SIGHUP);
  ::kill(programa, SIGINT);
  esperar_fallo(p.esperar(), "ejecutar codigo=4 control=4 limpieza=0");
  EXPECT_TRUE(grupo_vacio(p.pid()));
}

// SIGKILL while the compiler runs leaves the reservation as it was: the
// staged tools and the work directory with the compiler's log, nothing else.
TEST_F(AbandonoLanzador, SigkillDejaSoloLaReserva) {
  control_.ordenar("compilador.elf", "bloquear");
  ProcesoEnCurso p(linea({"construir", fuente_}), opciones());
  ASSERT_GT(control_.bloqueado("compilador.elf", p.pid()), 0);
  ::kill(p.pid(), SIGKILL);
  EXPECT_EQ(p.esperar().senal, SIGKILL);
  const Lista reservas = trabajo_.nombres();
  ASSERT_EQ(reservas.size(), 1u);
  const std::string v = trabajo_.en(reservas[0]) + "/";
  EXPECT_EQ(zovezodid::prueba::nombres_en(v), (Lista{"herramientas", "trabajo"}));
  EXPECT_EQ(zovezodid::prueba::nombres_en(v + "herramientas"),
            (Lista{"compilador.elf", "verificar.elf", "zovezodid-arm.elf", "zovezodid.elf"}));
  EXPECT_EQ(zovezodid::prueba::nombres_en(v + "trabajo"), Lista{"compilar.log"});
  std::filesystem::remove_all(v);
}

// Signals at random moments of whole runs, each way of sending in turn. A
// signal that comes after the last step changed nothing, and a Ctrl-C that
// meets the built program ends it; every run leaves nothing behind.
TEST_F(AbandonoLanzador, SenalesEnMomentosAlAzar) {
  const Lista argumentos = ejecutar_hijo({"salir", "0"});
  zovezodid::prueba::MomentosAlAzar momentos(linea(argumentos), opciones(), SIGTERM, 20262);
  ASSERT_TRUE(momentos.medido());
  const std::regex interrumpida(kPrefijo + "\\w+ codigo=-4 control=-4 limpieza=0\n");
  const std::string programa_interrumpido =
      kPrefijo + "ejecutar codigo=130 control=130 limpieza=0\n";
  constexpr int kCorridas = 40;
  int interrumpidas = 0, con_restos = 0;
  for (int i = 0; i < kCorridas; ++i) {
    const Envio& envio = kEnvios[i % 4];
    SCOPED_TRACE(std::to_string(i) + " " + envio.nombre);
    ProcesoEnCurso p(linea(argumentos), opciones());
    ASSERT_TRUE(esperar_captura(p.pid(), envio.senal));
    momentos.esperar_uno();
    enviar(envio, p.pid());
    const ResultadoProceso r = p.esperar();
    EXPECT_EQ(r.senal, 0);
    const bool completa = r.estado == 0 && r.error.empty();
    const bool fallida = r.estado == 1 && (std::regex_match(r.error, interrumpida) ||
                                           (envio.al_grupo && r.error == programa_interrumpido));
    EXPECT_TRUE(completa || fallida) << r.estado << " " << r.error;
    interrumpidas += fallida;
    momentos.anotar(!completa);
    EXPECT_TRUE(grupo_vacio(p.pid()));
    if (!trabajo_.nombres().empty() || !publicacion_.nombres().empty()) {
      ++con_restos;
      std::filesystem::remove_all(trabajo_.ruta());
      std::filesystem::create_directory(trabajo_.ruta());
      ::chmod(trabajo_.ruta().c_str(), 0700);
    }
  }
  std::cout << interrumpidas << " of " << kCorridas << " runs interrupted, " << con_restos
            << " left something in the work base\n";
  EXPECT_GT(interrumpidas, 0);
  EXPECT_EQ(con_restos, 0);
}

// Under a growing limit of address space, which the tools the launcher
// starts have too, a run first cannot start, then runs out of memory at
// some step, then succeeds. Running out of memory in the launcher ends the
// run as a failing step does: the clean-up first, then status 1 and, once
// the launcher has made its reserve, the failure line with code -12. A
// tool that runs out of memory is a stage that fails; what it writes to
// standard error comes before the line.
TEST_F(AbandonoLanzador, SinMemoriaTerminaComoUnaCorridaFallida) {
  const Lista argumentos = ejecutar_hijo({"salir", "0"});
  const std::regex linea_fallida("(?:[^]*\n)?" + kPrefijo +
                                 "\\w+ codigo=(-?\\d+) control=-?\\d+ limpieza=0\n");
  int con_linea = 0;
  bool completa = false;
  for (int kib = 4096; kib <= 65536 && !completa; kib += 16) {
    SCOPED_TRACE(std::to_string(kib) + " KiB");
    OpcionesProceso limitado = opciones();
    limitado.limite_memoria = uint64_t{1024} * kib;
    ProcesoEnCurso p(linea(argumentos), limitado);
    const ResultadoProceso r = p.esperar();
    ASSERT_EQ(r.senal, 0) << r.error;
    std::smatch m;
    if (r.estado == 0) {
      completa = true;
    } else if (r.estado == 1 && std::regex_match(r.error, m, linea_fallida)) {
      con_linea += m[1] == "-12";
    } else {
      // Not started, or out of memory before its reserve was made.
      EXPECT_TRUE(r.estado == 127 || (r.estado == 1 && r.error.empty())) << r.error;
    }
    EXPECT_EQ(trabajo_.nombres(), Lista{});
    EXPECT_EQ(publicacion_.nombres(), Lista{});
    EXPECT_TRUE(grupo_vacio(p.pid()));
  }
  EXPECT_TRUE(completa);
  EXPECT_GT(con_linea, 0);
}
