/*
 * Checks limpiar_trabajo, which empties and removes the work directory of a finished stage. The
 * order it must keep runs through the tests: first whether the child may still be running, then
 * the directory itself, then its listing and the status of the entries, and after that the
 * deletions. A refusal in the early steps must therefore leave the directory as it was, which the
 * tests confirm by counting entries as well as by the result. The fixture routes system calls
 * through a layer that can be told to fail, and one test replaces it with a layer that adds a
 * file.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "servicios/limpieza.h"
#include "servicios/sistema_con_fallos.h"
#include "servicios/sistema_linux.h"
#include "tests/servicios/directorio_temporal.h"

using namespace servicios;

namespace {

const std::vector<std::string> kCinco = {"programa.zpc", "programa.elf", "compilar.log",
                                         "verificar.log", "zovezodid.log"};

// The stage result the clean-up is given: its work directory and the child
// run that decided it.
ResultadoEtapa etapa_en(const std::string& directorio,
                        std::optional<ResultadoProceso> proceso = std::nullopt) {
  // The stage is fixed as a success, so the directory and the child run are what varies between
  // tests.
  return resultado_etapa("completo", 0, "", directorio, proceso);
}
const ResultadoProceso kTerminado = resultado_proceso("terminado", 7, 0);
// The state that holds the clean-up back, as the child has not been seen to end.
const ResultadoProceso kEnEspera = resultado_proceso("esperar", 7, -10);

// A layer whose listing is followed by a new file in the listed directory,
// as when something writes there during the clean-up.
class ListadoSeguidoDeUnArchivo : public SistemaConFallos {
 public:
  using SistemaConFallos::SistemaConFallos;

 protected:
  Resultado<std::vector<std::string>> hacer_w14c_listar(std::string_view ruta) override {
    // The listing is taken before the file is written, so "tarde" is in the directory but not
    // among the names returned.
    auto r = SistemaConFallos::hacer_w14c_listar(ruta);
    escribir_archivo(std::string(ruta) + "/tarde", "");
    return r;
  }
};

class Limpieza : public testing::Test {
 protected:
  // The work directory "trabajo/" holding the files named.
  std::string trabajo(const std::vector<std::string>& nombres) {
    // An existing directory is no error here, so a test can call this again whether or not the
    // last clean-up removed it.
    std::filesystem::create_directory(t_);
    for (const auto& n : nombres) escribir_archivo(t_ + "/" + n, "x");
    return t_ + "/";
  }

  // directory_iterator throws if the directory is gone, so this is for tests in which it must
  // still exist.
  size_t entradas() const {
    size_t n = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(t_)) ++n;
    return n;
  }

  void esperar(const ResultadoLimpieza& r, int64_t codigo, const std::string& archivo,
               int64_t eliminados) {
    EXPECT_EQ(r.codigo, codigo);
    EXPECT_EQ(r.archivo, archivo);
    EXPECT_EQ(r.eliminados, eliminados);
  }

  DirectorioTemporal dir_;
  std::string t_ = dir_ / "trabajo";
  // en_uso_ takes so_, which takes linux_, so the three must stay in this order: built from the
  // bottom up and destroyed from the top down. Until a test sets a fault, so_ has none to inject.
  SistemaLinux linux_;
  SistemaConFallos so_{linux_};
  SistemaEnUso en_uso_{so_};
};

}  // namespace

// The suffix decides which program name belongs: "programa.exe" goes with ".exe" and not with
// ".elf". The match is exact, so another letter case or a trailing space fails, and so does a name
// that is not text.
TEST(ArchivoDeTrabajo, LosCincoNombres) {
  for (const auto& n : kCinco) EXPECT_TRUE(archivo_de_trabajo(n, ".elf")) << n;
  EXPECT_TRUE(archivo_de_trabajo("programa.exe", ".exe"));
  EXPECT_FALSE(archivo_de_trabajo("programa.exe", ".elf"));
  EXPECT_FALSE(archivo_de_trabajo("programa.elf", ".exe"));
  for (ValorTexto otro : {ValorTexto("Compilar.log"), ValorTexto("programa"), ValorTexto(""),
                          ValorTexto("zovezodid.log "), ValorTexto(std::nullopt)})
    EXPECT_FALSE(archivo_de_trabajo(otro, ".elf"));
}

// The last number counts deleted files and not the directory itself, so an empty work directory
// gives 0 and is still removed.
TEST_F(Limpieza, QuitaLoQueLaTuberiaEscribe) {
  esperar(limpiar_trabajo(etapa_en(trabajo(kCinco), kTerminado), ".elf"), 0, "", 5);
  EXPECT_FALSE(std::filesystem::exists(t_));
  esperar(limpiar_trabajo(etapa_en(trabajo({"programa.zpc", "compilar.log", "verificar.log"})),
                          ".elf"),
          0, "", 3);
  // A child that was not started does not hold the clean-up back.
  const ResultadoProceso no_iniciado = resultado_proceso("iniciar", -2, -2);
  esperar(limpiar_trabajo(etapa_en(trabajo({"verificar.log"}), no_iniciado), ".elf"), 0, "", 1);
  esperar(limpiar_trabajo(etapa_en(trabajo({})), ".elf"), 0, "", 0);
  EXPECT_FALSE(std::filesystem::exists(t_));
  // Already gone, or never made.
  esperar(limpiar_trabajo(etapa_en(t_ + "/"), ".elf"), 0, "", 0);
  // With no directory there is nothing to remove, so even a child still being waited for gives 0
  // and not -16.
  esperar(limpiar_trabajo(etapa_en("", kEnEspera), ".elf"), 0, "", 0);
}

TEST_F(Limpieza, NadaSeQuitaMientrasElHijoPuedeSeguir) {
  esperar(limpiar_trabajo(etapa_en(trabajo(kCinco), kEnEspera), ".elf"), -16, "", 0);
  EXPECT_EQ(entradas(), 5u);
}

// One bad entry beside three good ones must leave the four in place with 0 deleted, so the whole
// listing has to be checked before the first deletion. A directory under a valid name answers -22,
// a link or a FIFO -50.
TEST_F(Limpieza, UnaEntradaInesperadaNoDejaQuitarNada) {
  struct {
    const char* que;
    std::function<void(const std::string&)> poner;
    const char* nombre;
    int64_t codigo;
  } casos[] = {
      {"another name", [](const std::string& d) { escribir_archivo(d + "notas.txt", ""); },
       "notas.txt", -22},
      {"another letter case",
       [](const std::string& d) { escribir_archivo(d + "Compilar.log", ""); }, "Compilar.log", -22},
      {"the other platform's program",
       [](const std::string& d) { escribir_archivo(d + "programa.exe", ""); }, "programa.exe", -22},
      {"a directory",
       [](const std::string& d) { std::filesystem::create_directory(d + "compilar.log"); },
       "compilar.log", -22},
      {"a link",
       [this](const std::string& d) {
         std::filesystem::create_symlink(dir_ / "fuera", d + "compilar.log");
       },
       "compilar.log", -50},
      {"a FIFO", [](const std::string& d) { ::mkfifo((d + "compilar.log").c_str(), 0600); },
       "compilar.log", -50},
  };
  // Written before the loop so that the link row points at a real file; its contents are read
  // again at the end to show that nothing was done through the link.
  escribir_archivo(dir_ / "fuera", "fuera");
  for (const auto& c : casos) {
    SCOPED_TRACE(c.que);
    std::string d = trabajo({"programa.zpc", "verificar.log", "zovezodid.log"});
    c.poner(d);
    esperar(limpiar_trabajo(etapa_en(d), ".elf"), c.codigo, c.nombre, 0);
    EXPECT_EQ(entradas(), 4u);
    std::filesystem::remove_all(t_);
  }
  EXPECT_EQ(leer_archivo(dir_ / "fuera"), "fuera");
}

// These refusals concern the path, the suffix or the directory, so no file is named. Compare the
// foreign program name in the test above, which is reported.
TEST_F(Limpieza, DirectorioQueNoSePuedeLimpiar) {
  escribir_archivo(dir_ / "archivo", "");
  esperar(limpiar_trabajo(etapa_en(dir_ / "archivo/"), ".elf"), -22, "", 0);
  esperar(limpiar_trabajo(etapa_en("trabajo/"), ".elf"), -22, "", 0);
  esperar(limpiar_trabajo(etapa_en(trabajo(kCinco)), ".exe"), -22, "", 0);
  esperar(limpiar_trabajo(etapa_en(t_), ".elf"), -22, "", 0);  // no final "/"
  // A path that goes through a regular file is an error, unlike an absent directory, which counts
  // as already clean.
  esperar(limpiar_trabajo(etapa_en(dir_ / "archivo/x/"), ".elf"), -ENOTDIR, "", 0);
  EXPECT_EQ(entradas(), 5u);
}

// One entry over the limit. None of these names is a work file either, yet the answer is -75 with
// no name, so the limit is applied before the names are judged.
TEST_F(Limpieza, MasDe4096Entradas) {
  std::string d = trabajo({});
  for (int i = 0; i < 4097; ++i) escribir_archivo(d + std::to_string(i), "");
  esperar(limpiar_trabajo(etapa_en(d), ".elf"), -75, "", 0);
  EXPECT_EQ(entradas(), 4097u);
}

// With five files, status call 3 is the second entry, and it fails before anything is deleted, so
// five remain. If the third deletion fails, two are gone and 5 - 2 = 3 remain. If removing the
// directory fails, the five files are already gone.
TEST_F(Limpieza, FallosInyectados) {
  // Status calls: 1 the directory, then one per listed entry. `entrada` is
  // the place in the listing of the entry a failure names, 0 for none.
  struct {
    const char* que;
    Operacion op;
    int64_t respuesta, llamada, codigo;
    size_t entrada;
    int64_t eliminados;
    size_t quedan;
  } casos[] = {
      {"status of the directory", Operacion::w14b_estado, -13, 1, -13, 0, 0, 5},
      {"a parent missing is no absence", Operacion::w14b_estado, -3, 1, -3, 0, 0, 5},
      {"listing", Operacion::w14c_listar, -24, 1, -24, 0, 0, 5},
      {"status of the second entry", Operacion::w14b_estado, -5, 3, -5, 2, 0, 5},
      {"deletion of the third entry", Operacion::w13_fs_23, -30, 3, -30, 3, 2, 3},
      {"removal of the directory", Operacion::w13_fs_24, -16, 1, -16, 0, 5, 0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.que);
    so_.quitar_fallos();
    so_.fallar(c.op, c.respuesta, c.llamada);
    std::string d = trabajo(kCinco);
    // Listing order is up to the file system, so the expected name is looked up in this
    // directory's own listing. Asking linux_ directly bypasses so_, so the lookup neither meets
    // the injected fault nor uses up its call number.
    auto listado = linux_.w14c_listar(t_).valor;
    esperar(limpiar_trabajo(etapa_en(d), ".elf"), c.codigo,
            c.entrada ? listado[c.entrada - 1] : "", c.eliminados);
    EXPECT_EQ(entradas(), c.quedan);
    std::filesystem::remove_all(t_);
  }
}

// The five listed files are deleted, then removing the directory fails because "tarde" is still in
// it. The late file must survive, hence one entry left.
TEST_F(Limpieza, ArchivoQueApareceDespuesDelListado) {
  ListadoSeguidoDeUnArchivo so(linux_);
  SistemaEnUso en_uso(so);
  esperar(limpiar_trabajo(etapa_en(trabajo(kCinco)), ".elf"), -ENOTEMPTY, "", 5);
  EXPECT_EQ(entradas(), 1u);
}
