#pragma once

// The operating-system layer of the services library: system facts,
// environment, current directory, clock, process id, files, directories,
// status, listing and child processes. Every operation answers by value (a
// negative code for a failure) and ends the process through fatal() when its
// caller breaks its contract: a path must be 1 to 4,095 bytes of valid UTF-8
// without a 0 byte, and numbers must lie in the ranges given below.
//
// While the run is being abandoned (abandono.h), the operations that would
// take it further (w13_fs_22, w110n_permisos_ruta, w15b_abrir, w15c_leer,
// w15d_sincronizar, w17b_iniciar17) answer the abandonment's code and do
// nothing; the others, which a clean-up and the failure line need, work as
// ever.
//
// The public operations check the contract and hand over to the protected
// hacer_* members, which an implementation overrides: SistemaLinux does the
// real work, SistemaConFallos makes chosen calls fail.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "comun/textos.h"
#include "servicios/resultado.h"

namespace servicios {

// Status of a path. `modo` holds the kind under the mask 0xF000 (0x8000 a
// regular file, 0x4000 a directory) and the permission bits under 0o777;
// `tamano` is the size in bytes, 0 for a directory; `segundos` and
// `nanosegundos` the time of the last write since 1970-01-01 UTC; `propio`
// whether the path belongs to the effective user.
struct EstadoArchivo {
  int64_t modo = 0;
  int64_t tamano = 0;
  int64_t segundos = 0;
  int64_t nanosegundos = 0;
  bool propio = false;
};

inline constexpr int64_t kTipoArchivo = 0xF000;
inline constexpr int64_t kTipoRegular = 0x8000;
inline constexpr int64_t kTipoDirectorio = 0x4000;
inline constexpr int64_t kBitsPermiso = 0777;

// The standard input, output and error of a child: -1 for the caller's own
// handle of that position, else a descriptor of this layer.
using Descriptores = std::array<int64_t, 3>;

// Limits of the contract.
inline constexpr size_t kMaxRuta = comun::kMaxRuta;
inline constexpr int64_t kMaxLectura = 1048576;
inline constexpr size_t kMaxArgumentosHijo = 64;
inline constexpr int64_t kMaxTotalHijo = 68608;
inline constexpr int64_t kMaxDescriptorHijo = 2147483647;
inline constexpr size_t kMaxEntorno = 16777216;

class SistemaOperativo {
 public:
  virtual ~SistemaOperativo() = default;

  // System facts, n from 0 to 4: 0 the system name ("Linux"), 1 the computer
  // name, 2 the version as major.minor, 3 as major.minor.build, 4 the machine
  // ("x86_64", "aarch64").
  Resultado<std::string> w16d_sistema(int64_t n);

  // The value of an environment variable, nullopt when it is unset. The name
  // is 1 to 4,095 bytes without a 0 byte and without "=".
  std::optional<std::string> w16b_entorno(std::string_view nombre);

  // The absolute path of the current directory; -122 past 4,095 bytes.
  Resultado<std::string> w16c_cwd();

  // Monotonic clock in nanoseconds (at least 0), or a negative code.
  int64_t w16a_monotonico();

  // Process id of the caller, at least 1.
  int64_t w17a_pid();

  // Creates one directory (mode 0700): 0, -17 when the name exists, or a code.
  int64_t w13_fs_22(std::string_view ruta);
  // Deletes one file: 0, -2 when it is missing, or a code.
  int64_t w13_fs_23(std::string_view ruta);
  // Removes one empty directory: 0 or a code.
  int64_t w13_fs_24(std::string_view ruta);

  // Status of the path itself, a symbolic link not followed: -2 when it is
  // missing, -50 for anything other than a regular file or a directory.
  Resultado<EstadoArchivo> w14b_estado(std::string_view ruta);

  // The names in a directory, without "." and "..", in the system's order;
  // -75 past 4,096 names.
  Resultado<std::vector<std::string>> w14c_listar(std::string_view ruta);

  // Sets the permission bits (modo 0 to 0xFFF) of the path itself: 0, -50 for
  // a symbolic link or anything other than a regular file or a directory, or
  // a code.
  int64_t w110n_permisos_ruta(std::string_view ruta, int64_t modo);

  // Opens a file (modo 0 to 4): 0 read an existing file, 1 write (created or
  // emptied), 2 read and write an existing file, 3 append (opened or created),
  // 4 write a new file, -17 when the name exists. New files get mode 0600.
  // Answers the lowest free descriptor from 3 to 255; -4 when none is free,
  // -50 when what was opened is not a regular file.
  int64_t w15b_abrir(std::string_view ruta, int64_t modo);

