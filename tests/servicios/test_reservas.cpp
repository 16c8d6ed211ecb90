/*
 * Checks how private working directories are created under a base, released again, and what a
 * directory must satisfy to count as private. The fixture makes a real base in a temporary
 * directory and lays over the Linux calls a layer that notes steps and can inject failures.
 * Creation tries numbered names and hands back a record of code, directory, attempts and cleanup
 * result; release takes that same record and voids it on success. Tests compare the record with
 * the notes and with the disk.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "servicios/reservas.h"
#include "servicios/sistema_linux.h"
#include "tests/servicios/directorio_temporal.h"
#include "tests/servicios/sistema_que_anota.h"
#include "tests/servicios/valor_de_prueba.h"

using namespace servicios;

namespace {

// A private base "base/" in a temporary directory, worked on through a layer
// that notes the steps.
class Reservas : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(::mkdir(base_sin_barra_.c_str(), 0700), 0); }

  Reserva reservar(int64_t pid = 7, int64_t reloj = 12) {
    so_.notas.clear();
    return crear_reserva_en(base_, ".elf", pid, reloj);
  }

  // Declaration order is construction order: the paths need dir_, so_ needs linux_ and dir_, and
  // en_uso_ needs so_. The functions under test take no system argument; en_uso_ is what makes
  // their calls reach so_.
  DirectorioTemporal dir_;
  std::string base_sin_barra_ = dir_ / "base";
  std::string base_ = base_sin_barra_ + "/";
  SistemaLinux linux_;
  SistemaQueAnota so_{linux_, dir_.ruta()};
  SistemaEnUso en_uso_{so_};
};

// Gives the path to user and group 65534. That takes root, so on false the callers skip their
// ownership case.
bool otro_propietario(const std::string& ruta) {
  return ::geteuid() == 0 && ::chown(ruta.c_str(), 65534, 65534) == 0;
}

}  // namespace

TEST(NombreReserva, NumerosEnDecimal) {
  EXPECT_EQ(nombre_reserva(7, 12, 0), "quivrena-7-12-0");
  EXPECT_EQ(nombre_reserva(7, 12, 15), "quivrena-7-12-15");
  EXPECT_EQ(nombre_reserva(4294967295, 0, 3), "quivrena-4294967295-0-3");
}

TEST_F(Reservas, ReservaUnDirectorioPrivadoNuevo) {
  Reserva r = reservar();
  EXPECT_EQ(r.codigo, 0);
  EXPECT_EQ(r.directorio, base_ + "quivrena-7-12-0/");
  EXPECT_EQ(r.intentos, 1);
  EXPECT_EQ(r.limpieza, 0);
  EXPECT_EQ(bits_de(base_ + "quivrena-7-12-0"), 0700u);
  // The mode is set in a step of its own after creation, and nothing else is noted on success.
  EXPECT_EQ(so_.notas, (std::vector<std::string>{"crear base/quivrena-7-12-0",
                                                 "permisos base/quivrena-7-12-0 700"}));
}

TEST_F(Reservas, NombresOcupados) {
  for (int i = 0; i < 3; ++i) std::filesystem::create_directory(base_ + nombre_reserva(7, 12, i));
  Reserva r = reservar();
  EXPECT_EQ(r.codigo, 0);
  // Names 0 to 2 are taken, so the fourth attempt wins with index 3: intentos is the index plus
  // one.
  EXPECT_EQ(r.directorio, base_ + "quivrena-7-12-3/");
  EXPECT_EQ(r.intentos, 4);

  // A file takes a name as well as a directory does.
  escribir_archivo(base_ + nombre_reserva(8, 1, 0), "");
  EXPECT_EQ(reservar(8, 1).intentos, 2);

  // Name 3 belongs to the reservation made above, so 4 to 15 use up the sixteen names allowed. The
  // search then ends with -17, the code for an existing name, and nothing to clean up.
  for (int i = 4; i < 16; ++i) std::filesystem::create_directory(base_ + nombre_reserva(7, 12, i));
  r = reservar();
  EXPECT_EQ(r.codigo, -17);
  EXPECT_EQ(r.directorio, "");
  EXPECT_EQ(r.intentos, 16);
  EXPECT_EQ(r.limpieza, 0);
}

TEST_F(Reservas, RechazosAntesDelPrimerNombre) {
  // Bases of 3,700 and 3,701 bytes.
  std::string larga = base_ + std::string(3699 - base_.size(), 'x') + "/";
  // The padding brings the path to 3,700 bytes whatever the length of base_, and the slash adds
  // one more.
  std::string demasiado = base_ + std::string(3700 - base_.size(), 'x') + "/";
  struct {
    ValorDePrueba base;
    const char* extension;
    int64_t pid, reloj;
  } casos[] = {
      {"/", ".elf", 7, 12},          {"C:/", ".exe", 7, 12},
      {demasiado, ".elf", 7, 12},    {base_sin_barra_, ".elf", 7, 12},
      {"base/", ".elf", 7, 12},      {base_, ".exe", 7, 12},
      {base_, ".ELF", 7, 12},        {base_, "", 7, 12},
      {base_, ".elf", 0, 12},        {base_, ".elf", 7, -1},
      {std::nullopt, ".elf", 7, 12},
  };
  for (const auto& c : casos) {
    so_.notas.clear();
    Reserva r = crear_reserva_en(valor(c.base), c.extension, c.pid, c.reloj);
    EXPECT_EQ(r.codigo, -22) << mostrar(c.base) << " " << c.extension;
    EXPECT_EQ(r.intentos, 0);
    EXPECT_EQ(r.directorio, "");
    EXPECT_TRUE(so_.notas.empty());
  }
  // 3,700 bytes pass the length check; the status of such a name fails.
  EXPECT_EQ(crear_reserva_en(larga, ".elf", 7, 12).codigo, -ENAMETOOLONG);
}

TEST_F(Reservas, BaseQueNoEsUnDirectorioPrivado) {
  escribir_archivo(dir_ / "archivo", "");
  // mkdir filters its mode through the umask; the chmod after it makes sure the group and other
  // bits are really set.
  std::string abierta = dir_ / "abierta";
  ::mkdir(abierta.c_str(), 0755);
  ::chmod(abierta.c_str(), 0755);
  std::filesystem::create_directory_symlink(base_sin_barra_, dir_ / "enlace");
  struct {
    std::string base;
    int64_t codigo;
  } casos[] = {
      {dir_ / "falta/", -2}, {dir_ / "falta/x/", -2}, {dir_ / "archivo/", -22},
      {abierta + "/", -13},  {dir_ / "enlace/", -50},
  };
  for (const auto& c : casos) {
    so_.notas.clear();
    Reserva r = crear_reserva_en(c.base, ".elf", 7, 12);
    EXPECT_EQ(r.codigo, c.codigo) << c.base;
    EXPECT_EQ(r.intentos, 0);
    EXPECT_TRUE(so_.notas.empty());
  }
  // 0700 is not enough: the base must belong to the user.
  if (!otro_propietario(base_sin_barra_)) GTEST_SKIP() << "needs root";
  // The mode is still 0700 and root may enter the directory, so this -13 comes from the ownership
  // check and not from the kernel.
  EXPECT_EQ(reservar().codigo, -13);
  EXPECT_TRUE(so_.notas.empty());
}

TEST_F(Reservas, FallosDelNuevoDirectorio) {
  struct {
    const char* que;
    std::vector<std::tuple<Operacion, int64_t, int64_t>> fallos;
    int64_t codigo, intentos, limpieza;
    // True when the new directory could not be removed after a failure. The record then names it
    // so the caller can find it, and codigo keeps the first error: -1 from the permissions, with
    // the removal's -16 in limpieza.
    bool queda;
  } casos[] = {
      {"creation refused", {{Operacion::w13_fs_22, -13, 1}}, -13, 1, 0, false},
      {"a name taken, then refused",
       {{Operacion::w13_fs_22, -17, 1}, {Operacion::w13_fs_22, -28, 2}},
       -28,
       2,
       0,
       false},
      {"0700", {{Operacion::w110n_permisos_ruta, -1, 1}}, -1, 1, 0, false},
      {"0700 and the removal",
       {{Operacion::w110n_permisos_ruta, -1, 1}, {Operacion::w13_fs_24, -16, 1}},
       -1,
       1,
       -16,
       true},
      {"status of the new directory", {{Operacion::w14b_estado, -5, 2}}, -5, 1, 0, false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.que);
    so_.quitar_fallos();
    for (const auto& [op, respuesta, llamada] : c.fallos) so_.fallar(op, respuesta, llamada);
    Reserva r = reservar();
    std::string candidato = base_ + nombre_reserva(7, 12, c.intentos - 1);
    EXPECT_EQ(r.codigo, c.codigo);
    EXPECT_EQ(r.intentos, c.intentos);
    EXPECT_EQ(r.limpieza, c.limpieza);
    EXPECT_EQ(r.directorio, c.queda ? candidato + "/" : "");
    EXPECT_EQ(std::filesystem::exists(candidato), c.queda);
    so_.quitar_fallos();
    // A directory left by one row would occupy name 0 and cost the next row an extra attempt.
    std::filesystem::remove(candidato);
  }
}

TEST_F(Reservas, CrearReservaConLaPlataformaElProcesoYElReloj) {
  Reserva r = crear_reserva(base_);
  EXPECT_EQ(r.codigo, 0);
  std::string prefijo = base_ + "quivrena-" + std::to_string(::getpid()) + "-";
  EXPECT_EQ(r.directorio.rfind(prefijo, 0), 0u);
  EXPECT_EQ(r.directorio.substr(r.directorio.size() - 3), "-0/");

  so_.fallar(Operacion::w16d_sistema, -1, 2);
  r = crear_reserva(base_);
  EXPECT_EQ(r.codigo, -50);
  EXPECT_EQ(r.intentos, 0);

  // The failed clock reading arrives as a negative time, which gets the same -22 as the row with
  // clock -1 above.
  so_.fallar(Operacion::w16a_monotonico, -1);
  r = crear_reserva(base_);
  EXPECT_EQ(r.codigo, -22);
  EXPECT_EQ(r.intentos, 0);
}

TEST_F(Reservas, Liberar) {
  Reserva r = reservar();
  std::string d = r.directorio;
  escribir_archivo(d + "queda", "");
  EXPECT_EQ(liberar_reserva(r, ".elf"), -ENOTEMPTY);
  // A failed release leaves the record as it was, so it can be released again once the directory
  // is empty.
  EXPECT_EQ(r.codigo, 0);
  EXPECT_EQ(r.directorio, d);

  std::filesystem::remove(d + "queda");
  EXPECT_EQ(liberar_reserva(r, ".exe"), -22);  // not a directory of that platform
  EXPECT_EQ(liberar_reserva(r, ".elf"), 0);
  EXPECT_EQ(r.codigo, -22);
  EXPECT_EQ(r.directorio, "");
  EXPECT_FALSE(std::filesystem::exists(d));
  EXPECT_EQ(liberar_reserva(r, ".elf"), -22);

  Reserva fallida = resultado_reserva(-13, base_, 1, 0);
  EXPECT_EQ(liberar_reserva(fallida, ".elf"), -22);
  // The base is empty by now and a removal would succeed, so its survival shows that the failed
  // record was not acted on.
  EXPECT_TRUE(std::filesystem::exists(base_sin_barra_));
}

TEST_F(Reservas, ValidarDirectorioPrivado) {
  escribir_archivo(dir_ / "archivo", "");
  std::string abierta = dir_ / "abierta";
  ::mkdir(abierta.c_str(), 0750);
  ::chmod(abierta.c_str(), 0750);
  std::filesystem::create_directory_symlink(base_sin_barra_, dir_ / "enlace");
  // The final slash is optional here, whereas crear_reserva_en refuses a base without it.
  struct {
    ValorDePrueba ruta;
    bool windows;
    int64_t codigo;
  } casos[] = {
      {base_, false, 0},
      {base_sin_barra_, false, 0},
      {"/", false, -22},
      {"C:/", true, -22},
      {"c:\\", true, -22},
      {base_, true, -22},  // not a Windows path
      {"base", false, -22},
      {std::nullopt, false, -22},
      {dir_ / "archivo", false, -22},
      {dir_ / "falta", false, -2},
      {abierta, false, -13},
      {dir_ / "enlace", false, -50},
  };
  for (const auto& c : casos)
    EXPECT_EQ(validar_directorio_privado(valor(c.ruta), c.windows), c.codigo) << mostrar(c.ruta);
  if (!otro_propietario(base_sin_barra_)) GTEST_SKIP() << "needs root";
  EXPECT_EQ(validar_directorio_privado(base_, false), -13);
}
