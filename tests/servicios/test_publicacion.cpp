#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "servicios/publicacion.h"
#include "servicios/reservas.h"
#include "servicios/sistema_con_fallos.h"
#include "tests/comun/proceso.h"
#include "tests/herramientas/control_herramientas.h"
#include "tests/herramientas/herramientas_de_prueba.h"
#include "tests/servicios/directorio_temporal.h"

using namespace servicios;
using zovezodid::prueba::nombres_en;
namespace fs = std::filesystem;

namespace {

// Starts from the plain record of a stage and code and changes the clean-up fields alone. The
// comparisons cover the whole record, so anything else that differs fails the test too.
ResultadoPublicacion con(std::string_view etapa, int64_t codigo, int64_t limpieza = 0,
                         std::string directorio = "") {
  ResultadoPublicacion r = resultado_publicacion(etapa, codigo);
  r.limpieza = limpieza;
  r.directorio = std::move(directorio);
  return r;
}

// The publisher root with the stand-in publisher, a private publication
// directory, an artefact and a destination directory.
class Publicacion : public testing::Test {
 protected:
  void SetUp() override {
    if (herramientas_de_prueba().empty()) GTEST_SKIP() << "no test catalogue in this build";
    fs::create_directories(raiz_ + "linux-x86_64");
    fs::copy_file(PUBLICADOR_PRUEBA, raiz_ + "linux-x86_64/publicador.elf");
    // The mode set next is a precondition: with 0755 the publication ends at "reserva" with -13.
    fs::create_directory(pub_);
    ::chmod(pub_.c_str(), 0700);
    fs::create_directory(dir_ / "salida");
    fs::create_directory(dir_ / "control");
    escribir_archivo(artefacto_, "modulo publicado");
  }

  ResultadoPublicacion publicar(ValorTexto tipo = "zpc") {
    return publicar_artefacto(raiz_, pub_, artefacto_, destino_, tipo);
  }

  // The reservation's directory when the clock reads 12.
  std::string reserva_con_reloj_12() const {
    // The parts are the process number, the clock and the attempt, here the first. The clock has
    // to be injected for a test to know this name in advance.
    return pub_ + "/quivrena-" + std::to_string(::getpid()) + "-12-0/";
  }

  // The members below build their paths from dir_, so it comes first. raiz_ ends in "/" and pub_
  // does not, which the joined paths rely on.
  DirectorioTemporal dir_;
  const std::string raiz_ = dir_ / "publicadores/";
  const std::string pub_ = dir_ / "publicacion";
  const std::string artefacto_ = dir_ / "programa.zpc";
  const std::string destino_ = dir_ / "salida/a.zpc";
  prueba::ControlHerramientas control_{dir_ / "control"};
};

}  // namespace

TEST_F(Publicacion, ElPublicadorMueveElContenido) {
  ResultadoPublicacion r = publicar();
  // An assertion and not an expectation, because the process record is read through below.
  ASSERT_TRUE(r.proceso);
  ResultadoPublicacion esperado = con("completo", 0);
  esperado.publicado = true;
  // The process number cannot be foreseen, so it is copied from the result; the stage and status
  // are still compared.
  esperado.proceso = resultado_proceso("terminado", r.proceso->pid, 0);
  EXPECT_EQ(r, esperado);
  EXPECT_EQ(leer_archivo(destino_), "modulo publicado");
  EXPECT_TRUE(nombres_en(pub_).empty());
  ASSERT_EQ(control_.traza().size(), 1u);
  std::string traza = control_.traza()[0];
  // The prefix "publicador.elf|" is 15 characters long, so this cuts out the reservation's
  // directory, whose name changes from run to run.
  std::string r_dir = traza.substr(15, traza.find("contenido.tmp") - 15);
  EXPECT_EQ(traza, "publicador.elf|" + r_dir + "contenido.tmp|" + destino_ + "|modo=600");

  // A native executable is handed over with mode 0700.
  fs::remove(destino_);
  EXPECT_TRUE(publicar("nativo").publicado);
  // The ending "|modo=700" has 9 characters.
  EXPECT_EQ(control_.traza().back().substr(control_.traza().back().size() - 9), "|modo=700");
}