  // Closes a descriptor (0 to 2,147,483,647): 0, -6 when it is not open.
  // Descriptors 0 to 2 are the standard handles and close once; one missing
  // when the program started is not open.
  int64_t w15b_cerrar(int64_t descriptor);

  // One read of at most `maximo` bytes (0 to 1,048,576): the bytes, "" at the
  // end of the file, -6 for a descriptor that is not open, or a code.
  Resultado<std::string> w15c_leer(int64_t descriptor, int64_t maximo);

  // One write: the number of bytes written (a short write is no error), -6,
  // or a code.
  int64_t w15c_escribir(int64_t descriptor, std::string_view datos);

  // Flushes the file's data to the device: 0, -6, or a code.
  int64_t w15d_sincronizar(int64_t descriptor);

  // Starts the program at that path (no search path, no shell) with each text
  // as exactly one argument and the three handles as its standard input,
  // output and error, its only open descriptors. No signal is blocked in the
  // child, and every signal has its default disposition there except those,
  // other than SIGPIPE and SIGXFSZ, that this program was started with
  // ignored. At most 64 arguments; every text at most 4,095 bytes of valid
  // UTF-8 without a 0 byte, the program path not empty; (length + 1) summed
  // over all at most 68,608; each handle -1 or 0 to 2,147,483,647. Answers
  // the process id, -206 when the command line the texts make would pass
  // 32,767 UTF-16 units, -4 when 256 children are held, -6 for a handle that
  // is not open, or a code.
  int64_t w17b_iniciar17(std::string_view programa, const std::vector<std::string>& argumentos,
                         const Descriptores& descriptores);

  // Waits without a time-out for a child that w17b_iniciar17 started (id 1 to
  // 4,294,967,295) and releases it: the low byte of its exit status, 128 plus
  // the signal number when a signal ended it, -6 for an id that is not held,
  // or a code (the child is then still held). The child is watched while it
  // is waited for (HijoVigilado): a run abandoned meanwhile ends it.
  int64_t w17b_esperar17(int64_t pid);

 protected:
  virtual Resultado<std::string> hacer_w16d_sistema(int64_t n) = 0;
  virtual std::optional<std::string> hacer_w16b_entorno(std::string_view nombre) = 0;
  virtual Resultado<std::string> hacer_w16c_cwd() = 0;
  virtual int64_t hacer_w16a_monotonico() = 0;
  virtual int64_t hacer_w17a_pid() = 0;
  virtual int64_t hacer_w13_fs_22(std::string_view ruta) = 0;
  virtual int64_t hacer_w13_fs_23(std::string_view ruta) = 0;
  virtual int64_t hacer_w13_fs_24(std::string_view ruta) = 0;
  virtual Resultado<EstadoArchivo> hacer_w14b_estado(std::string_view ruta) = 0;
  virtual Resultado<std::vector<std::string>> hacer_w14c_listar(std::string_view ruta) = 0;
  virtual int64_t hacer_w110n_permisos_ruta(std::string_view ruta, int64_t modo) = 0;
  virtual int64_t hacer_w15b_abrir(std::string_view ruta, int64_t modo) = 0;
  virtual int64_t hacer_w15b_cerrar(int64_t descriptor) = 0;
  virtual Resultado<std::string> hacer_w15c_leer(int64_t descriptor, int64_t maximo) = 0;
  virtual int64_t hacer_w15c_escribir(int64_t descriptor, std::string_view datos) = 0;
  virtual int64_t hacer_w15d_sincronizar(int64_t descriptor) = 0;
  virtual int64_t hacer_w17b_iniciar17(std::string_view programa,
                                       const std::vector<std::string>& argumentos,
                                       const Descriptores& descriptores) = 0;
  virtual int64_t hacer_w17b_esperar17(int64_t pid) = 0;
};

// The layer the library works through: the real Linux layer unless a
// SistemaEnUso is alive.
SistemaOperativo& sistema_activo();

// Makes `sistema` the active layer for its lifetime, then restores the one
// before.
class SistemaEnUso {
 public:
  explicit SistemaEnUso(SistemaOperativo& sistema);
  ~SistemaEnUso();
  SistemaEnUso(const SistemaEnUso&) = delete;
  SistemaEnUso& operator=(const SistemaEnUso&) = delete;

 private:
  SistemaOperativo* anterior_;
};

}  // namespace servicios
