/*
 * Hashes real files and compares the hex digest with published values and with sha256sum.
 * sha256_archivo opens the file, reads pieces of up to 65,536 bytes until an empty read, and
 * closes it; a file above 32 MiB gives an error code. The calls pass through a layer that counts
 * them, shortens reads and injects failures, so the tests can check how often a call is made and
 * which error wins.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "servicios/sha256.h"
#include "servicios/sistema_con_fallos.h"
#include "servicios/sistema_linux.h"
#include "tests/servicios/directorio_temporal.h"

using namespace servicios;

namespace {

// Each test works through its own layers, so descriptor numbers start at 3.
class Sha256Archivo : public testing::Test {
 protected:
  SistemaLinux linux_;
  SistemaConFallos fallos_{linux_};
  SistemaEnUso uso_{fallos_};
  DirectorioTemporal dir_;

  std::string archivo(const std::string& nombre, std::string_view datos) {
    std::string r = dir_ / nombre;
    escribir_archivo(r, datos);
    return r;
  }

  // No descriptor is left open when the next open gets the lowest number.
  void sin_descriptores_abiertos() {
    std::string r = archivo("control", "");
    // Opening through linux_ goes round any failure still set in fallos_. A leaked descriptor
    // would hold number 3 and this open would get another.
    int64_t d = linux_.w15b_abrir(r, 0);
    EXPECT_EQ(d, 3);
    linux_.w15b_cerrar(d);
  }
};

// The digest comes first in the output line, so a long path cut off by the buffer does no harm. On
// failure the empty result cannot equal a digest. The path must not contain a single quote.
std::string sha256sum(const std::string& ruta) {
  FILE* p = ::popen(("sha256sum '" + ruta + "'").c_str(), "r");
  char buf[128] = {};
  if (p == nullptr || std::fgets(buf, sizeof buf, p) == nullptr) return "";
  ::pclose(p);
  return std::string(buf, 64);
}

std::string patron(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + 7) & 0xFF);
  return s;
}

}  // namespace

TEST_F(Sha256Archivo, VectoresPublicados) {
  struct {
    std::string datos;
    const char* digest;
  } casos[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : casos) {
    auto r = sha256_archivo(archivo("v", c.datos));
    ASSERT_TRUE(r.ok()) << r.codigo;
    EXPECT_EQ(r.valor, c.digest) << "largo " << c.datos.size();
    std::remove((dir_ / "v").c_str());
  }
  sin_descriptores_abiertos();
}

TEST_F(Sha256Archivo, TodosLosLargosHasta1024ComoSha256sum) {
  // One sha256sum run over all 1025 files.
  std::string datos = patron(1024);
  std::string lista;
  for (size_t n = 0; n <= 1024; ++n) {
    archivo("f" + std::to_string(n), std::string_view(datos.data(), n));
    lista += " '" + (dir_ / ("f" + std::to_string(n))) + "'";
  }
  FILE* p = ::popen(("sha256sum" + lista).c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::vector<std::string> esperados;
  // Here the buffer must hold a whole line with its path, because a line read in two parts would
  // add an entry and shift the digests against n.
  char linea[4096];
  while (std::fgets(linea, sizeof linea, p)) esperados.emplace_back(linea, 64);
  ::pclose(p);
  ASSERT_EQ(esperados.size(), 1025u);
  for (size_t n = 0; n <= 1024; ++n)
    EXPECT_EQ(sha256_archivo(dir_ / ("f" + std::to_string(n))).valor, esperados[n]) << n;
}

TEST_F(Sha256Archivo, ElLimiteDe32MiBPorAmbosLados) {
  std::string r = dir_ / "grande";
  {
    std::ofstream f(r, std::ios::binary);
    std::string trozo = patron(1 << 20);
    for (int i = 0; i < 32; ++i) f.write(trozo.data(), static_cast<std::streamsize>(trozo.size()));
  }
  auto exacto = sha256_archivo(r);
  ASSERT_TRUE(exacto.ok()) << exacto.codigo;
  EXPECT_EQ(exacto.valor, sha256sum(r));

  { std::ofstream(r, std::ios::binary | std::ios::app).put('x'); }
  EXPECT_EQ(sha256_archivo(r).codigo, -22);
  // One close for each of the two runs: the refused file is closed as well.
  EXPECT_EQ(fallos_.llamadas(Operacion::w15b_cerrar), 2);
  sin_descriptores_abiertos();
}

TEST_F(Sha256Archivo, ElDigestNoDependeDelTamanoDeLasLecturas) {
  struct {
    int64_t pieza;
    size_t largo;
  } casos[] = {{1, 5000}, {7, 200003}, {63, 200003}, {64, 200003}, {65, 200003}, {65536, 200003}};
  for (const auto& c : casos) {
    std::string r = archivo("trozos" + std::to_string(c.pieza), patron(c.largo));
    fallos_.limitar_lecturas(c.pieza);
    int64_t antes = fallos_.llamadas(Operacion::w15c_leer);
    EXPECT_EQ(sha256_archivo(r).valor, sha256sum(r)) << "piezas de " << c.pieza;
    int64_t largo = static_cast<int64_t>(c.largo);
    // The data reads are rounded up and one empty read marks the end: 200,003 bytes in pieces of
    // 65,536 take 4 + 1 = 5.
    EXPECT_EQ(fallos_.llamadas(Operacion::w15c_leer) - antes, (largo + c.pieza - 1) / c.pieza + 1);
  }
}

TEST_F(Sha256Archivo, LeePiezasDe65536) {
  std::string r = archivo("piezas", patron(3 * 65536 + 1));
  ASSERT_TRUE(sha256_archivo(r).ok());
  EXPECT_EQ(fallos_.llamadas(Operacion::w15c_leer), 5);  // 3 whole, 1 byte, end
}

TEST_F(Sha256Archivo, FallosDeAperturaSeDevuelvenTalCual) {
  EXPECT_EQ(sha256_archivo(dir_ / "no-existe").codigo, -2);
  EXPECT_EQ(sha256_archivo(dir_.ruta()).codigo, -50);  // a directory is no regular file
  std::string r = archivo("a", "abc");
  fallos_.fallar(Operacion::w15b_abrir, -13);
  EXPECT_EQ(sha256_archivo(r).codigo, -13);
  EXPECT_EQ(fallos_.llamadas(Operacion::w15c_leer), 0);
  // Without a descriptor there is nothing to close, so a failed open must not lead to a close.
  EXPECT_EQ(fallos_.llamadas(Operacion::w15b_cerrar), 0);
}

// Which code wins when reads, the cap and the close fail.
TEST_F(Sha256Archivo, PrecedenciaDeLosFallos) {
  // 200,000 bytes take three whole pieces, one of 3,392 bytes and a fifth read that finds the end,
  // so failing call 5 hits a run whose data has been read completely.
  std::string pequeno = archivo("p", patron(200000));
  struct Caso {
    const char* nombre;
    int64_t lectura_que_falla;  // 0: none
    int64_t codigo_lectura;
    int64_t codigo_cierre;      // 0: the close succeeds
    int64_t esperado;
  } casos[] = {
      {"la primera lectura falla", 1, -5, 0, -5},
      {"una lectura falla tras datos", 2, -5, 0, -5},
      {"lectura y cierre fallan", 3, -4, -9, -4},
      {"solo el cierre falla", 0, 0, -9, -9},
      {"falla la lectura que daria el fin", 5, -5, 0, -5},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    fallos_.quitar_fallos();
    if (c.lectura_que_falla) fallos_.fallar(Operacion::w15c_leer, c.codigo_lectura, c.lectura_que_falla);
    if (c.codigo_cierre) fallos_.fallar(Operacion::w15b_cerrar, c.codigo_cierre);
    int64_t cierres = fallos_.llamadas(Operacion::w15b_cerrar);
    // A read error outranks a close error, but a close error alone still makes the result a
    // failure.
    EXPECT_EQ(sha256_archivo(pequeno).codigo, c.esperado);
    // A failed read still leads to one close, and a failed close is not tried again.
    EXPECT_EQ(fallos_.llamadas(Operacion::w15b_cerrar) - cierres, 1);
    // An injected close failure leaves the real descriptor open; close it.
    if (c.codigo_cierre) {
      EXPECT_EQ(linux_.w15b_cerrar(3), 0);
    }
  }
  sin_descriptores_abiertos();
}

TEST_F(Sha256Archivo, ElTopeGanaAlCierre) {
  std::string r = dir_ / "grande";
  {
    std::ofstream f(r, std::ios::binary);
    std::string trozo(1 << 20, 'q');
    for (int i = 0; i < 32; ++i) f.write(trozo.data(), static_cast<std::streamsize>(trozo.size()));
    // One byte above 32 MiB makes the hash end with -22, which must hide the -9 from the close.
    f.put('q');
  }
  fallos_.fallar(Operacion::w15b_cerrar, -9);
  EXPECT_EQ(sha256_archivo(r).codigo, -22);
  EXPECT_EQ(linux_.w15b_cerrar(3), 0);
}

TEST_F(Sha256Archivo, UnaRutaFueraDelContratoTerminaElProceso) {
  // The death test runs the call in a child process, so the fixture here goes on unharmed. The
  // child must exit with 1 and write nothing to stderr.
  EXPECT_EXIT(sha256_archivo(""), testing::ExitedWithCode(1), "^$");
  EXPECT_EXIT(sha256_archivo(std::string("/tmp/a\0b", 8)), testing::ExitedWithCode(1), "^$");
}
