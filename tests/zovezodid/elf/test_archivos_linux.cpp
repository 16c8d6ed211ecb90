// Whole-file natives of a Linux stage-5b program on real files: the data
// written and read back, modes, the 16 MiB limit, path lengths and the
// broken contracts that end the program.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/comun/constructor_modulo.h"
#include "tests/zovezodid/elf/programa_linux.h"

using namespace prueba_elf;
using zovezodid::prueba::DirectorioTemporal;
using zovezodid::prueba::existe;
using zovezodid::prueba::leer_archivo;
using zovezodid::prueba::literal_cadena;

namespace {

const EtapaLinux& etapa5b() { return etapa_linux(6); }

// Reads ruta and prints its length.
std::string longitud_de(const std::string& ruta) {
  return "cadena " + literal_cadena(ruta) + R"(
principal 0
  PUSH_CONST 0
  CALL_NATIVE 10 1
  CALL_NATIVE 1 1
  CALL_NATIVE 0 1
  POP
  PUSH_NULO
  RET
)";
}

mode_t mascara() {
  const mode_t m = umask(0);
  umask(m);
  return m;
}

mode_t modo(const std::string& ruta) {
  struct stat st {};
  EXPECT_EQ(stat(ruta.c_str(), &st), 0) << ruta;
  return st.st_mode & 07777;
}

void esperar_fatal(const zovezodid::prueba::ResultadoProceso& r) {
  EXPECT_EQ(r.salida, "");
  EXPECT_EQ(r.error, kFatal);
  EXPECT_EQ(r.estado, 1);
  EXPECT_EQ(r.senal, 0);
}

TEST(ArchivosLinux, EscribeYLeeUnArchivoNuevo) {
  DirectorioTemporal dir;
  const auto r = ejecutar_texto(etapa5b(), escribir_y_leer("a.txt", "hola\nmundo"), dir.ruta());
  EXPECT_EQ(r.salida, "10\nhola\nmundo\n");
  EXPECT_EQ(r.estado, 0) << r.error;
  EXPECT_EQ(leer_archivo(dir.en("a.txt")), "hola\nmundo");
  EXPECT_EQ(modo(dir.en("a.txt")), 0666 & ~mascara());
}

TEST(ArchivosLinux, DatosVaciosDejanUnArchivoVacio) {
  DirectorioTemporal dir;
  const auto r = ejecutar_texto(etapa5b(), escribir_y_leer("v", ""), dir.ruta());
  EXPECT_EQ(r.salida, "0\n\n");
  EXPECT_EQ(r.estado, 0) << r.error;
  EXPECT_TRUE(existe(dir.en("v")));
  EXPECT_EQ(leer_archivo(dir.en("v")), "");
}

TEST(ArchivosLinux, UnArchivoExistenteSeTruncaYGuardaSuModo) {
  DirectorioTemporal dir;
  const std::string ruta = dir.escribir("b.txt", std::string(10000, 'z'));
  ASSERT_EQ(chmod(ruta.c_str(), 0640), 0);
  const auto r = ejecutar_texto(etapa5b(), escribir_y_leer("b.txt", "x"), dir.ruta());
  EXPECT_EQ(r.salida, "1\nx\n");
  EXPECT_EQ(leer_archivo(ruta), "x");
  EXPECT_EQ(modo(ruta), 0640u);
}

TEST(ArchivosLinux, RutaQueNoEsUtf8PasaTalCual) {
  DirectorioTemporal dir;
  const std::string nombre = "\xFF\xFE.txt";
  const auto r = ejecutar_texto(etapa5b(), escribir_y_leer(nombre, "q"), dir.ruta());
  EXPECT_EQ(r.salida, "1\nq\n");
  EXPECT_EQ(leer_archivo(dir.en(nombre)), "q");
}

// The content of a file by a path relative to the directory descriptor d.
std::string leer_en(int d, const std::string& ruta) {
  const int fd = openat(d, ruta.c_str(), O_RDONLY);
  if (fd < 0) return "<ausente>";
  std::string s;
  char b[4096];
  for (ssize_t n; (n = read(fd, b, sizeof b)) > 0;) s.append(b, static_cast<size_t>(n));
  close(fd);
  return s;
}

