/*
 * Tests copiar_archivo against real files in a temporary directory, then with faults injected into
 * the system layer. The plain tests cover contents, permissions, the size limit and the cases
 * where no destination may be created. The fault tests wrap the real system, make a chosen call
 * give a chosen answer, and check the returned code, what is left on disk and how many closes were
 * made. A copy needs a destination that does not exist yet, so the loops remove it after each
 * round.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "servicios/copia.h"
#include "servicios/sha256.h"
#include "servicios/sistema_con_fallos.h"
#include "servicios/sistema_linux.h"
#include "tests/servicios/directorio_temporal.h"

using namespace servicios;

namespace {

// The iterator's own descriptor is in the count too. That adds the same amount to each call, so
// only the comparison of two counts means anything.
size_t descriptores_del_proceso() {
  size_t n = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

// The i / 251 term keeps 65536-byte pieces from being equal: byte 0 is 0, but byte 65536 is (0 +
// 261) & 0xFF = 5. A piece written twice or in the wrong order therefore shows up in the
// comparison.
std::string datos(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return s;
}

// A file of that size that holds no blocks.
void archivo_disperso(const std::string& ruta, off_t tamano) {
  // The file must exist before truncate can extend it; the added range reads back as zeros.
  escribir_archivo(ruta, "");
  ASSERT_EQ(::truncate(ruta.c_str(), tamano), 0);
}

class Copia : public testing::Test {
 protected:
  // dir_ has to stay the first member, because the initialisers of the two paths below use it.
  DirectorioTemporal dir_;
  std::string origen_ = dir_ / "origen";
  std::string destino_ = dir_ / "destino";
};

}  // namespace

TEST_F(Copia, CopiaEnteraYPrivada) {
  // The sizes sit around the 65536-byte piece: nothing, one byte, exactly one piece, one byte
  // over, and three pieces plus 3392 bytes.
  for (size_t n : {size_t{0}, size_t{1}, size_t{65536}, size_t{65537}, size_t{200000}}) {
    escribir_archivo(origen_, datos(n));
    ResultadoCopia r = copiar_archivo(origen_, destino_, true);
    EXPECT_TRUE(r.creado) << n;
    EXPECT_EQ(r.codigo, 0) << n;
    EXPECT_EQ(leer_archivo(destino_), datos(n)) << n;
    EXPECT_EQ(bits_de(destino_), 0600u);
    std::filesystem::remove(destino_);
  }
  // Without privado no mode is set; the new file is still created 0600.
  ResultadoCopia r = copiar_archivo(origen_, destino_, false);
  EXPECT_EQ(r.codigo, 0);
  EXPECT_EQ(bits_de(destino_), 0600u);
}

TEST_F(Copia, LimiteDe32MiB) {
  archivo_disperso(origen_, kLimiteCopia);
  ResultadoCopia r = copiar_archivo(origen_, destino_, true);
  EXPECT_TRUE(r.creado);
  EXPECT_EQ(r.codigo, 0);
  EXPECT_EQ(std::filesystem::file_size(destino_), static_cast<uintmax_t>(kLimiteCopia));
  EXPECT_EQ(sha256_archivo(destino_).valor, sha256_archivo(origen_).valor);

  // One byte more: the piece that crosses the limit is not written.
  std::filesystem::remove(destino_);
  archivo_disperso(origen_, kLimiteCopia + 1);
  r = copiar_archivo(origen_, destino_, true);
  EXPECT_TRUE(r.creado);
  EXPECT_EQ(r.codigo, -22);
  // The size stops exactly at the limit, and the partial destination is left for the caller to
  // deal with, as creado says.
  EXPECT_EQ(std::filesystem::file_size(destino_), static_cast<uintmax_t>(kLimiteCopia));
}

TEST_F(Copia, NadaSeCreaSiNoSeAbreElOrigenOSeCreaElDestino) {
  escribir_archivo(origen_, "nuevo");
  escribir_archivo(destino_, "anterior");
  std::string dir = dir_ / "un-directorio";
  ::mkdir(dir.c_str(), 0700);
  ::mkfifo((dir_ / "fifo").c_str(), 0600);
  ::symlink((dir_ / "apuntado").c_str(), (dir_ / "enlace").c_str());
  struct {
    std::string origen, destino;
    int64_t codigo;
  } casos[] = {
      {origen_, destino_, -17},              // the destination exists
      {origen_, origen_, -17},               // onto itself
      {origen_, dir_ / "enlace", -17},       // a link, even a broken one, exists
      {origen_, dir_ / "falta/x", -2},       // the parent is missing
      {dir_ / "falta", dir_ / "nuevo", -2},  // the source is missing
      {dir, dir_ / "nuevo", -50},            // a directory
      {dir_ / "fifo", dir_ / "nuevo", -50},  // a FIFO, refused without blocking
      {"/dev/null", dir_ / "nuevo", -50},    // a device
  };
  // Taken before the refused copies, so that a source left open after a failed creation would
  // raise the second count.
  size_t abiertos = descriptores_del_proceso();
  for (const auto& c : casos) {
    ResultadoCopia r = copiar_archivo(c.origen, c.destino, true);
    EXPECT_FALSE(r.creado) << c.origen << " -> " << c.destino;
    EXPECT_EQ(r.codigo, c.codigo) << c.origen << " -> " << c.destino;
  }
  EXPECT_EQ(descriptores_del_proceso(), abiertos);
  EXPECT_EQ(leer_archivo(destino_), "anterior");
  // Copying a file onto itself must fail at the creation, before anything could empty the source.
  EXPECT_EQ(leer_archivo(origen_), "nuevo");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "nuevo"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "apuntado"));
}

namespace {

class CopiaConFallos : public Copia {
 protected:
  // The order matters: so_ wraps linux_ and en_uso_ refers to so_, and destruction runs in
  // reverse. While en_uso_ lives, copiar_archivo reaches the system through so_.
  SistemaLinux linux_;
  SistemaConFallos so_{linux_};
  SistemaEnUso en_uso_{so_};
};

}  // namespace

// Each fault after the destination was created: its code, the destination
// left with what was written, and both files closed.
TEST_F(CopiaConFallos, CadaFalloDejaElDestinoCreado) {
  // Four pieces, three full ones and a last one of 100 bytes, so a fault can hit the first, a
  // middle or a later call.
  const size_t kTamano = 3 * 65536 + 100;
  struct {
    const char* que;
    Operacion op;
    // respuesta is the injected answer, llamada the call that gets it, and codigo what the copy
    // must return. They differ for a write that answers 0 or more bytes than it was given: both
    // become -5.
    int64_t respuesta, llamada, codigo;
    // Bytes that reached the destination before the fault. A failing third read, for instance,
    // leaves two pieces, 131072 bytes.
    size_t escrito;
  } casos[] = {
      {"mode change", Operacion::w110n_permisos_ruta, -1, 1, -1, 0},
      {"first read", Operacion::w15c_leer, -5, 1, -5, 0},
      {"third read", Operacion::w15c_leer, -11, 3, -11, 2 * 65536},
      {"write fails", Operacion::w15c_escribir, -28, 2, -28, 65536},
      {"write of 0 bytes", Operacion::w15c_escribir, 0, 1, -5, 0},
      {"write of more than given", Operacion::w15c_escribir, 65537, 1, -5, 0},
      {"flush", Operacion::w15d_sincronizar, -5, 1, -5, kTamano},
      {"close of the destination", Operacion::w15b_cerrar, -9, 1, -9, kTamano},
      {"close of the source", Operacion::w15b_cerrar, -10, 2, -10, kTamano},
  };
  escribir_archivo(origen_, datos(kTamano));
  for (const auto& c : casos) {
    SCOPED_TRACE(c.que);
    so_.quitar_fallos();
    so_.fallar(c.op, c.respuesta, c.llamada);
    // The counter keeps running across the cases, so only the difference belongs to this copy.
    int64_t cierres = so_.llamadas(Operacion::w15b_cerrar);
    ResultadoCopia r = copiar_archivo(origen_, destino_, true);
    EXPECT_TRUE(r.creado);
    EXPECT_EQ(r.codigo, c.codigo);
    EXPECT_EQ(leer_archivo(destino_), datos(kTamano).substr(0, c.escrito));
    // Both files are closed once each, even when the first close is the call that fails.
    EXPECT_EQ(so_.llamadas(Operacion::w15b_cerrar) - cierres, 2);
    std::filesystem::remove(destino_);
  }
}

TEST_F(CopiaConFallos, ElPrimerErrorGana) {
  escribir_archivo(origen_, datos(1000));
  struct {
    const char* que;
    // Each tuple holds the operation, its answer and which call gets it. Close 1 is the
    // destination's and close 2 the source's.
    std::vector<std::tuple<Operacion, int64_t, int64_t>> fallos;
    int64_t codigo;
  } casos[] = {
      {"mode change before everything",
       {{Operacion::w110n_permisos_ruta, -1, 1},
        {Operacion::w15b_cerrar, -9, 1},
        {Operacion::w15b_cerrar, -10, 2}},
       -1},
      {"read before the closes",
       {{Operacion::w15c_leer, -5, 1}, {Operacion::w15b_cerrar, -9, 1}},
       -5},
      {"flush before the closes",
       {{Operacion::w15d_sincronizar, -4, 1}, {Operacion::w15b_cerrar, -9, 1}},
       -4},
      {"destination's close before the source's",
       {{Operacion::w15b_cerrar, -9, 1}, {Operacion::w15b_cerrar, -10, 2}},
       -9},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.que);
    so_.quitar_fallos();
    for (const auto& [op, respuesta, llamada] : c.fallos) so_.fallar(op, respuesta, llamada);
    EXPECT_EQ(copiar_archivo(origen_, destino_, true).codigo, c.codigo);
    std::filesystem::remove(destino_);
  }
}

TEST_F(CopiaConFallos, EscriturasCortasSeContinuan) {
  escribir_archivo(origen_, datos(150000));
  so_.limitar_escrituras(999);
  int64_t antes = so_.llamadas(Operacion::w15c_escribir);
  ResultadoCopia r = copiar_archivo(origen_, destino_, true);
  EXPECT_EQ(r.codigo, 0);
  EXPECT_EQ(leer_archivo(destino_), datos(150000));
  // A full piece of 65536 bytes takes 66 writes of at most 999, and the remaining 150000 - 131072
  // = 18928 bytes take 19.
  EXPECT_EQ(so_.llamadas(Operacion::w15c_escribir) - antes, 66 + 66 + 19);
}

TEST_F(CopiaConFallos, NoCreadoSiFallaLaCreacion) {
  escribir_archivo(origen_, "x");
  // The first open is the source's, so the second is the creation of the destination.
  so_.fallar(Operacion::w15b_abrir, -13, 2);
  int64_t cierres = so_.llamadas(Operacion::w15b_cerrar);
  ResultadoCopia r = copiar_archivo(origen_, destino_, true);
  EXPECT_FALSE(r.creado);
  EXPECT_EQ(r.codigo, -13);
  EXPECT_EQ(so_.llamadas(Operacion::w15b_cerrar) - cierres, 1);  // the source
  EXPECT_FALSE(std::filesystem::exists(destino_));
}
