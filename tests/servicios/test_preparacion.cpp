/*
 * Stages a three-file catalogue into a real temporary directory, then checks the result record,
 * the files on disk and the order of system calls. The fixture puts a layer that notes calls over
 * the Linux one and makes it the system in use, so preparar_herramientas and eliminar_copias reach
 * it without being handed it. The failure tests change the disk beforehand or inject answers into
 * that layer, then look at what the undoing did. A failed staging takes its copies back in reverse
 * order and then tries to remove the directory it made.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "servicios/preparacion.h"
#include "servicios/sha256.h"
#include "servicios/sistema_linux.h"
#include "tests/herramientas/herramientas_de_prueba.h"
#include "tests/servicios/directorio_temporal.h"
#include "tests/servicios/sistema_que_anota.h"
#include "tests/servicios/valor_de_prueba.h"

using namespace servicios;

namespace {

using Notas = std::vector<std::string>;

// A source directory "origen/" with three files, a record that catalogues
// them with their digests, and a layer that notes the steps.
class Preparacion : public testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(dir_ / "origen");
    h_.plataforma = "linux-x86_64";
    h_.directorio = dir_ / "origen/";
    for (std::string n : {"uno", "dos", "tres"}) {
      escribir_archivo(h_.directorio + n, "contenido de " + n + "\n");
      // The digest is read from the file just written, so record and disk agree until a test
      // rewrites a source.
      h_.archivos.push_back({n, sha256_archivo(h_.directorio + n).valor});
    }
  }

  // Clears the notes first, so that so_.notas afterwards holds the calls of this staging alone.
  CopiaHerramientas preparar(const std::string& destino = "e") {
    so_.notas.clear();
    return preparar_herramientas(h_, dir_ / destino);
  }

  // The order of these members matters: so_ is built from linux_ and the path of dir_, and en_uso_
  // from so_. Destruction runs the other way, so en_uso_ goes before the layer it refers to.
  DirectorioTemporal dir_;
  SistemaLinux linux_;
  SistemaQueAnota so_{linux_, dir_.ruta()};
  SistemaEnUso en_uso_{so_};
  Herramientas h_;
};

}  // namespace

TEST_F(Preparacion, CopiaComprueba0500AlFinal) {
  CopiaHerramientas r = preparar();
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.codigo, 0);
  EXPECT_EQ(r.limpieza, 0);
  EXPECT_EQ(r.archivo, "");
  EXPECT_EQ(r.nombres, (Notas{"uno", "dos", "tres"}));
  // The directory comes back with a final "/" although the destination was given without one, so a
  // name can be appended directly.
  EXPECT_EQ(r.directorio, dir_ / "e/");
  // Each copy is made private, then hashed, before the next; the final mode
  // comes once all are verified.
  EXPECT_EQ(so_.notas,
            (Notas{"crear e", "permisos e 700", "abrir origen/uno 0", "abrir e/uno 4",
                   "permisos e/uno 600", "abrir e/uno 0", "abrir origen/dos 0", "abrir e/dos 4",
                   "permisos e/dos 600", "abrir e/dos 0", "abrir origen/tres 0", "abrir e/tres 4",
                   "permisos e/tres 600", "abrir e/tres 0", "permisos e/uno 500",
                   "permisos e/dos 500", "permisos e/tres 500"}));
  EXPECT_EQ(bits_de(dir_ / "e"), 0700u);
  for (std::string n : {"uno", "dos", "tres"}) {
    EXPECT_EQ(bits_de(dir_ / "e/" + n), 0500u);
    EXPECT_EQ(leer_archivo(dir_ / "e/" + n), "contenido de " + n + "\n");
  }
  // The same catalogue stages again into another new directory, named with
  // its final "/".
  r = preparar("otra/");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.directorio, dir_ / "otra/");
}

TEST_F(Preparacion, DigestoDistintoDeshaceTodo) {
  // SetUp took the digest of the old content, so the third verification fails when two copies are
  // already verified, and all three have to be undone.
  escribir_archivo(h_.directorio + "tres", "cambiado\n");
  CopiaHerramientas r = preparar();
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.codigo, -1);
  EXPECT_EQ(r.limpieza, 0);
  EXPECT_EQ(r.archivo, "tres");
  EXPECT_TRUE(r.nombres.empty());
  EXPECT_EQ(r.directorio, "");
  Notas fin(so_.notas.end() - 4, so_.notas.end());
  EXPECT_EQ(fin, (Notas{"borrar e/tres", "borrar e/dos", "borrar e/uno", "quitar e"}));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "e"));
}

TEST_F(Preparacion, OrigenQueFaltaOQueNoEsArchivo) {
  // The copy of "uno" is already made when "dos" turns out to be missing, so the undoing starts
  // from a half-filled directory.
  std::filesystem::remove(h_.directorio + "dos");
  CopiaHerramientas r = preparar();
  EXPECT_EQ(r.codigo, -2);
  EXPECT_EQ(r.archivo, "dos");
  EXPECT_EQ(r.limpieza, 0);
  EXPECT_EQ(so_.notas.back(), "quitar e");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "e"));

  // A directory under the catalogued name is told apart from a missing file: -50 instead of -2,
  // with the same undoing.
  std::filesystem::create_directory(h_.directorio + "dos");
  r = preparar();
  EXPECT_EQ(r.codigo, -50);
  EXPECT_EQ(r.archivo, "dos");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "e"));
}

TEST_F(Preparacion, DestinoQueExisteOSinPadre) {
  std::filesystem::create_directory(dir_ / "e");
  // This file bears a catalogued name, so an undoing after the failed creation would delete it.
  // The single note "crear e" shows that staging stops there and undoes nothing it did not make.
  escribir_archivo(dir_ / "e/uno", "de otro");
  CopiaHerramientas r = preparar();
  EXPECT_EQ(r.codigo, -17);
  EXPECT_EQ(r.limpieza, 0);
  EXPECT_EQ(r.archivo, "");
  EXPECT_EQ(so_.notas, (Notas{"crear e"}));
  EXPECT_EQ(leer_archivo(dir_ / "e/uno"), "de otro");

  // Staging creates one level of directory, so a missing parent is a failure and not something to
  // be made on the way.
  EXPECT_EQ(preparar("falta/e").codigo, -2);
}

TEST_F(Preparacion, RechazosSinTocarElDisco) {
  Herramientas con_error = resolver_herramientas("/q", "Linux", "sparc");
  Herramientas windows = h_;
  // The files and digests are still those of h_, so these cases are refused for the destination:
  // two drive roots and a path without a drive.
  windows.plataforma = "windows-x86_64";
  struct {
    // A reference, so the records must outlive the array. The first case uses a destination that
    // works with h_, which leaves its record as the reason for the refusal.
    const Herramientas& h;
    ValorDePrueba destino;
  } casos[] = {
      {con_error, dir_ / "e"}, {h_, "/"},        {h_, "relativo/e"}, {h_, dir_ / "a/../e"},
      {h_, std::nullopt},      {windows, "C:/"}, {windows, "c:\\"},  {windows, dir_ / "e"},
  };
  for (const auto& c : casos) {
    so_.notas.clear();
    CopiaHerramientas r = preparar_herramientas(c.h, valor(c.destino));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.codigo, -22) << mostrar(c.destino);
    EXPECT_EQ(r.archivo, "");
    EXPECT_TRUE(so_.notas.empty());
  }
}

TEST_F(Preparacion, FallosInyectadosEnCadaPaso) {
  // Calls of a staging of three small files: mode changes 1 the directory,
  // 2 to 4 the copies at 0600, 5 to 7 the copies at 0500; reads 1 and 2 copy
  // the first file, 3 and 4 hash its copy; writes 1 to 3 one per copy.
  struct {
    const char* que;
    // Operation, answer to give, and which call of that operation gets it.
    std::vector<std::tuple<Operacion, int64_t, int64_t>> fallos;
    // codigo is the step that failed and limpieza the first failure while undoing. In the last
    // case "tres" is deleted, "dos" answers -5, "uno" -6 and the directory -39: every step is
    // still tried and -5 is kept.
    int64_t codigo, limpieza;
    const char* archivo;
    // Compared with the end of the notes. Writes are not noted, so the case of the failed write
    // begins at the mode change before it.
    Notas fin;
  } casos[] = {
      {"0700 on the directory",
       {{Operacion::w110n_permisos_ruta, -1, 1}},
       -1,
       0,
       "",
       {"permisos e 700", "quitar e"}},
      {"0700 and the removal",
       {{Operacion::w110n_permisos_ruta, -1, 1}, {Operacion::w13_fs_24, -16, 1}},
       -1,
       -16,
       "",
       {"permisos e 700", "quitar e"}},
      {"0600 on the second copy",
       {{Operacion::w110n_permisos_ruta, -30, 3}},
       -30,
       0,
       "dos",
       {"permisos e/dos 600", "borrar e/dos", "borrar e/uno", "quitar e"}},
      {"a write of the second copy",
       {{Operacion::w15c_escribir, -28, 2}},
       -28,
       0,
       "dos",
       {"permisos e/dos 600", "borrar e/dos", "borrar e/uno", "quitar e"}},
      {"hashing the first copy",
       {{Operacion::w15c_leer, -5, 3}},
       -5,
       0,
       "uno",
       {"abrir e/uno 0", "borrar e/uno", "quitar e"}},
      {"0500 on the second copy",
       {{Operacion::w110n_permisos_ruta, -1, 6}},
       -1,
       0,
       "tres",
       {"permisos e/dos 500", "borrar e/tres", "borrar e/dos", "borrar e/uno", "quitar e"}},
      {"the first failing deletion wins",
       {{Operacion::w110n_permisos_ruta, -1, 7},
        {Operacion::w13_fs_23, -5, 2},
        {Operacion::w13_fs_23, -6, 3},
        {Operacion::w13_fs_24, -39, 1}},
       -1,
       -5,
       "tres",
       {"borrar e/tres", "borrar e/dos", "borrar e/uno", "quitar e"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.que);
    so_.quitar_fallos();
    for (const auto& [op, respuesta, llamada] : c.fallos) so_.fallar(op, respuesta, llamada);
    CopiaHerramientas r = preparar();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.codigo, c.codigo);
    EXPECT_EQ(r.limpieza, c.limpieza);
    EXPECT_EQ(r.archivo, c.archivo);
    EXPECT_TRUE(r.nombres.empty());
    // Stops the test before the subtraction below could step in front of the first note.
    ASSERT_GE(so_.notas.size(), c.fin.size());
    EXPECT_EQ(Notas(so_.notas.end() - static_cast<long>(c.fin.size()), so_.notas.end()), c.fin);
    so_.quitar_fallos();
    // Cases with a failed removal leave "e" behind, and the next staging would then answer -17
    // before reaching its own failure.
    std::filesystem::remove_all(dir_ / "e");
  }
}

TEST_F(Preparacion, EliminarCopias) {
  std::string d = dir_ / "c/";
  auto llenar = [&](const Notas& nombres) {
    std::filesystem::create_directory(d);
    for (const auto& n : nombres) escribir_archivo(d + n, "x");
  };
  llenar({});
  EXPECT_EQ(eliminar_copias(d, {}), 0);
  EXPECT_FALSE(std::filesystem::exists(d));

  // A missing name: every other is still deleted and the directory removed.
  llenar({"a", "c"});
  so_.notas.clear();
  // The list is walked from its end, and the -2 of "b" is kept while "a" and the directory still
  // go.
  EXPECT_EQ(eliminar_copias(d, {"a", "b", "c"}), -2);
  EXPECT_EQ(so_.notas, (Notas{"borrar c/c", "borrar c/b", "borrar c/a", "quitar c"}));
  EXPECT_FALSE(std::filesystem::exists(d));

  // A file not listed stays, and so does the directory.
  llenar({"a", "otro"});
  // The code comes from removing the directory, since the deletion of "a" itself succeeded.
  EXPECT_EQ(eliminar_copias(d, {"a"}), -ENOTEMPTY);
  EXPECT_TRUE(std::filesystem::exists(d + "otro"));
  EXPECT_FALSE(std::filesystem::exists(d + "a"));

  // A link listed by name is deleted itself, never what it points at.
  std::filesystem::remove_all(d);
  llenar({});
  escribir_archivo(dir_ / "fuera", "x");
  std::filesystem::create_symlink(dir_ / "fuera", d + "a");
  EXPECT_EQ(eliminar_copias(d, {"a"}), 0);
  EXPECT_TRUE(std::filesystem::exists(dir_ / "fuera"));
}

TEST(PreparacionDelCatalogo, HerramientasDeUnaInstalacion) {
  if (herramientas_de_prueba().empty())
    GTEST_SKIP() << "no stand-in files under a release manifest";
  DirectorioTemporal dir;
  ASSERT_TRUE(montar_instalacion(dir.ruta() + "/", "linux-x86_64"));
  Herramientas h = resolver_herramientas(dir.ruta(), "Linux", "x86_64");
  CopiaHerramientas r = preparar_herramientas(h, dir / "herramientas");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.nombres,
            (Notas{"compilador.elf", "verificar.elf", "zovezodid.elf", "zovezodid-arm.elf"}));
  // The record of a staging holds what its removal needs: the directory with its "/" and the names
  // in order of copying.
  EXPECT_EQ(eliminar_copias(r.directorio, r.nombres), 0);
}
