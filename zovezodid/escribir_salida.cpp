#include "zovezodid/escribir_salida.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "zovezodid/fallo.h"
#include "zovezodid/interrupcion.h"

namespace zovezodid {

namespace {

// Symbolic links followed before the path counts as a loop, as the system does.
constexpr int kMaximoEnlaces = 40;
// Hidden names tried beside the output before giving up.
constexpr int kIntentosDeNombre = 100;

bool escribir_todo(int fd, std::string_view datos) {
  while (!datos.empty()) {
    const ssize_t n = ::write(fd, datos.data(), datos.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || static_cast<size_t>(n) > datos.size()) return false;
    datos.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// The directory part of a path ("" when it has none, else up to and with its
// last "/") and the name after it.
struct Partes {
  std::string directorio;
  std::string nombre;
};

Partes partir(const std::string& ruta) {
  const size_t barra = ruta.rfind('/');
  if (barra == std::string::npos) return {"", ruta};
  return {ruta.substr(0, barra + 1), ruta.substr(barra + 1)};
}

// What the symbolic link at `ruta` points to, taken from the link's own
// directory unless it is absolute.
std::string destino_del_enlace(const std::string& ruta) {
  std::string destino(PATH_MAX, '\0');
  const ssize_t n = ::readlink(ruta.c_str(), destino.data(), destino.size());
  if (n <= 0 || static_cast<size_t>(n) >= destino.size()) fatal();
  destino.resize(static_cast<size_t>(n));
  if (destino[0] == '/') return destino;
  return partir(ruta).directorio + destino;
}

// The directory holding `nombre`, for the *at calls.
class Directorio {
 public:
  explicit Directorio(const std::string& ruta) {
    if (ruta.empty()) return;
    fd_ = ::open(ruta.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) fatal();
  }
  ~Directorio() {
    if (fd_ != AT_FDCWD) ::close(fd_);
  }
  Directorio(const Directorio&) = delete;
  Directorio& operator=(const Directorio&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_ = AT_FDCWD;
};

std::string nombre_oculto(int intento) {
  return ".zovezodid-" + std::to_string(::getpid()) + "-" + std::to_string(intento);
}

std::string en_proc(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// The new content, beside the output: an unnamed file (`nombre` empty) where
// the file system has them, else one under a hidden name made exclusively.
class Temporal {
 public:
  // False, with errno set, when the directory takes no new file.
  bool crear(int dir, mode_t modo) {
    dir_ = dir;
    fd_ = ::openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, modo);
    if (fd_ >= 0) return true;
    // EISDIR: a kernel without unnamed files; EOPNOTSUPP: a file system.
    if (errno != EOPNOTSUPP && errno != EISDIR) return false;
    return hacer_nombre_oculto([&](const std::string& nombre) {
      fd_ = ::openat(dir, nombre.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, modo);
      return fd_ >= 0;
    });
  }

  ~Temporal() { descartar(); }

  int fd() const { return fd_; }

  // Closes the file and removes its hidden name, if it has one.
  void descartar() {
    cerrar();
    if (!nombre_.empty()) ::unlinkat(dir_, nombre_.c_str(), 0);
    olvidar_nombre_pendiente();
    nombre_.clear();
  }

  // Ends the run, leaving no hidden name behind.
  [[noreturn]] void fallar() {
    descartar();
    fatal();
  }

  // Gives the complete content the name `destino`. Where nothing stood at
  // `destino` (`reemplaza` falso) an unnamed file is linked there at once;
  // otherwise, or when the name has been taken since, it is linked under a
  // hidden name that is renamed over `destino` right away. False on failure,
  // the temporary then removed.
  bool publicar(const std::string& destino, bool reemplaza) {
    if (nombre_.empty() && !reemplaza) {
      if (enlazar(destino)) return cerrar();
      if (errno != EEXIST) return false;
    }
    if (nombre_.empty()) {
      if (!hacer_nombre_oculto([this](const std::string& nombre) { return enlazar(nombre); })) return false;
    } else if (!cerrar()) {
      return false;
    }
    if (::renameat(dir_, nombre_.c_str(), dir_, destino.c_str()) != 0) return false;
    olvidar_nombre_pendiente();
    nombre_.clear();
    return cerrar();
  }

 private:
  bool enlazar(const std::string& nombre) {
    return ::linkat(AT_FDCWD, en_proc(fd_).c_str(), dir_, nombre.c_str(), AT_SYMLINK_FOLLOW) == 0;
  }

  // Gives the content a hidden name by `hacer(nombre)`, trying the names in
  // turn while the one tried is taken (EEXIST). Each is known to an
  // interruption before the call that makes it, so that no signal can leave
  // it behind. False, with errno kept and no name, on any other failure or
  // when every name is taken.
  template <class Hacer>
  bool hacer_nombre_oculto(Hacer&& hacer) {
    for (int intento = 0; intento < kIntentosDeNombre; ++intento) {
      nombre_ = nombre_oculto(intento);
      anotar_nombre_pendiente(dir_, nombre_.c_str());
      if (hacer(nombre_)) return true;
      const int fallo = errno;
      olvidar_nombre_pendiente();
      nombre_.clear();
      errno = fallo;
      if (fallo != EEXIST) return false;
    }
    return false;
  }

  bool cerrar() {
    const int fd = fd_;
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
  }

  int dir_ = AT_FDCWD;
  int fd_ = -1;
  std::string nombre_;
};

// Empties the open file and writes the bytes into it.
void escribir_en_sitio(int fd, std::string_view datos) {
  if (::ftruncate(fd, 0) != 0 || !escribir_todo(fd, datos) || ::close(fd) != 0) fatal();
}

// Nothing stands at `ruta`: a new file, named only once complete. What takes
// the name meanwhile is replaced by it (see the contract).
void escribir_nuevo(const std::string& ruta, std::string_view datos) {
  const Partes partes = partir(ruta);
  if (partes.nombre.empty()) fatal();
  const Directorio dir(partes.directorio);
  Temporal temporal;
  if (!temporal.crear(dir.fd(), 0666)) fatal();
  if (!escribir_todo(temporal.fd(), datos) || !temporal.publicar(partes.nombre, false))
    temporal.fallar();
}

// `fd` is `ruta` opened for writing, which proves the caller may write it.
void escribir_existente(const std::string& ruta, int fd, std::string_view datos) {
  struct stat anterior;
  if (::fstat(fd, &anterior) != 0) fatal();
  if (!S_ISREG(anterior.st_mode)) {
    // A device or FIFO takes the bytes itself; it is never replaced.
    const int banderas = ::fcntl(fd, F_GETFL);
    if (banderas < 0 || ::fcntl(fd, F_SETFL, banderas & ~O_NONBLOCK) != 0) fatal();
    if (!escribir_todo(fd, datos) || ::close(fd) != 0) fatal();
    return;
  }
  const Partes partes = partir(ruta);
  const Directorio dir(partes.directorio);
  Temporal temporal;
  if (!temporal.crear(dir.fd(), 0600)) {
    if (errno != EACCES && errno != EPERM) fatal();
    escribir_en_sitio(fd, datos);
    return;
  }
  struct stat nuevo;
  if (::fstat(temporal.fd(), &nuevo) != 0) temporal.fallar();
  // The replacement keeps the owner and the permission bits; an owner that
  // cannot be kept leaves the file to be written in place.
  if ((nuevo.st_uid != anterior.st_uid || nuevo.st_gid != anterior.st_gid) &&
      ::fchown(temporal.fd(), anterior.st_uid, anterior.st_gid) != 0) {
    temporal.descartar();
    escribir_en_sitio(fd, datos);
    return;
  }
  if (::fchmod(temporal.fd(), anterior.st_mode & 0777) != 0 ||
      !escribir_todo(temporal.fd(), datos) || !temporal.publicar(partes.nombre, true))
    temporal.fallar();
  ::close(fd);
}

}  // namespace

void escribir_salida(const std::string& ruta, std::string_view datos) {
  std::string destino = ruta;
  for (int enlaces = 0;; ++enlaces) {
    // Non-blocking so that a FIFO without a reader does not hold the call
    // before the kind of the file is known.
    const int fd = ::open(destino.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) return escribir_existente(destino, fd, datos);
    if (errno == ENOENT) return escribir_nuevo(destino, datos);
    if (errno == ELOOP && enlaces < kMaximoEnlaces) {
      destino = destino_del_enlace(destino);
      continue;
    }
    if (errno != ENXIO) fatal();
    // A FIFO without a reader: wait for one, as any writer of it does (a
    // socket fails here).
    const int fifo = ::open(destino.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fifo < 0) fatal();
    return escribir_existente(destino, fifo, datos);
  }
}

}  // namespace zovezodid
