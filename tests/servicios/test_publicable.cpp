/*
 * Tries archivo_publicable on regular files at and just past both size limits, and on paths that
 * are missing or of another kind.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "servicios/publicable.h"
#include "tests/servicios/directorio_temporal.h"

using namespace servicios;

TEST(ArchivoPublicable, ArchivoRegularDe1A32MiB) {
  DirectorioTemporal dir;
  auto disperso = [&](const std::string& nombre, off_t tamano) {
    std::string r = dir / nombre;
    escribir_archivo(r, "");
    // Growing an empty file this way leaves a hole, so 32 MiB take hardly any disk space.
    EXPECT_EQ(::truncate(r.c_str(), tamano), 0);
    return r;
  };
  // The link below points at this accepted file, so its refusal shows that links are not followed.
  std::string uno = dir / "uno";
  escribir_archivo(uno, "x");
  ::mkdir((dir / "d").c_str(), 0700);
  ::mkfifo((dir / "fifo").c_str(), 0600);
  ::symlink(uno.c_str(), (dir / "enlace").c_str());
  struct {
    std::string ruta;
    bool publicable;
  } casos[] = {
      {uno, true},
      {disperso("limite", 33554432), true},
      {disperso("vacio", 0), false},
      {disperso("grande", 33554433), false},
      {dir / "falta", false},
      {dir / "d", false},
      {dir / "fifo", false},
      {dir / "enlace", false},
      {"/dev/null", false},
  };
  for (const auto& c : casos) EXPECT_EQ(archivo_publicable(c.ruta), c.publicable) << c.ruta;
}