// 16 directories of 254 bytes and a name of 15 (or 16) bytes: a path of
// 4095 (or 4096) bytes, relative to the program's directory.
TEST(ArchivosLinux, RutasDe4095Y4096Bytes) {
  DirectorioTemporal dir;
  const int d = open(dir.ruta().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(d, 0);
  std::string directorios;
  for (int i = 0; i < 16; ++i) {
    directorios += std::string(254, static_cast<char>('a' + i)) + "/";
    ASSERT_EQ(mkdirat(d, directorios.c_str(), 0700), 0);
  }
  const std::string ruta4095 = directorios + std::string(15, 'f');
  const std::string ruta4096 = directorios + std::string(16, 'f');
  ASSERT_EQ(ruta4095.size(), 4095u);

  const auto r = ejecutar_texto(etapa5b(), escribir_y_leer(ruta4095, "larga"), dir.ruta());
  EXPECT_EQ(r.salida, "5\nlarga\n");
  EXPECT_EQ(r.estado, 0) << r.error;
  EXPECT_EQ(leer_en(d, ruta4095), "larga");

  esperar_fatal(ejecutar_texto(etapa5b(), escribir_y_leer(ruta4096, "larga"), dir.ruta()));
  EXPECT_EQ(leer_en(d, directorios + std::string(15, 'f')), "larga");
  esperar_fatal(ejecutar_texto(etapa5b(), longitud_de(ruta4096), dir.ruta()));
  // The tree is too deep for the temporary directory's own clean-up.
  ASSERT_EQ(unlinkat(d, ruta4095.c_str(), 0), 0);
  for (int i = 16; i > 0; --i)
    ASSERT_EQ(unlinkat(d, directorios.substr(0, 255 * static_cast<size_t>(i)).c_str(), AT_REMOVEDIR), 0);
  close(d);
}

TEST(ArchivosLinux, ContratosRotosTerminanElPrograma) {
  DirectorioTemporal dir;
  dir.escribir("hay", "algo");
  const std::string casos[] = {
      escribir_y_leer("", "x"),                         // empty path
      escribir_y_leer(std::string("a\0b", 3), "x"),     // a 0 byte in the path
      escribir_y_leer("no/existe/x", "x"),              // open fails
      longitud_de("falta"),                             // no such file
      longitud_de("."),                                 // a directory cannot be read
      "entero 1\ncadena \"x\"\nprincipal 0\n PUSH_CONST 1\n PUSH_CONST 0\n CALL_NATIVE 11 2\n POP\n"
      " PUSH_NULO\n RET\n",                             // data not a cadena
      "entero 1\nprincipal 0\n PUSH_CONST 0\n CALL_NATIVE 10 1\n POP\n PUSH_NULO\n RET\n",  // path not a cadena
  };
  for (const std::string& t : casos) {
    SCOPED_TRACE(t);
    esperar_fatal(ejecutar_texto(etapa5b(), t, dir.ruta()));
  }
  EXPECT_FALSE(existe(dir.en("a")));
}

// The reader takes at most 16 MiB; the 16 MiB heap of the program holds a
// cadena of at most 16 MiB less its block header, length word and newline.
TEST(ArchivosLinux, LimiteDe16MiB) {
  DirectorioTemporal dir;
  std::string grande(16777216 - 64, '\0');
  for (size_t i = 0; i < grande.size(); ++i) grande[i] = static_cast<char>(i * 131 % 251);
  dir.escribir("cabe", grande);
  const std::string copia = "cadena \"cabe\"\ncadena \"copia\"\n" R"(
principal 0
  PUSH_CONST 1
  PUSH_CONST 0
  CALL_NATIVE 10 1
  CALL_NATIVE 11 2
  CALL_NATIVE 0 1
  POP
  PUSH_NULO
  RET
)";
  const auto r = ejecutar_texto(etapa5b(), copia, dir.ruta());
  EXPECT_EQ(r.salida, "16777152\n");
  EXPECT_EQ(r.estado, 0) << r.error;
  EXPECT_TRUE(leer_archivo(dir.en("copia")) == grande);

  dir.escribir("16mib", std::string(16777216, 'a'));
  dir.escribir("16mib+1", std::string(16777217, 'a'));
  esperar_fatal(ejecutar_texto(etapa5b(), longitud_de("16mib"), dir.ruta()));
  esperar_fatal(ejecutar_texto(etapa5b(), longitud_de("16mib+1"), dir.ruta()));
}

}  // namespace
