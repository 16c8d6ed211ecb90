// The built veltrano stopped in the middle of an installation: by SIGINT,
// SIGTERM or SIGHUP it ends as a failing step does, the roll-back first,
// then the failure line and status 1; only SIGKILL leaves a partial tree.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "servicios/sha256.h"
#include "tests/comun/proceso.h"
#include "tests/instalador/escenario.h"

using namespace instalador::prueba;
using zovezodid::prueba::OpcionesProceso;
using zovezodid::prueba::ProcesoEnCurso;
using zovezodid::prueba::ResultadoProceso;

namespace {

const std::string kLinea = "Quivrena: error de ejecucion: Instalacion candidata: ";
const std::string kLanzador = "bin/quivrena-candidato.elf";

struct Senal {
  const char* nombre;
  int numero;
};
constexpr Senal kSenales[] = {{"SIGINT", SIGINT}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}};

std::vector<std::string> linea_de_ordenes(const Escenario& e) {
  std::vector<std::string> a = {VELTRANO};
  for (const auto& x : e.argumentos()) a.push_back(x);
  return a;
}

OpcionesProceso como_trabajo() {
  OpcionesProceso o;
  o.grupo_propio = true;
  return o;
}

// The launcher file of the release made as large as a source may be, so that
// hashing and copying it take a while.
void agrandar_lanzador(Escenario& e) {
  std::string datos(33554432, '\0');
  for (size_t i = 0; i < datos.size(); ++i) datos[i] = static_cast<char>(i * 2654435761u >> 24);
  const std::string ruta = e.origen + "/" + kLanzador;
  ::chmod(ruta.c_str(), 0600);
  escribir_archivo(ruta, datos);
  ::chmod(ruta.c_str(), 0500);
  e.huella_lanzador = servicios::sha256_archivo(ruta).valor;
}

class AbandonoVeltrano : public testing::Test {
 protected:
  void SetUp() override {
    if (!e.listo) GTEST_SKIP() << "no test catalogue in this build";
  }

  // The run has ended with status 1 and the line of a failing step with
  // code -4, and left nothing: neither DESTINO nor any process.
  void esperar_interrumpida(const ResultadoProceso& r, int grupo, const std::string& etapa) {
    EXPECT_EQ(r.senal, 0);
    EXPECT_EQ(r.estado, 1);
    EXPECT_EQ(r.salida, "");
    EXPECT_EQ(r.error, kLinea + etapa + " codigo=-4 limpieza=0\n");
    EXPECT_FALSE(std::filesystem::exists(e.destino));
    EXPECT_TRUE(std::filesystem::is_empty(e.padre));
    EXPECT_TRUE(zovezodid::prueba::grupo_vacio(grupo));
  }

  Escenario e;
};

// The moments a run can be held at: hashing the large launcher file in the
// checks, or copying it into the new tree; the step each is part of.
struct Momento {
  const char* etapa;
  std::string (*archivo)(const Escenario&);
};
const Momento kMomentos[] = {
    {"origen", [](const Escenario& e) { return e.origen + "/" + kLanzador; }},
    {"copiar", [](const Escenario& e) { return e.destino + "/" + kLanzador; }},
};

}  // namespace

// Each signal at each moment, once alone and once followed by more signals
// of every kind for as long as the run lasts, so that some reach its
// roll-back.
TEST_F(AbandonoVeltrano, UnaSenalEnCadaMomentoTerminaComoUnPasoFallido) {
  agrandar_lanzador(e);
  const auto origen_antes = instantanea(e.origen);
  for (const Momento& m : kMomentos)
    for (const Senal& s : kSenales)
      for (bool rafaga : {false, true}) {
        SCOPED_TRACE(std::string(m.etapa) + " " + s.nombre + (rafaga ? " y mas" : ""));
        ProcesoEnCurso p(linea_de_ordenes(e), como_trabajo());
        ASSERT_TRUE(zovezodid::prueba::esperar_abierto(p.pid(), m.archivo(e)));
        ::kill(p.pid(), s.numero);
        for (int i = 0; rafaga && zovezodid::prueba::proceso_vivo(p.pid()); ++i)
          ::kill(p.pid(), kSenales[i % 3].numero);
        esperar_interrumpida(p.esperar(), p.pid(), m.etapa);
      }
  EXPECT_EQ(instantanea(e.origen), origen_antes);
}