TEST_F(Publicacion, RechazosSinCrearNada) {
  struct Caso {
    const char* nombre;
    // The calls run while the array is being filled, before the loop compares anything. The checks
    // of pub_ and the trace further down therefore cover all of these cases together.
    ResultadoPublicacion r;
    ResultadoPublicacion esperado;
  } casos[] = {
      {"raiz no texto", publicar_artefacto(std::nullopt, pub_, artefacto_, destino_, "zpc"), con("entrada", -22)},
      {"publicacion relativa", publicar_artefacto(raiz_, "pub", artefacto_, destino_, "zpc"), con("entrada", -22)},
      {"artefacto que es directorio", publicar_artefacto(raiz_, pub_, artefacto_ + "/", destino_, "zpc"), con("entrada", -22)},
      {"destino raiz", publicar_artefacto(raiz_, pub_, artefacto_, "/", "zpc"), con("entrada", -22)},
      {"artefacto igual al destino", publicar_artefacto(raiz_, pub_, artefacto_, artefacto_, "zpc"), con("entrada", -22)},
      {"tipo ZPC", publicar("ZPC"), con("entrada", -22)},
      {"tipo vacio", publicar(""), con("entrada", -22)},
      {"tipo no texto", publicar(std::nullopt), con("entrada", -22)},
      {"artefacto que falta", publicar_artefacto(raiz_, pub_, dir_ / "falta", destino_, "zpc"), con("origen", -22)},
      {"sin publicador", publicar_artefacto(dir_ / "salida", pub_, artefacto_, destino_, "zpc"), con("publicador", -22)},
  };
  for (const auto& c : casos) EXPECT_EQ(c.r, c.esperado) << c.nombre;
  escribir_archivo(artefacto_, "");
  EXPECT_EQ(publicar(), con("origen", -22));
  EXPECT_TRUE(nombres_en(pub_).empty());
  EXPECT_TRUE(control_.traza().empty());
  // A publication directory that is not private.
  escribir_archivo(artefacto_, "x");
  ::chmod(pub_.c_str(), 0755);
  EXPECT_EQ(publicar(), con("reserva", -13));
  EXPECT_TRUE(nombres_en(pub_).empty());
}

TEST_F(Publicacion, TamanoDelArtefacto) {
  // One byte over 32 MiB is refused, and exactly 32 MiB passes and arrives whole.
  fs::resize_file(artefacto_, 33554433);
  EXPECT_EQ(publicar(), con("origen", -22));
  fs::resize_file(artefacto_, 33554432);
  ResultadoPublicacion r = publicar();
  EXPECT_EQ(r.etapa, "completo");
  EXPECT_EQ(fs::file_size(destino_), 33554432u);
}

TEST_F(Publicacion, DestinoDentroDeLaReserva) {
  SistemaConFallos so(sistema_activo());
  // Built after so has taken hold of the system active until now; from here on the publication's
  // calls pass through so.
  SistemaEnUso en_uso(so);
  // An injected answer need not be a failure. With the clock at 12 the reservation's name is
  // known, so a destination inside it can be written down before the call.
  so.fallar(Operacion::w16a_monotonico, 12);
  EXPECT_EQ(publicar_artefacto(raiz_, pub_, artefacto_, reserva_con_reloj_12() + "a.zpc", "zpc"),
            con("entrada", -22));
  EXPECT_TRUE(nombres_en(pub_).empty());
  // Only the exact bytes of R count.
  so.fallar(Operacion::w16a_monotonico, 12);
  // The same name in capitals. The clock reads 12 again, so letter case is the one difference
  // between this directory and the reservation.
  std::string otra = reserva_con_reloj_12();
  otra.replace(otra.find("quivrena"), 8, "QUIVRENA");
  fs::create_directories(otra);
  EXPECT_EQ(publicar_artefacto(raiz_, pub_, artefacto_, otra + "a.zpc", "zpc").etapa, "completo");
}

