#pragma once

#include <string>

namespace wine {

// A new empty directory under $TMPDIR (or /tmp), removed with its contents
// when the object goes away.
class DirectorioTemporal {
 public:
  DirectorioTemporal();
  ~DirectorioTemporal();
  DirectorioTemporal(const DirectorioTemporal&) = delete;
  DirectorioTemporal& operator=(const DirectorioTemporal&) = delete;

  const std::string& ruta() const { return ruta_; }
  // ruta() + "/" + nombre.
  std::string en(const std::string& nombre) const;
  // Writes the bytes to the file `nombre` inside the directory; returns its
  // path. Aborts the test program when the file cannot be written.
  std::string escribir(const std::string& nombre, const std::string& bytes) const;

 private:
  std::string ruta_;
};

}  // namespace wine