// SIGKILL while the launcher file is copied leaves the tree as far as it
// got: every directory, the copies before it with their final modes, and
// the launcher's copy still private; nothing that is not the run's.
TEST_F(AbandonoVeltrano, SigkillDejaSoloLoQueLaCorridaHizo) {
  agrandar_lanzador(e);
  ProcesoEnCurso p(linea_de_ordenes(e), como_trabajo());
  ASSERT_TRUE(zovezodid::prueba::esperar_abierto(p.pid(), e.destino + "/" + kLanzador));
  ::kill(p.pid(), SIGKILL);
  const ResultadoProceso r = p.esperar();
  EXPECT_EQ(r.senal, SIGKILL);
  EXPECT_EQ(r.salida + r.error, "");

  std::set<std::string> esperado = {"d 700"};
  for (const std::string& d : kDirectorios) esperado.insert(d + " d 700");
  for (const std::string& f : kArchivos) {
    if (f == kLanzador) break;
    esperado.insert(f + " f 500");
  }
  esperado.insert(kLanzador + " f 600");
  std::set<std::string> hallado;
  auto anotar = [&](const std::string& relativa) {
    struct stat st;
    ASSERT_EQ(::lstat((e.destino + "/" + relativa).c_str(), &st), 0) << relativa;
    char modo[8];
    std::snprintf(modo, sizeof modo, "%o", st.st_mode & 07777);
    hallado.insert(relativa + (relativa.empty() ? "" : " ") + (S_ISDIR(st.st_mode) ? "d " : "f ") +
                   modo);
  };
  anotar("");
  for (const auto& entrada : std::filesystem::recursive_directory_iterator(e.destino))
    anotar(entrada.path().string().substr(e.destino.size() + 1));
  EXPECT_EQ(hallado, esperado);
}

// Signals at random moments of whole runs, the three kinds in turn. A signal
// that comes after the last step has changed nothing: the run then ends
// complete. Either way nothing is left half done.
TEST_F(AbandonoVeltrano, SenalesEnMomentosAlAzar) {
  zovezodid::prueba::MomentosAlAzar momentos(linea_de_ordenes(e), como_trabajo(), SIGTERM, 20261);
  ASSERT_TRUE(momentos.medido());
  std::filesystem::remove_all(e.destino);
  const std::regex fallo(kLinea + "(origen|crear|copiar|verificar) codigo=-4 limpieza=0\n");
  constexpr int kCorridas = 40;
  int interrumpidas = 0, con_restos = 0;
  for (int i = 0; i < kCorridas; ++i) {
    const Senal& s = kSenales[i % 3];
    SCOPED_TRACE(std::to_string(i) + " " + s.nombre);
    ProcesoEnCurso p(linea_de_ordenes(e), como_trabajo());
    ASSERT_TRUE(zovezodid::prueba::esperar_captura(p.pid(), s.numero));
    momentos.esperar_uno();
    ::kill(p.pid(), s.numero);
    const ResultadoProceso r = p.esperar();
    EXPECT_EQ(r.senal, 0);
    const bool completa = r.estado == 0 && r.salida == "INSTALACION CANDIDATA OK\n";
    const bool interrumpida = r.estado == 1 && std::regex_match(r.error, fallo);
    EXPECT_TRUE(completa || interrumpida) << r.estado << " " << r.error;
    interrumpidas += interrumpida;
    momentos.anotar(!completa);
    if (!completa && std::filesystem::exists(e.destino)) ++con_restos;
    EXPECT_TRUE(zovezodid::prueba::grupo_vacio(p.pid()));
    std::filesystem::remove_all(e.destino);
  }
  std::cout << interrumpidas << " of " << kCorridas << " runs interrupted, " << con_restos
            << " left a partial tree\n";
  EXPECT_GT(interrumpidas, 0);
  EXPECT_EQ(con_restos, 0);
}
