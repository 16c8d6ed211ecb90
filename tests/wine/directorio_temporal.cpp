/*
 * Makes a uniquely named directory under TMPDIR, or /tmp, writes test files into it and removes
 * the whole tree on destruction.
 */
#include "tests/wine/directorio_temporal.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace wine {

DirectorioTemporal::DirectorioTemporal() {
  const char* base = std::getenv("TMPDIR");
  std::string plantilla = std::string(base && *base ? base : "/tmp") + "/zv-wine-XXXXXX";
  // mkdtemp replaces the X's in place, so plantilla holds the real path afterwards.
  if (!mkdtemp(plantilla.data())) {
    std::perror("mkdtemp");
    std::abort();
  }
  ruta_ = plantilla;
}

DirectorioTemporal::~DirectorioTemporal() {
  std::error_code ec;
  std::filesystem::remove_all(ruta_, ec);
}

std::string DirectorioTemporal::en(const std::string& nombre) const { return ruta_ + "/" + nombre; }

std::string DirectorioTemporal::escribir(const std::string& nombre, const std::string& bytes) const {
  const std::string ruta = en(nombre);
  std::ofstream f(ruta, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closed before the check so that an error in the final flush is noticed too.
  f.close();
  if (!f) {
    std::fprintf(stderr, "no se puede escribir %s\n", ruta.c_str());
    std::abort();
  }
  return ruta;
}

}  // namespace wine
