#pragma once

// A fresh directory under the system's temporary directory, removed with
// everything in it at the end of the test, and plain file helpers that do
// not go through the layer under test.

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

class DirectorioTemporal {
 public:
  DirectorioTemporal() {
    std::string plantilla = (std::filesystem::temp_directory_path() / "servicios-XXXXXX").string();
    if (::mkdtemp(plantilla.data()) == nullptr) throw std::runtime_error("mkdtemp");
    ruta_ = plantilla;
  }
  ~DirectorioTemporal() {
    std::error_code e;
    // Restore the owner's bits so that a read-only entry cannot stop the removal.
    for (auto it = std::filesystem::recursive_directory_iterator(ruta_, e);
         it != std::filesystem::recursive_directory_iterator(); it.increment(e))
      if (!it->is_symlink(e)) ::chmod(it->path().c_str(), 0700);
    std::filesystem::remove_all(ruta_, e);
  }
  DirectorioTemporal(const DirectorioTemporal&) = delete;
  DirectorioTemporal& operator=(const DirectorioTemporal&) = delete;

  // The directory, without a trailing "/".
  const std::string& ruta() const { return ruta_; }
  std::string operator/(std::string_view nombre) const { return ruta_ + "/" + std::string(nombre); }

 private:
  std::string ruta_;
};

inline void escribir_archivo(const std::string& ruta, std::string_view datos) {
  std::ofstream f(ruta, std::ios::binary | std::ios::trunc);
  f.write(datos.data(), static_cast<std::streamsize>(datos.size()));
  if (!f) throw std::runtime_error("escribir " + ruta);
}

inline std::string leer_archivo(const std::string& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// Permission bits of a path as the system reports them.
inline unsigned bits_de(const std::string& ruta) {
  struct stat st;
  if (::lstat(ruta.c_str(), &st) != 0) return 0xFFFF;
  return st.st_mode & 07777;
}
