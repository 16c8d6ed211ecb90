#pragma once

// Running a program as a child process and temporary directories, for tests.

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace zovezodid::prueba {

struct ResultadoProceso {
  int estado = -1;     // exit status, or -1 when the child did not exit normally
  int senal = 0;       // the signal that ended it, else 0
  std::string salida;  // everything written to standard output
  std::string error;   // everything written to standard error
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
  // The most address space the child may map, in bytes (RLIMIT_AS); none:
  // the caller's.
  std::optional<uint64_t> limite_memoria;
  // Signals the child starts with ignored, as nohup or a shell starting a
  // job in the background leaves them.
  std::vector<int> senales_ignoradas;
  // The child leads a process group of its own, as a shell starts a job, so
  // that the group can be signalled like a terminal does and can be seen to
  // have no process left.
  bool grupo_propio = false;
};

// Runs argv[0] with the arguments argv[1..] (no shell) and waits for it.
ResultadoProceso ejecutar(const std::vector<std::string>& argv, const OpcionesProceso& opciones);

// A child started and not yet waited for. It starts with SIGPIPE, SIGXFSZ,
// SIGINT, SIGTERM and SIGHUP in their default disposition (but those of
// `senales_ignoradas`, which are ignored) and no signal blocked, as a shell
// starts it; standard output and error are gathered while it runs.
class ProcesoEnCurso {
 public:
  ProcesoEnCurso(const std::vector<std::string>& argv, const OpcionesProceso& opciones);
  // A child still running is ended, with its group when it leads one.
  ~ProcesoEnCurso();
  ProcesoEnCurso(const ProcesoEnCurso&) = delete;
  ProcesoEnCurso& operator=(const ProcesoEnCurso&) = delete;

  int pid() const { return pid_; }

  // Waits for the child itself, and for what it wrote; once it has ended,
  // processes it left behind holding its outputs are not waited for.
  ResultadoProceso esperar();

 private:
  int pid_ = -1;
  int salida_ = -1, error_ = -1;
  bool esperado_ = false;
  bool grupo_ = false;
};

// Waits until the process catches the signal (its handler is installed, as
// /proc tells); false when the process ended first.
bool esperar_captura(int pid, int senal);

// Random moments of a program's run, following the load of the machine. One
// run, which must end with status 0, measures how long the program lasts
// once it catches `senal`: that is the first window. Each esperar_uno()
// sleeps for a random part of the window, and anotar() tells whether that
// moment still met the run: a run that had ended narrows the window, one
// still going widens it a little, so that the window stays just over the
// length of a run however the load changes.
class MomentosAlAzar {
 public:
  MomentosAlAzar(const std::vector<std::string>& argv, const OpcionesProceso& opciones, int senal,
                 unsigned semilla);
  // The measuring run caught the signal and ended with status 0.
  bool medido() const { return ventana_ >= 0; }
  void esperar_uno();
  void anotar(bool seguia);

 private:
  double ventana_ = -1;  // microseconds
  std::mt19937 azar_;
};

// Waits until the process has the file at that path open; false when it
// ended first.
bool esperar_abierto(int pid, const std::string& ruta);

// True while the process runs: it exists and is not waiting to be reaped.
bool proceso_vivo(int pid);

// The process id written into the file, once it is there; -1 when the
// process `mientras` ends before.
int pid_escrito(const std::string& archivo, int mientras);

// True when no process of the process group is left.
bool grupo_vacio(int grupo);

// Limits this process's address space to what it maps now (VmSize, from
// /proc/self/status) and `margen` bytes more; ends it with status 2 when it
// cannot.
void limitar_espacio(uint64_t margen);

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