TEST_F(Publicacion, UnaReservaFallidaQueNoSePudoQuitar) {
  SistemaConFallos so(sistema_activo());
  SistemaEnUso en_uso(so);
  so.fallar(Operacion::w16a_monotonico, 12);
  // The reservation is created, its mode change fails with -1, and taking it back fails with -39.
  // The record keeps both codes and names the directory left over, since the caller has to deal
  // with it.
  so.fallar(Operacion::w110n_permisos_ruta, -1);
  so.fallar(Operacion::w13_fs_24, -39);
  EXPECT_EQ(publicar(), con("reserva", -1, -39, reserva_con_reloj_12()));
  EXPECT_TRUE(fs::is_directory(reserva_con_reloj_12()));
  EXPECT_TRUE(control_.traza().empty());
}

TEST_F(Publicacion, PublicadorDistinto) {
  fs::remove(raiz_ + "linux-x86_64/publicador.elf");
  // Another test program under the publisher's name: the file exists but is not the catalogued
  // one, so it is refused before it is run.
  fs::copy_file(COMPILADOR_PRUEBA, raiz_ + "linux-x86_64/publicador.elf");
  EXPECT_EQ(publicar(), con("publicador", -1));
  EXPECT_TRUE(nombres_en(pub_).empty());
  EXPECT_TRUE(control_.traza().empty());
}

TEST_F(Publicacion, LoQueDejaCadaPublicador) {
  control_.ordenar("publicador.elf", "salir 3");
  ResultadoPublicacion r = publicar();
  EXPECT_EQ(r.etapa, "publicar");
  // The publisher's own exit status becomes the code, and the clean-up is complete in spite of it.
  EXPECT_EQ(r.codigo, 3);
  EXPECT_FALSE(r.publicado);
  EXPECT_EQ(r.limpieza, 0);
  EXPECT_EQ(r.directorio, "");
  EXPECT_TRUE(nombres_en(pub_).empty());
  EXPECT_FALSE(fs::exists(destino_));

  // Content left in R: the publication stands, R stays with the content.
  control_.ordenar("publicador.elf", "dejar");
  r = publicar();
  EXPECT_EQ(r.etapa, "completo");
  EXPECT_EQ(r.codigo, 0);
  EXPECT_TRUE(r.publicado);
  // Removing a directory that is not empty gives -39. A failed clean-up changes neither the code
  // nor publicado.
  EXPECT_EQ(r.limpieza, -39);
  ASSERT_FALSE(r.directorio.empty());
  EXPECT_EQ(nombres_en(r.directorio), (std::vector<std::string>{"contenido.tmp"}));
  fs::remove_all(r.directorio);
  fs::remove(destino_);

  // Moved, then failed: the removal of the content fails, the publisher's
  // copy is still removed, R stays empty.
  control_.ordenar("publicador.elf", "mover-y-salir 4");
  r = publicar();
  EXPECT_EQ(r.etapa, "publicar");
  EXPECT_EQ(r.codigo, 4);
  EXPECT_FALSE(r.publicado);
  EXPECT_EQ(r.limpieza, -2);
  ASSERT_FALSE(r.directorio.empty());
  EXPECT_TRUE(nombres_en(r.directorio).empty());
  // The content can be at the destination although publicado is false, so that field does not
  // prove that nothing arrived.
  EXPECT_TRUE(fs::exists(destino_));
}

