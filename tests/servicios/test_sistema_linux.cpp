/*
 * Runs SistemaLinux against the real kernel and compares its answers with direct system calls,
 * std::filesystem and the helpers of the temporary directory. The tests fix its conventions:
 * failures come back as negative codes, descriptors carry numbers from 3 to 255, and only regular
 * files and directories are accepted. Each fixture test starts with a new system object and a new
 * directory, so descriptor numbers start from 3 again. The last tests cover what happens at the
 * end of a lifetime: open descriptors are closed, and the previously active system comes back.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "servicios/sistema_linux.h"
#include "tests/servicios/directorio_temporal.h"

using namespace servicios;

namespace {

class SistemaLinuxTest : public testing::Test {
 protected:
  SistemaLinux so_;
  DirectorioTemporal dir_;

  // Creates the file and returns its full path, so that a test can pass the call straight on as an
  // argument.
  std::string archivo(const std::string& nombre, std::string_view datos = "") {
    std::string r = dir_ / nombre;
    escribir_archivo(r, datos);
    return r;
  }
};

// The iterator's own descriptor is counted as well. It is there in every count, so comparing two
// counts is still exact.
size_t descriptores_del_proceso() {
  size_t n = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

}  // namespace

TEST_F(SistemaLinuxTest, DatosDelSistema) {
  struct utsname u;
  ASSERT_EQ(::uname(&u), 0);
  EXPECT_EQ(so_.w16d_sistema(0).valor, "Linux");
  EXPECT_EQ(so_.w16d_sistema(1).valor, u.nodename);
  EXPECT_TRUE(std::regex_match(so_.w16d_sistema(2).valor, std::regex("[0-9]+\\.[0-9]+")))
      << so_.w16d_sistema(2).valor;
  EXPECT_TRUE(std::regex_match(so_.w16d_sistema(3).valor, std::regex("[0-9]+\\.[0-9]+\\.[0-9]+")))
      << so_.w16d_sistema(3).valor;
  // Searching backwards from position 0 tests for a prefix. The added dot keeps "6.1" from
  // matching "6.10.3".
  EXPECT_EQ(so_.w16d_sistema(3).valor.rfind(so_.w16d_sistema(2).valor + ".", 0), 0u);
  std::string maquina = so_.w16d_sistema(4).valor;
  EXPECT_TRUE(maquina == "x86_64" || maquina == "aarch64") << maquina;
  EXPECT_EQ(maquina, u.machine);
}

TEST_F(SistemaLinuxTest, RelojPidYEntorno) {
  int64_t t0 = so_.w16a_monotonico(), t1 = so_.w16a_monotonico();
  EXPECT_GE(t0, 0);
  // Two readings may be equal, so the clock is only required not to go back.
  EXPECT_GE(t1, t0);
  EXPECT_EQ(so_.w17a_pid(), ::getpid());
  EXPECT_GE(so_.w17a_pid(), 1);

  ::setenv("SERVICIOS_PRUEBA", "valor \xC3\xB1", 1);
  // Bytes outside ASCII come back unchanged.
  EXPECT_EQ(so_.w16b_entorno("SERVICIOS_PRUEBA"), std::optional<std::string>("valor \xC3\xB1"));
  EXPECT_EQ(so_.w16b_entorno("servicios_prueba"), std::nullopt);  // names match exactly
  ::setenv("SERVICIOS_PRUEBA", "", 1);
  // A variable set to nothing is still set: an empty string, not nullopt.
  EXPECT_EQ(so_.w16b_entorno("SERVICIOS_PRUEBA"), std::optional<std::string>(""));
  ::unsetenv("SERVICIOS_PRUEBA");
  EXPECT_EQ(so_.w16b_entorno("SERVICIOS_PRUEBA"), std::nullopt);
}

TEST_F(SistemaLinuxTest, DirectorioActual) {
  auto r = so_.w16c_cwd();
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.valor, std::filesystem::current_path().string());
}

TEST_F(SistemaLinuxTest, DirectorioActualDemasiadoLargo) {
  // The working directory belongs to the whole process, so it is put back at the end for the tests
  // that follow.
  auto antes = std::filesystem::current_path();
  ASSERT_EQ(::chdir(dir_.ruta().c_str()), 0);
  const std::string nombre(200, 'd');
  int niveles = 0;
  // Each level adds 201 bytes, a slash and 200 letters; a start of 30 bytes passes 4095 after 21
  // levels. The steps are relative because the full path becomes too long to hand to the kernel.
  while (std::filesystem::current_path().string().size() <= 4095) {
    ASSERT_EQ(::mkdir(nombre.c_str(), 0700), 0);
    ASSERT_EQ(::chdir(nombre.c_str()), 0);
    ++niveles;
  }
  // A path that does not fit is an error, not a shortened answer.
  EXPECT_EQ(so_.w16c_cwd().codigo, -122);
  // Climb back removing each level; the whole path is too long for one call.
  for (; niveles > 0; --niveles) {
    ASSERT_EQ(::chdir(".."), 0);
    ASSERT_EQ(::rmdir(nombre.c_str()), 0);
  }
  std::filesystem::current_path(antes);
}

TEST_F(SistemaLinuxTest, CrearYQuitarDirectorios) {
  std::string d = dir_ / "nuevo";
  EXPECT_EQ(so_.w13_fs_22(d), 0);
  EXPECT_EQ(bits_de(d), 0700u);  // private from the start
  EXPECT_EQ(so_.w13_fs_22(d), -17);
  std::string f = archivo("f");
  // A plain file under that name gives the same code as a directory.
  EXPECT_EQ(so_.w13_fs_22(f), -17);
  EXPECT_EQ(so_.w13_fs_22(dir_ / "falta/hijo"), -2);

  archivo("nuevo/dentro");
  // A directory with contents is refused until the file in it is gone. The file call and the
  // directory call do not stand in for each other: each refuses the other kind with its own code.
  EXPECT_EQ(so_.w13_fs_24(d), -ENOTEMPTY);
  EXPECT_EQ(so_.w13_fs_23(d + "/dentro"), 0);
  EXPECT_EQ(so_.w13_fs_23(d + "/dentro"), -2);
  EXPECT_EQ(so_.w13_fs_23(d), -EISDIR);
  EXPECT_EQ(so_.w13_fs_24(d), 0);
  EXPECT_EQ(so_.w13_fs_24(d), -2);
  EXPECT_EQ(so_.w13_fs_24(f), -ENOTDIR);
}

TEST_F(SistemaLinuxTest, EstadoDeArchivosYDirectorios) {
  std::string f = archivo("f", "12345");
  ::chmod(f.c_str(), 0640);
  auto e = so_.w14b_estado(f);
  ASSERT_TRUE(e.ok());
  // One number holds both the file type and the permission bits, so each mask must be applied
  // before comparing.
  EXPECT_EQ(e.valor.modo & kTipoArchivo, kTipoRegular);
  EXPECT_EQ(e.valor.modo & kBitsPermiso, 0640);
  EXPECT_EQ(e.valor.tamano, 5);
  struct stat st;
  ::lstat(f.c_str(), &st);
  EXPECT_EQ(e.valor.segundos, st.st_mtim.tv_sec);
  EXPECT_EQ(e.valor.nanosegundos, st.st_mtim.tv_nsec);

  // The chmod after mkdir is needed because the umask can take bits away from the mode given to
  // mkdir.
  std::string d = dir_ / "d";
  ::mkdir(d.c_str(), 0750);
  ::chmod(d.c_str(), 0750);
  auto ed = so_.w14b_estado(d);
  ASSERT_TRUE(ed.ok());
  EXPECT_EQ(ed.valor.modo & kTipoArchivo, kTipoDirectorio);
  EXPECT_EQ(ed.valor.modo & kBitsPermiso, 0750);
  // A directory must report 0 whatever size the file system gives it.
  EXPECT_EQ(ed.valor.tamano, 0);
}

TEST_F(SistemaLinuxTest, EstadoDeLoQueNoEsArchivoNiDirectorio) {
  std::string f = archivo("f", "x");
  std::string d = dir_ / "d";
  ::mkdir(d.c_str(), 0700);
  ::symlink(f.c_str(), (dir_ / "enlace").c_str());
  ::symlink(d.c_str(), (dir_ / "enlace-dir").c_str());
  ::symlink("/no/existe", (dir_ / "roto").c_str());
  ::mkfifo((dir_ / "fifo").c_str(), 0600);
  // Links are judged as links, so one to a file, one to a directory and a broken one all give -50,
  // just like a FIFO or a device. A missing name gives -2, and a path that goes through a regular
  // file gives -ENOTDIR.
  struct {
    std::string ruta;
    int64_t codigo;
  } casos[] = {
      {dir_ / "enlace", -50},       {dir_ / "enlace-dir", -50}, {dir_ / "roto", -50},
      {dir_ / "fifo", -50},         {"/dev/null", -50},         {dir_ / "falta", -2},
      {dir_ / "falta/x", -2},       {f + "/x", -ENOTDIR},
  };
  for (const auto& c : casos) EXPECT_EQ(so_.w14b_estado(c.ruta).codigo, c.codigo) << c.ruta;
}

TEST_F(SistemaLinuxTest, Listar) {
  std::string d = dir_ / "lista";
  ::mkdir(d.c_str(), 0700);
  auto vacio = so_.w14c_listar(d);
  ASSERT_TRUE(vacio.ok());
  // An empty directory is a success with no names; "." and ".." are left out.
  EXPECT_TRUE(vacio.valor.empty());

  // Hidden names, spaces and bytes outside ASCII must all come through as they are.
  std::vector<std::string> nombres = {"b", "a.log", ".oculto", "\xC3\xB1", "con espacio"};
  for (const auto& n : nombres) escribir_archivo(d + "/" + n, "");
  ::mkdir((d + "/sub").c_str(), 0700);
  nombres.push_back("sub");
  auto r = so_.w14c_listar(d);
  ASSERT_TRUE(r.ok());
  auto obtenidos = r.valor;
  // The kernel promises no order for directory entries, so both lists are sorted before comparing.
  std::sort(obtenidos.begin(), obtenidos.end());
  std::sort(nombres.begin(), nombres.end());
  EXPECT_EQ(obtenidos, nombres);

  EXPECT_EQ(so_.w14c_listar(dir_ / "falta").codigo, -2);
  EXPECT_EQ(so_.w14c_listar(archivo("f")).codigo, -ENOTDIR);
  ::symlink(d.c_str(), (dir_ / "enlace").c_str());
  EXPECT_LT(so_.w14c_listar(dir_ / "enlace").codigo, 0);  // a link is not followed
}

TEST_F(SistemaLinuxTest, ListarMasDe4096Nombres) {
  std::string d = dir_ / "muchos";
  ::mkdir(d.c_str(), 0700);
  // Exactly 4096 names still fit. One more gives -75 rather than a list that silently lacks a
  // name.
  for (int i = 0; i < 4096; ++i) escribir_archivo(d + "/" + std::to_string(i), "");
  auto r = so_.w14c_listar(d);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.valor.size(), 4096u);
  escribir_archivo(d + "/uno-mas", "");
  EXPECT_EQ(so_.w14c_listar(d).codigo, -75);
}

TEST_F(SistemaLinuxTest, Permisos) {
  std::string f = archivo("f");
  // The owner can still change the mode after taking away its own write permission, so 0500 and
  // 0400 do not block the next round.
  for (int64_t m : {0500, 0400, 0600, 0700, 0644}) {
    EXPECT_EQ(so_.w110n_permisos_ruta(f, m), 0);
    EXPECT_EQ(so_.w14b_estado(f).valor.modo & kBitsPermiso, m);
  }
  std::string d = dir_ / "d";
  ::mkdir(d.c_str(), 0755);
  EXPECT_EQ(so_.w110n_permisos_ruta(d, 0700), 0);
  EXPECT_EQ(bits_de(d), 0700u);
  EXPECT_EQ(so_.w110n_permisos_ruta(dir_ / "falta", 0700), -2);
}

// A link is refused, whatever it points to, and its target keeps its mode.
TEST_F(SistemaLinuxTest, PermisosDeLoQueNoEsArchivoNiDirectorio) {
  // The targets live in a second directory, so a change that went through a link would show up
  // there.
  DirectorioTemporal fuera;
  const std::string objetivo = fuera / "f";
  escribir_archivo(objetivo, "x");
  ::chmod(objetivo.c_str(), 0644);
  ::mkdir((fuera / "d").c_str(), 0755);
  ASSERT_EQ(::symlink(objetivo.c_str(), (dir_ / "a_archivo").c_str()), 0);
  ASSERT_EQ(::symlink((fuera / "d").c_str(), (dir_ / "a_directorio").c_str()), 0);
  ASSERT_EQ(::symlink((fuera / "falta").c_str(), (dir_ / "colgante").c_str()), 0);
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0644), 0);
  for (const char* nombre : {"a_archivo", "a_directorio", "colgante", "fifo"}) {
    EXPECT_EQ(so_.w110n_permisos_ruta(dir_ / nombre, 0700), -50) << nombre;
  }
  EXPECT_EQ(bits_de(objetivo), 0644u);
  EXPECT_EQ(bits_de(fuera / "d"), 0755u);
  EXPECT_EQ(bits_de(dir_ / "fifo"), 0644u);
  EXPECT_FALSE(std::filesystem::exists(fuera / "falta"));
  // A link among the directories above is followed, as by every operation.
  ASSERT_EQ(::symlink(fuera.ruta().c_str(), (dir_ / "arriba").c_str()), 0);
  EXPECT_EQ(so_.w110n_permisos_ruta(dir_ / "arriba/f", 0600), 0);
  EXPECT_EQ(bits_de(objetivo), 0600u);
}

TEST_F(SistemaLinuxTest, EstadoDiceSiElUsuarioEsElPropietario) {
  std::string f = archivo("f");
  std::string d = dir_ / "d";
  ::mkdir(d.c_str(), 0700);
  EXPECT_TRUE(so_.w14b_estado(f).valor.propio);
  EXPECT_TRUE(so_.w14b_estado(d).valor.propio);
  // Only root can give files away. Other users have already run the two checks above; the rest is
  // skipped.
  if (::geteuid() != 0) GTEST_SKIP() << "handing a file to another user needs root";
  ASSERT_EQ(::chown(f.c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chown(d.c_str(), 65534, 65534), 0);
  EXPECT_FALSE(so_.w14b_estado(f).valor.propio);
  EXPECT_FALSE(so_.w14b_estado(d).valor.propio);
}

TEST_F(SistemaLinuxTest, AbrirEnCadaModo) {
  std::string f = archivo("f", "contenido");
  // 0: read an existing file.
  int64_t d = so_.w15b_abrir(f, 0);
  ASSERT_EQ(d, 3);
  EXPECT_EQ(so_.w15c_leer(d, 4).valor, "cont");
  // A read asks for at most that many bytes: 5 are left, so 5 come back. At the end of the file
  // the answer is an empty success, not an error.
  EXPECT_EQ(so_.w15c_leer(d, 100).valor, "enido");
  EXPECT_EQ(so_.w15c_leer(d, 100).valor, "");
  // The number is open but read-only, hence -EBADF; a number that is not open gives -6.
  EXPECT_EQ(so_.w15c_escribir(d, "x"), -EBADF);
  EXPECT_EQ(so_.w15b_cerrar(d), 0);
  EXPECT_EQ(so_.w15b_abrir(dir_ / "falta", 0), -2);

  // 1: write, emptied.
  d = so_.w15b_abrir(f, 1);
  EXPECT_EQ(so_.w15c_escribir(d, "ab"), 2);
  EXPECT_EQ(so_.w15b_cerrar(d), 0);
  EXPECT_EQ(leer_archivo(f), "ab");

  // 2: read and write an existing file.
  d = so_.w15b_abrir(f, 2);
  EXPECT_EQ(so_.w15c_leer(d, 1).valor, "a");
  // Reading and writing share one position. After "a" is read, "Z" replaces the second byte and
  // "ab" becomes "aZ".
  EXPECT_EQ(so_.w15c_escribir(d, "Z"), 1);
  EXPECT_EQ(so_.w15b_cerrar(d), 0);
  EXPECT_EQ(leer_archivo(f), "aZ");
  EXPECT_EQ(so_.w15b_abrir(dir_ / "falta2", 2), -2);

  // 3: append, created when missing.
  d = so_.w15b_abrir(f, 3);
  EXPECT_EQ(so_.w15c_escribir(d, "++"), 2);
  EXPECT_EQ(so_.w15b_cerrar(d), 0);
  EXPECT_EQ(leer_archivo(f), "aZ++");
  d = so_.w15b_abrir(dir_ / "nuevo3", 3);
  EXPECT_GE(d, 3);
  EXPECT_EQ(so_.w15b_cerrar(d), 0);
  // Files created by appending are private too.
  EXPECT_EQ(bits_de(dir_ / "nuevo3"), 0600u);
}

TEST_F(SistemaLinuxTest, AbrirNuevoEsExclusivoYPrivado) {
  std::string n = dir_ / "nuevo";
  int64_t d = so_.w15b_abrir(n, 4);
  ASSERT_GE(d, 3);
  EXPECT_EQ(bits_de(n), 0600u);  // before anything is written or changed
  EXPECT_EQ(so_.w15c_escribir(d, "datos"), 5);
  EXPECT_EQ(so_.w15d_sincronizar(d), 0);
  EXPECT_EQ(so_.w15b_cerrar(d), 0);

  EXPECT_EQ(so_.w15b_abrir(n, 4), -17);
  EXPECT_EQ(leer_archivo(n), "datos");  // left untouched
  ::symlink((dir_ / "destino").c_str(), (dir_ / "enlace").c_str());
  // Creating exclusively counts a link as an existing name, even when its target is missing, so
  // nothing appears at the target.
  EXPECT_EQ(so_.w15b_abrir(dir_ / "enlace", 4), -17);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "destino"));
  EXPECT_EQ(so_.w15b_abrir(dir_ / "falta/x", 4), -2);
}

TEST_F(SistemaLinuxTest, AbrirLoQueNoEsUnArchivoRegular) {
  ::mkfifo((dir_ / "fifo").c_str(), 0600);
  // Taken before the refused opens, so that a descriptor left behind by any of them changes the
  // count.
  size_t antes = descriptores_del_proceso();
  EXPECT_EQ(so_.w15b_abrir(dir_.ruta(), 0), -50);
  // A plain blocking open of a FIFO for reading would wait for a writer, and there is none here.
  EXPECT_EQ(so_.w15b_abrir(dir_ / "fifo", 0), -50);  // and does not hang
  EXPECT_EQ(so_.w15b_abrir("/dev/null", 1), -50);
  EXPECT_EQ(descriptores_del_proceso(), antes);  // each was closed again
  // The refused opens used up no number either, so the first success still gets 3.
  EXPECT_EQ(so_.w15b_abrir(archivo("f"), 0), 3);
}

TEST_F(SistemaLinuxTest, NumerosDeDescriptor) {
  std::string f = archivo("f", "x");
  std::vector<int64_t> abiertos;
  // 253 opens take every number from 3 to 255, and the next one gets -4.
  for (int i = 0; i < 253; ++i) abiertos.push_back(so_.w15b_abrir(f, 0));
  for (int i = 0; i < 253; ++i) ASSERT_EQ(abiertos[i], 3 + i);
  EXPECT_EQ(so_.w15b_abrir(f, 0), -4);
  EXPECT_EQ(so_.w15b_abrir(dir_ / "sin-crear", 4), -4);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "sin-crear"));  // nothing made when no number is free
  // 100 is closed before 50, so getting 50 back first shows that numbers are not reused in the
  // order they were closed.
  EXPECT_EQ(so_.w15b_cerrar(100), 0);
  EXPECT_EQ(so_.w15b_cerrar(50), 0);
  EXPECT_EQ(so_.w15b_abrir(f, 0), 50);  // the lowest free number
  EXPECT_EQ(so_.w15b_abrir(f, 0), 100);
}

TEST_F(SistemaLinuxTest, DescriptoresQueNoEstanAbiertos) {
  // Covers both unused numbers within the range and numbers past its end, 256 and 100000; all must
  // give -6.
  for (int64_t d : {3, 7, 255, 256, 100000}) {
    EXPECT_EQ(so_.w15b_cerrar(d), -6) << d;
    EXPECT_EQ(so_.w15c_leer(d, 10).codigo, -6) << d;
    EXPECT_EQ(so_.w15c_escribir(d, "x"), -6) << d;
    EXPECT_EQ(so_.w15d_sincronizar(d), -6) << d;
  }
  EXPECT_EQ(so_.w15c_leer(-1, 10).codigo, -6);
  int64_t d = so_.w15b_abrir(archivo("f"), 0);
  EXPECT_EQ(so_.w15b_cerrar(d), 0);
  // A closed number is treated exactly like one that was never opened.
  EXPECT_EQ(so_.w15b_cerrar(d), -6);
  EXPECT_EQ(so_.w15c_leer(d, 1).codigo, -6);
}

TEST_F(SistemaLinuxTest, LecturaDeCeroBytesYLimite) {
  std::string datos(1048576 + 10, 'r');
  int64_t d = so_.w15b_abrir(archivo("f", datos), 0);
  // Reading 0 bytes must not move the position: the next read still returns a full 1048576 bytes,
  // which leaves the last 10.
  EXPECT_EQ(so_.w15c_leer(d, 0).valor, "");
  EXPECT_EQ(so_.w15c_leer(d, 1048576).valor.size(), 1048576u);
  EXPECT_EQ(so_.w15c_leer(d, 1048576).valor.size(), 10u);
}

TEST_F(SistemaLinuxTest, SincronizarUnaSalidaQueNoEsDisco) {
  // Standard output of a test may be a pipe or a file; either way the answer is 0 or a code.
  int64_t r = so_.w15d_sincronizar(1);
  EXPECT_LE(r, 0);
}

TEST(SistemaLinuxVida, CierraSusDescriptoresAlDestruirse) {
  DirectorioTemporal dir;
  escribir_archivo(dir / "f", "x");
  size_t antes = descriptores_del_proceso();
  {
    SistemaLinux so;
    // The descriptors are deliberately left open; only the destructor at the end of the block can
    // close them.
    for (int i = 0; i < 5; ++i) so.w15b_abrir(dir / "f", 0);
    EXPECT_EQ(descriptores_del_proceso(), antes + 5);
  }
  EXPECT_EQ(descriptores_del_proceso(), antes);
}

TEST(SistemaActivo, ElRealPorDefectoYElElegidoMientrasVive) {
  SistemaOperativo& real = sistema_activo();
  // With nothing chosen, the active system is a SistemaLinux.
  EXPECT_NE(dynamic_cast<SistemaLinux*>(&real), nullptr);
  SistemaLinux otro;
  {
    SistemaEnUso uso(otro);
    EXPECT_EQ(&sistema_activo(), &otro);
    SistemaLinux tercero;
    {
      // Nested choices behave like a stack: when uso2 ends, otro is active again, not the default.
      // Each system is declared before its SistemaEnUso, so it is still alive when the choice is
      // undone.
      SistemaEnUso uso2(tercero);
      EXPECT_EQ(&sistema_activo(), &tercero);
    }
    EXPECT_EQ(&sistema_activo(), &otro);
  }
  EXPECT_EQ(&sistema_activo(), &real);
}
