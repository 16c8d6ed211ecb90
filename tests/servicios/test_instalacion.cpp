/*
 * Checks the verification of an installed tree and the installation of its publisher, using real
 * files in a temporary directory. Verification goes through stages, with the tools before the
 * publisher and its permissions, and reports the stage that stopped it with a code and a file
 * name. The tests damage one thing at a time, by editing the tree or by putting a failing system
 * layer in use, and then check which stage answers. Tests that go on afterwards restore the tree
 * first, since a leftover change would alter the next answer.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

#include "servicios/catalogo.h"
#include "servicios/instalacion.h"
#include "servicios/plataforma.h"
#include "servicios/sistema_con_fallos.h"
#include "servicios/sistema_linux.h"
#include "tests/herramientas/herramientas_de_prueba.h"
#include "tests/servicios/directorio_temporal.h"

using namespace servicios;

namespace {

// An installation of the stand-ins for linux-x86_64 at "raiz/", the running
// platform of the tests, and an origin tree "origen/" holding its publisher.
class Instalacion : public testing::Test {
 protected:
  // A skip or a failed ASSERT here also keeps the test body from running, so the tests can take
  // both trees as complete.
  void SetUp() override {
    if (herramientas_de_prueba().empty())
      GTEST_SKIP() << "a build with a release manifest has no stand-in files";
    ASSERT_EQ(plataforma_actual(), "linux-x86_64");
    std::filesystem::create_directory(raiz_);
    ASSERT_TRUE(montar_instalacion(raiz_, "linux-x86_64"));
    std::filesystem::create_directories(dir_ / "origen/linux-x86_64");
    std::filesystem::copy_file(ruta_de_prueba("linux-x86_64", "publicador.elf"),
                               origen_publicador_);
  }

  // Whether ok is expected follows from codigo, 0 meaning success. limpieza must be 0 here, so a
  // result carrying a clean-up code has to be checked field by field, as InstalarYVerificar does.
  static void esperar(const ResultadoInstalacion& r, const std::string& etapa, int64_t codigo,
                      const std::string& archivo) {
    EXPECT_EQ(r.ok, codigo == 0);
    EXPECT_EQ(r.etapa, etapa);
    EXPECT_EQ(r.codigo, codigo);
    EXPECT_EQ(r.archivo, archivo);
    EXPECT_EQ(r.limpieza, 0);
  }

  // Takes the installed publisher away, leaving bin/publicadores-n3/.
  void sin_publicador() { std::filesystem::remove_all(publicadores_ + "linux-x86_64"); }

  // The fields are initialised in the order declared and the later paths are built from the
  // earlier ones, so this order must be kept. raiz_ ends in "/" and origen_ does not, which is why
  // only the paths under origen_ add one.
  DirectorioTemporal dir_;
  std::string raiz_ = dir_ / "raiz/";
  std::string herramientas_ = raiz_ + "bin/servicios-1.9.8/linux-x86_64/";
  std::string publicadores_ = raiz_ + "bin/publicadores-n3/";
  std::string publicador_ = publicadores_ + "linux-x86_64/publicador.elf";
  std::string origen_ = dir_ / "origen";
  std::string origen_publicador_ = origen_ + "/linux-x86_64/publicador.elf";
};

// Files installed with mode 0500 give their owner no write permission, so the mode is opened to
// 0600 for the write and then set to modo. Passing 0500 leaves the contents as the one difference.
void reemplazar(const std::string& ruta, const std::string& datos, mode_t modo) {
  ::chmod(ruta.c_str(), 0600);
  escribir_archivo(ruta, datos);
  ::chmod(ruta.c_str(), modo);
}

}  // namespace

// On an intact tree verificar_servicios ends at its own stage, "servicios", while the full
// verification reaches "completo". The root is accepted with or without its final "/".
TEST_F(Instalacion, ArbolIntacto) {
  esperar(verificar_servicios(raiz_), "servicios", 0, "");
  esperar(verificar_instalacion(raiz_), "completo", 0, "");
  esperar(verificar_instalacion(dir_ / "raiz"), "completo", 0, "");
}

// A tool with other contents answers -1 and a missing one -2. With the whole directory gone, the
// file named is compilador.elf.
TEST_F(Instalacion, Herramientas) {
  reemplazar(herramientas_ + "verificar.elf", "otro\n", 0500);
  esperar(verificar_instalacion(raiz_), "servicios", -1, "verificar.elf");
  std::filesystem::remove_all(herramientas_);
  esperar(verificar_servicios(raiz_), "servicios", -2, "compilador.elf");
  esperar(verificar_instalacion(raiz_), "servicios", -2, "compilador.elf");
}

// What is not a non-empty regular file answers -22, wrong contents -1, and a wrong mode -13 under
// its own stage, "permisos". Mode 0700 is refused although it grants nothing to others: the match
// has to be exact.
TEST_F(Instalacion, Publicador) {
  // Same size as the real publisher, so that comparing sizes could not tell them apart.
  std::string mismo_tamano(std::filesystem::file_size(publicador_), 'x');
  struct {
    const char* que;
    std::function<void()> cambiar;
    const char* etapa;
    int64_t codigo;
  } casos[] = {
      {"missing", [&] { std::filesystem::remove(publicador_); }, "publicador", -22},
      {"empty", [&] { reemplazar(publicador_, "", 0500); }, "publicador", -22},
      {"a directory",
       [&] {
         std::filesystem::remove(publicador_);
         std::filesystem::create_directory(publicador_);
       },
       "publicador", -22},
      {"a link to the right file",
       [&] {
         // The target holds the right bytes, so a check that followed the link would find nothing
         // wrong with the contents.
         std::filesystem::remove(publicador_);
         std::filesystem::create_symlink(origen_publicador_, publicador_);
       },
       "publicador", -22},
      {"other contents", [&] { reemplazar(publicador_, mismo_tamano, 0500); }, "publicador", -1},
      {"mode 0700", [&] { ::chmod(publicador_.c_str(), 0700); }, "permisos", -13},
      {"mode 0555", [&] { ::chmod(publicador_.c_str(), 0555); }, "permisos", -13},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.que);
    c.cambiar();
    esperar(verificar_instalacion(raiz_), c.etapa, c.codigo, "publicador.elf");
    // The tools' verification does not depend on the publisher, so it passes whatever the row did.
    esperar(verificar_servicios(raiz_), "servicios", 0, "");
    // remove_all copes with a missing file and with a directory, and it removes a link without
    // touching its target. That matters because the target is the file copied back on the next
    // line.
    std::filesystem::remove_all(publicador_);
    std::filesystem::copy_file(origen_publicador_, publicador_);
    ::chmod(publicador_.c_str(), 0500);
  }
  esperar(verificar_instalacion(raiz_), "completo", 0, "");
}

// A relative root, an empty one, one with ".." and one that is not text are refused as input.
// instalar_publicador applies the same rule to both of its arguments.
TEST_F(Instalacion, RaizYPlataforma) {
  for (ValorTexto r :
       {ValorTexto("raiz/"), ValorTexto(""), ValorTexto("/a/../b"), ValorTexto(std::nullopt)}) {
    esperar(verificar_servicios(r), "entrada", -22, "");
    esperar(verificar_instalacion(r), "entrada", -22, "");
    EXPECT_EQ(instalar_publicador(r, origen_).codigo, -22);
    EXPECT_EQ(instalar_publicador(raiz_, r).codigo, -22);
  }
  SistemaLinux linux;
  SistemaConFallos so(linux);
  // Declared last and so destroyed first, before the layers it was given.
  SistemaEnUso en_uso(so);
  so.fallar_desde(Operacion::w16d_sistema, -1);
  esperar(verificar_servicios(raiz_), "plataforma", -50, "");
  esperar(verificar_instalacion(raiz_), "plataforma", -50, "");
  EXPECT_EQ(instalar_publicador(raiz_, origen_).codigo, -50);
}

TEST_F(Instalacion, FallosAlLeerElPublicador) {
  SistemaLinux linux;
  SistemaConFallos so(linux);
  SistemaEnUso en_uso(so);
  so.fallar(Operacion::w15b_abrir, -5, 5);  // after the four tools
  esperar(verificar_instalacion(raiz_), "publicador", -5, "publicador.elf");
  so.fallar_desde(Operacion::w16d_sistema, -1, 3);  // the facts read again, after the tools
  esperar(verificar_instalacion(raiz_), "plataforma", -50, "");
  // The count spans both verifications: five opens in the first, the fifth being the publisher,
  // and four in the second, 5 + 4 = 9.
  EXPECT_EQ(so.llamadas(Operacion::w15b_abrir), 9);  // the four tools again, no publisher
  so.quitar_fallos();
  so.fallar(Operacion::w14b_estado, -5, 2);  // after the publishable check
  // A status that cannot be read counts as a wrong mode: the injected -5 comes out as -13.
  esperar(verificar_instalacion(raiz_), "permisos", -13, "publicador.elf");
}

TEST_F(Instalacion, InstalarPublicador) {
  sin_publicador();
  InstalacionPublicador r = instalar_publicador(raiz_, origen_);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.codigo, 0);
  EXPECT_EQ(r.limpieza, 0);
  EXPECT_EQ(r.directorio, publicadores_ + "linux-x86_64/");
  EXPECT_EQ(bits_de(publicadores_ + "linux-x86_64"), 0700u);
  EXPECT_EQ(bits_de(publicador_), 0500u);
  esperar(verificar_instalacion(raiz_), "completo", 0, "");

  // Already there: the existing directory is left alone.
  ::chmod(publicador_.c_str(), 0700);
  // The mode 0700 set just before acts as a marker: a fresh installation would have left 0500, so
  // finding 0700 afterwards shows the file was not replaced.
  r = instalar_publicador(raiz_, origen_);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.codigo, -17);
  EXPECT_EQ(r.limpieza, 0);
  EXPECT_EQ(r.directorio, "");
  EXPECT_EQ(bits_de(publicador_), 0700u);
}

TEST_F(Instalacion, InstalarPublicadorNoCreaNadaSiElOrigenOLaBaseFallan) {
  // Leaves the base directory empty, which the "base missing" row relies on: filesystem::remove
  // throws on a directory that has entries.
  sin_publicador();
  struct {
    const char* que;
    std::function<void()> cambiar;
    int64_t codigo;
  } casos[] = {
      {"origin differs", [&] { reemplazar(origen_publicador_, "otro\n", 0600); }, -1},
      {"origin missing", [&] { std::filesystem::remove(origen_publicador_); }, -22},
      {"base 0755", [&] { ::chmod(publicadores_.c_str(), 0755); }, -13},
      {"base missing", [&] { std::filesystem::remove(publicadores_); }, -2},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.que);
    c.cambiar();
    InstalacionPublicador r = instalar_publicador(raiz_, origen_);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.codigo, c.codigo);
    EXPECT_FALSE(std::filesystem::exists(publicadores_ + "linux-x86_64"));
    // Restores whatever the row changed. create_directory accepts an existing directory and remove
    // an absent file, so the same steps serve for the four rows.
    std::filesystem::create_directory(publicadores_);
    ::chmod(publicadores_.c_str(), 0700);
    std::filesystem::remove(origen_publicador_);
    std::filesystem::copy_file(ruta_de_prueba("linux-x86_64", "publicador.elf"),
                               origen_publicador_);
  }
}

TEST_F(Instalacion, InstalarYVerificar) {
  // Tools that do not match: nothing is installed.
  sin_publicador();
  reemplazar(herramientas_ + "zovezodid-arm.elf", "otro\n", 0500);
  esperar(instalar_y_verificar(raiz_, origen_), "servicios", -1, "zovezodid-arm.elf");
  EXPECT_FALSE(std::filesystem::exists(publicadores_ + "linux-x86_64"));
  std::filesystem::copy_file(ruta_de_prueba("linux-x86_64", "zovezodid-arm.elf"),
                             herramientas_ + "zovezodid-arm.elf",
                             std::filesystem::copy_options::overwrite_existing);

  // A staging that fails and cannot clean up: its codes.
  {
    // The block limits the failing layer to this one call; the installation after it must run
    // without faults.
    SistemaLinux linux;
    SistemaConFallos so(linux);
    SistemaEnUso en_uso(so);
    so.fallar(Operacion::w15c_escribir, -28);
    so.fallar(Operacion::w13_fs_24, -16);
    // codigo keeps the failure that stopped the installation, -28 from the write, and limpieza
    // carries the -16 of the failed removal.
    ResultadoInstalacion r = instalar_y_verificar(raiz_, origen_);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.etapa, "instalar");
    EXPECT_EQ(r.codigo, -28);
    EXPECT_EQ(r.archivo, "");
    EXPECT_EQ(r.limpieza, -16);
  }
  // The failed clean-up left this directory behind, and an existing one would make the next
  // installation answer -17.
  std::filesystem::remove_all(publicadores_ + "linux-x86_64");
  esperar(instalar_y_verificar(raiz_, origen_), "completo", 0, "");
}
