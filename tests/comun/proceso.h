#pragma once

// Running a program as a child process and temporary directories, for tests.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zovezodid::prueba {

struct ResultadoProceso {
  int estado = -1;      // exit status, or -1 when the child did not exit normally
  int senal = 0;        // the signal that ended it, else 0
  std::string salida;   // everything written to standard output
  std::string error;    // everything written to standard error
};

struct OpcionesProceso {
  // Working directory of the child; empty: the caller's.
  std::string directorio;
  // The child's whole environment as "NOMBRE=valor" entries; none: the
  // caller's.
  std::optional<std::vector<std::string>> entorno;
  // Standard output into this file (opened for writing, not created) instead
  // of a pipe; `salida` then stays empty.
  std::string archivo_salida;
  // Standard error into this file, the same way; `error` then stays empty.
  std::string archivo_error;
  // Standard input from this file; empty: /dev/null.
  std::string archivo_entrada;
  // Standard output, or standard error, a pipe whose reading end is closed
  // before the child starts.
  bool salida_sin_lector = false;
  bool error_sin_lector = false;
  // The largest file the child may write, in bytes (RLIMIT_FSIZE); none: the
  // caller's.
  std::optional<uint64_t> limite_archivo;
};

// Runs argv[0] with the arguments argv[1..] (no shell) and waits for it.
ResultadoProceso ejecutar(const std::vector<std::string>& argv, const OpcionesProceso& opciones);

// The same in directorio when it is not empty.
ResultadoProceso ejecutar(const std::vector<std::string>& argv, const std::string& directorio = "");

// A new empty directory, removed with its content on destruction.
class DirectorioTemporal {
 public:
  DirectorioTemporal();
  ~DirectorioTemporal();
  DirectorioTemporal(const DirectorioTemporal&) = delete;
  DirectorioTemporal& operator=(const DirectorioTemporal&) = delete;

  const std::string& ruta() const { return ruta_; }
  // ruta() + "/" + nombre.
  std::string en(const std::string& nombre) const;
  // Writes the bytes to the file `nombre` inside the directory and returns
  // its path; a failure throws std::runtime_error.
  std::string escribir(const std::string& nombre, const std::string& bytes) const;
  // The names in the directory, sorted.
  std::vector<std::string> nombres() const;

 private:
  std::string ruta_;
};

// The names in a directory, sorted.
std::vector<std::string> nombres_en(const std::string& directorio);

// Whole-file helpers; a failure throws std::runtime_error.
void escribir_archivo(const std::string& ruta, const std::string& datos);
std::string leer_archivo(const std::string& ruta);
bool existe(const std::string& ruta);

}  // namespace zovezodid::prueba