TEST_F(Publicacion, FallosDelSistema) {
  SistemaConFallos so(sistema_activo());
  SistemaEnUso en_uso(so);
  struct Caso {
    const char* nombre;
    Operacion op;
    int64_t respuesta;
    // Which call of the operation fails. Among the opens, the first belongs to the artefact's
    // digest, the third to the publisher's copy and the fifth to the content's. An extra open or
    // mode change in the publication shifts these numbers.
    int64_t n;
    const char* tipo;
    const char* etapa;
    int64_t codigo;
  } casos[] = {
      {"plataforma", Operacion::w16d_sistema, -1, 1, "zpc", "plataforma", -50},
      {"resumen del artefacto", Operacion::w15b_abrir, -13, 1, "zpc", "origen", -13},
      {"copia del publicador", Operacion::w15b_abrir, -24, 3, "zpc", "publicador", -24},
      {"modo del publicador", Operacion::w110n_permisos_ruta, -1, 3, "zpc", "publicador", -1},
      {"copia del contenido", Operacion::w15b_abrir, -5, 5, "zpc", "copia", -5},
      {"modo del contenido nativo", Operacion::w110n_permisos_ruta, -1, 5, "nativo", "copia", -1},
      {"inicio del publicador", Operacion::w17b_iniciar17, -7, 1, "zpc", "publicar", -7},
  };
  for (const auto& c : casos) {
    so.fallar(c.op, c.respuesta, c.n);
    ResultadoPublicacion r = publicar(c.tipo);
    EXPECT_EQ(r.etapa, c.etapa) << c.nombre;
    EXPECT_EQ(r.codigo, c.codigo) << c.nombre;
    // Each of these failures comes with a clean-up that succeeds, so no directory is reported and
    // pub_ is empty.
    EXPECT_EQ(r.limpieza, 0) << c.nombre;
    EXPECT_EQ(r.directorio, "") << c.nombre;
    EXPECT_TRUE(nombres_en(pub_).empty()) << c.nombre;
    // Takes away what was injected, so that it cannot reach into the next case.
    so.quitar_fallos();
  }
  EXPECT_TRUE(control_.traza().empty());
}

TEST_F(Publicacion, OrdenDeLaLimpiezaYEsperaFallida) {
  SistemaConFallos so(sistema_activo());
  SistemaEnUso en_uso(so);
  // The content is removed first: its failure is kept, the publisher's copy
  // is still removed, and R is not released.
  control_.ordenar("publicador.elf", "salir 3");
  so.fallar(Operacion::w13_fs_23, -1);
  ResultadoPublicacion r = publicar();
  EXPECT_EQ(r.codigo, 3);
  EXPECT_EQ(r.limpieza, -1);
  ASSERT_FALSE(r.directorio.empty());
  EXPECT_EQ(nombres_en(r.directorio), (std::vector<std::string>{"contenido.tmp"}));
  // The release is not even tried while the content is still inside.
  EXPECT_EQ(so.llamadas(Operacion::w13_fs_24), 0);
  fs::remove_all(r.directorio);

  // A failed release.
  so.fallar(Operacion::w13_fs_24, -16);
  r = publicar();
  EXPECT_EQ(r.limpieza, -16);
  ASSERT_FALSE(r.directorio.empty());
  EXPECT_TRUE(nombres_en(r.directorio).empty());
  fs::remove_all(r.directorio);

  // A failed wait: nothing is removed.
  control_.ordenar("publicador.elf", "nada");
  so.fallar(Operacion::w17b_esperar17, -10);
  r = publicar();
  ASSERT_TRUE(r.proceso);
  EXPECT_EQ(r.etapa, "publicar");
  EXPECT_EQ(r.codigo, -10);
  // The outer stage stays "publicar"; the process record tells that the start worked and the wait
  // did not.
  EXPECT_EQ(r.proceso->etapa, "esperar");
  EXPECT_EQ(r.limpieza, -16);
  ASSERT_FALSE(r.directorio.empty());
  // The child may still be using both files, so they are left in place and the directory is
  // reported.
  EXPECT_EQ(nombres_en(r.directorio), (std::vector<std::string>{"contenido.tmp", "publicador.elf"}));
  // The publication gave up on its child, so the test waits for it here; otherwise it could still
  // be running while dir_ is removed.
  sistema_activo().w17b_esperar17(r.proceso->pid);
}
