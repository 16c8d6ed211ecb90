#include "servicios/sistema_linux.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "servicios/abandono.h"
#include "servicios/codigos.h"
#include "servicios/fatal.h"
#include "servicios/linea_de_ordenes.h"
#include "servicios/utf8.h"

extern char** environ;

namespace servicios {

namespace {

int64_t menos_errno() { return errno != 0 ? -static_cast<int64_t>(errno) : -1; }

// The contract guarantees no 0 byte inside, so the copy is a sound C path.
std::string c_str(std::string_view ruta) { return std::string(ruta); }

Resultado<std::string> texto_del_sistema(std::string s) {
  if (!utf8_valido(s)) return {.codigo = -EILSEQ};
  return {.valor = std::move(s)};
}

// "major.minor" (partes 2) or "major.minor.build" (partes 3) from the
// leading numbers of a release such as 6.1.0-18-amd64; missing numbers are 0.
std::string version(const char* release, int partes) {
  std::string s;
  const char* p = release;
  for (int i = 0; i < partes; ++i) {
    if (i > 0) s += '.';
    const char* inicio = p;
    while (*p >= '0' && *p <= '9') ++p;
    s += p > inicio ? std::string(inicio, p) : "0";
    if (*p == '.' && p[1] >= '0' && p[1] <= '9')
      ++p;
    else
      while (*p != '\0') ++p;
  }
  return s;
}

std::string en_proc(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Holds the descriptor number with a placeholder that reads and writes
// nothing and is not inherited; a file open under the number is closed.
bool reservar(int numero) {
  const int marcador = ::open("/", O_PATH | O_CLOEXEC);
  if (marcador < 0) return false;
  if (marcador == numero) return true;
  const bool hecho = ::dup3(marcador, numero, O_CLOEXEC) == numero;
  ::close(marcador);
  return hecho;
}

// The standard descriptors that are closed for the process: missing when it
// started, or closed through a layer. Their numbers stay held, so that no
// file opened later takes one and receives what was meant for it.
std::array<bool, 3>& estandar_cerrados() {
  static std::array<bool, 3> cerrados = [] {
    std::array<bool, 3> c{};
    for (int i = 0; i < 3; ++i) {
      if (::fcntl(i, F_GETFD) >= 0 || errno != EBADF) continue;
      c[i] = true;
      reservar(i);
    }
    return c;
  }();
  return cerrados;
}

// Looked at as the program starts, before it opens anything.
[[maybe_unused]] const bool estandar_vistos = (estandar_cerrados(), true);

}  // namespace

SistemaLinux::SistemaLinux() {
  descriptores_.fill(-1);
  estandar_cerrados();
}

SistemaLinux::~SistemaLinux() {
  for (size_t d = 3; d < descriptores_.size(); ++d)
    if (descriptores_[d] >= 0) ::close(descriptores_[d]);
}

int SistemaLinux::real(int64_t descriptor) const {
  if (descriptor < 0 || descriptor >= static_cast<int64_t>(descriptores_.size())) return -1;
  if (descriptor < 3) return estandar_cerrados()[descriptor] ? -1 : static_cast<int>(descriptor);
  return descriptores_[descriptor];
}

Resultado<std::string> SistemaLinux::hacer_w16d_sistema(int64_t n) {
  struct utsname u;
  if (::uname(&u) != 0) return {.codigo = menos_errno()};
  switch (n) {
    case 0:
      return texto_del_sistema(u.sysname);
    case 1:
      return texto_del_sistema(u.nodename);
    case 2:
      return texto_del_sistema(version(u.release, 2));
    case 3:
      return texto_del_sistema(version(u.release, 3));
    default:
      return texto_del_sistema(u.machine);
  }
}

std::optional<std::string> SistemaLinux::hacer_w16b_entorno(std::string_view nombre) {
  const char* v = std::getenv(c_str(nombre).c_str());
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

Resultado<std::string> SistemaLinux::hacer_w16c_cwd() {
  char* p = ::getcwd(nullptr, 0);
  if (p == nullptr) {
    if (errno == ERANGE || errno == ENAMETOOLONG) return {.codigo = kDirectorioActualLargo};
    return {.codigo = menos_errno()};
  }
  std::string s(p);
  std::free(p);
  if (s.size() > kMaxRuta) return {.codigo = kDirectorioActualLargo};
  return texto_del_sistema(std::move(s));
}

int64_t SistemaLinux::hacer_w16a_monotonico() {
  struct timespec t;
  if (::clock_gettime(CLOCK_MONOTONIC, &t) != 0) return menos_errno();
  constexpr int64_t kPorSegundo = 1000000000;
  if (t.tv_sec < 0 || t.tv_nsec < 0 || t.tv_sec > (INT64_MAX - t.tv_nsec) / kPorSegundo) fatal();
  return static_cast<int64_t>(t.tv_sec) * kPorSegundo + t.tv_nsec;
}

int64_t SistemaLinux::hacer_w17a_pid() { return ::getpid(); }

int64_t SistemaLinux::hacer_w13_fs_22(std::string_view ruta) {
  return ::mkdir(c_str(ruta).c_str(), 0700) == 0 ? 0 : menos_errno();
}

int64_t SistemaLinux::hacer_w13_fs_23(std::string_view ruta) {
  return ::unlink(c_str(ruta).c_str()) == 0 ? 0 : menos_errno();
}

int64_t SistemaLinux::hacer_w13_fs_24(std::string_view ruta) {
  return ::rmdir(c_str(ruta).c_str()) == 0 ? 0 : menos_errno();
}

Resultado<EstadoArchivo> SistemaLinux::hacer_w14b_estado(std::string_view ruta) {
  struct stat st;
  if (::lstat(c_str(ruta).c_str(), &st) != 0) return {.codigo = menos_errno()};
  bool regular = S_ISREG(st.st_mode), directorio = S_ISDIR(st.st_mode);
  if ((!regular && !directorio) || st.st_size < 0 || st.st_mtim.tv_sec < 0)
    return {.codigo = kNoEsArchivoNiDirectorio};
  EstadoArchivo e;
  e.modo = (regular ? kTipoRegular : kTipoDirectorio) | (st.st_mode & kBitsPermiso);
  e.tamano = regular ? st.st_size : 0;
  e.segundos = st.st_mtim.tv_sec;
  e.nanosegundos = st.st_mtim.tv_nsec;
  e.propio = st.st_uid == ::geteuid();
  return {.valor = e};
}

Resultado<std::vector<std::string>> SistemaLinux::hacer_w14c_listar(std::string_view ruta) {
  constexpr size_t kMaxNombres = 4096;
  int fd = ::open(c_str(ruta).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return {.codigo = menos_errno()};
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    int64_t codigo = menos_errno();
    ::close(fd);
    return {.codigo = codigo};
  }
  std::vector<std::string> nombres;
  int64_t codigo = 0;
  for (;;) {
    errno = 0;
    struct dirent* e = ::readdir(dir);
    if (e == nullptr) {
      if (errno != 0) codigo = menos_errno();
      break;
    }
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    if (nombres.size() == kMaxNombres) {
      codigo = kDemasiadosNombres;
      break;
    }
    if (!utf8_valido(e->d_name)) {
      codigo = -EILSEQ;
      break;
    }
    nombres.emplace_back(e->d_name);
  }
  if (::closedir(dir) != 0 && codigo == 0) codigo = menos_errno();
  if (codigo != 0) return {.codigo = codigo};
  return {.valor = std::move(nombres)};
}

int64_t SistemaLinux::hacer_w110n_permisos_ruta(std::string_view ruta, int64_t modo) {
  // The path is opened once, a final link not followed, and the mode is
  // changed through that descriptor: what was checked is what changes.
  const int fd = ::open(c_str(ruta).c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return menos_errno();
  struct stat st;
  int64_t codigo = 0;
  if (::fstat(fd, &st) != 0)
    codigo = menos_errno();
  else if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
    codigo = kNoEsArchivoNiDirectorio;
  else if (::chmod(en_proc(fd).c_str(), static_cast<mode_t>(modo)) != 0)
    codigo = menos_errno();
  ::close(fd);
  return codigo;
}

int64_t SistemaLinux::hacer_w15b_abrir(std::string_view ruta, int64_t modo) {
  static constexpr int kBanderas[5] = {
      O_RDONLY,
      O_WRONLY | O_CREAT | O_TRUNC,
      O_RDWR,
      O_WRONLY | O_APPEND | O_CREAT,
      O_WRONLY | O_CREAT | O_EXCL,
  };
  size_t libre = 3;
  while (libre < descriptores_.size() && descriptores_[libre] >= 0) ++libre;
  if (libre == descriptores_.size()) return kTablaLlena;

  // Non-blocking only while opening, so that a FIFO cannot hang the call.
  int fd = ::open(c_str(ruta).c_str(), kBanderas[modo] | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600);
  if (fd < 0) return menos_errno();
  struct stat st;
  int64_t codigo = 0;
  if (::fstat(fd, &st) != 0)
    codigo = menos_errno();
  else if (!S_ISREG(st.st_mode))
    codigo = kNoEsArchivoRegular;
  else {
    int banderas = ::fcntl(fd, F_GETFL);
    if (banderas < 0 || ::fcntl(fd, F_SETFL, banderas & ~O_NONBLOCK) != 0) codigo = menos_errno();
  }
  if (codigo != 0) {
    ::close(fd);
    return codigo;
  }
  descriptores_[libre] = fd;
  return static_cast<int64_t>(libre);
}

int64_t SistemaLinux::hacer_w15b_cerrar(int64_t descriptor) {
  int fd = real(descriptor);
  if (fd < 0) return kDescriptorInvalido;
  if (descriptor < 3) {
    // Closed through a copy, so that its number passes straight to a
    // placeholder and the failure of the close is still seen.
    const int copia = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (copia < 0) return menos_errno();
    if (!reservar(fd)) {
      const int64_t codigo = menos_errno();
      ::close(copia);
      return codigo;
    }
    estandar_cerrados()[descriptor] = true;
    fd = copia;
  }
  // Linux releases the descriptor even when close reports an error, so the
  // number is free again either way.
  descriptores_[descriptor] = -1;
  return ::close(fd) == 0 ? 0 : menos_errno();
}

Resultado<std::string> SistemaLinux::hacer_w15c_leer(int64_t descriptor, int64_t maximo) {
  int fd = real(descriptor);
  if (fd < 0) return {.codigo = kDescriptorInvalido};
  std::string datos(static_cast<size_t>(maximo), '\0');
  ssize_t n;
  do {
    n = ::read(fd, datos.data(), datos.size());
  } while (n < 0 && errno == EINTR);
  if (n < 0) return {.codigo = menos_errno()};
  datos.resize(static_cast<size_t>(n));
  return {.valor = std::move(datos)};
}

int64_t SistemaLinux::hacer_w15c_escribir(int64_t descriptor, std::string_view datos) {
  int fd = real(descriptor);
  if (fd < 0) return kDescriptorInvalido;
  ssize_t n;
  do {
    n = ::write(fd, datos.data(), datos.size());
  } while (n < 0 && errno == EINTR);
  return n < 0 ? menos_errno() : n;
}

int64_t SistemaLinux::hacer_w15d_sincronizar(int64_t descriptor) {
  int fd = real(descriptor);
  if (fd < 0) return kDescriptorInvalido;
  return ::fsync(fd) == 0 ? 0 : menos_errno();
}

int64_t SistemaLinux::hacer_w17b_iniciar17(std::string_view programa,
                                           const std::vector<std::string>& argumentos,
                                           const Descriptores& descriptores) {
  if (unidades_linea_de_ordenes(programa, argumentos) > kMaxLineaDeOrdenes)
    return kLineaDeOrdenesLarga;

  size_t entrada = 0;
  while (entrada < hijos_.size() && hijos_[entrada] != 0) ++entrada;
  if (entrada == hijos_.size()) return kTablaLlena;

  int reales[3];
  for (int pos = 0; pos < 3; ++pos) {
    int fd = real(descriptores[pos] == -1 ? pos : descriptores[pos]);
    if (fd < 0 || ::fcntl(fd, F_GETFD) < 0) return kDescriptorInvalido;
    reales[pos] = fd;
  }

  // Copies above 2 first, so that placing one handle cannot overwrite another
  // before it is placed; in the child they become 0 to 2, and everything from
  // 3 on is closed.
  int copias[3] = {-1, -1, -1};
  int64_t codigo = 0;
  for (int pos = 0; pos < 3 && codigo == 0; ++pos) {
    copias[pos] = ::fcntl(reales[pos], F_DUPFD_CLOEXEC, 3);
    if (copias[pos] < 0) codigo = menos_errno();
  }
  pid_t pid = 0;
  if (codigo == 0) {
    std::string ruta = c_str(programa);
    std::vector<char*> argv;
    argv.push_back(ruta.data());
    std::vector<std::string> copia_args(argumentos);
    for (auto& a : copia_args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t acciones;
    int r = ::posix_spawn_file_actions_init(&acciones);
    for (int pos = 0; pos < 3 && r == 0; ++pos)
      r = ::posix_spawn_file_actions_adddup2(&acciones, copias[pos], pos);
    if (r == 0) r = ::posix_spawn_file_actions_addclosefrom_np(&acciones, 3);
    // The child starts with the signals this process ignores for its own
    // writes back in their default disposition and nothing blocked, as a
    // shell would start it; the signals this process catches are back in
    // theirs by the exec itself.
    posix_spawnattr_t atributos;
    const bool con_atributos = r == 0 && (r = ::posix_spawnattr_init(&atributos)) == 0;
    if (r == 0) {
      sigset_t por_defecto, ninguna;
      sigemptyset(&por_defecto);
      sigaddset(&por_defecto, SIGPIPE);
      sigaddset(&por_defecto, SIGXFSZ);
      sigemptyset(&ninguna);
      r = ::posix_spawnattr_setsigdefault(&atributos, &por_defecto);
      if (r == 0) r = ::posix_spawnattr_setsigmask(&atributos, &ninguna);
    }
    if (r == 0)
      r = ::posix_spawnattr_setflags(&atributos, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    if (r == 0) r = ::posix_spawn(&pid, ruta.c_str(), &acciones, &atributos, argv.data(), environ);
    if (con_atributos) ::posix_spawnattr_destroy(&atributos);
    ::posix_spawn_file_actions_destroy(&acciones);
    if (r != 0) codigo = -static_cast<int64_t>(r);
  }
  for (int c : copias)
    if (c >= 0) ::close(c);
  if (codigo != 0) return codigo;
  hijos_[entrada] = pid;
  return pid;
}

int64_t SistemaLinux::hacer_w17b_esperar17(int64_t pid) {
  size_t entrada = 0;
  while (entrada < hijos_.size() && static_cast<int64_t>(hijos_[entrada]) != pid) ++entrada;
  if (entrada == hijos_.size()) return kDescriptorInvalido;
  const pid_t hijo = hijos_[entrada];
  {
    // Seen to end without being reaped, so that its id stays its own while
    // it is watched.
    HijoVigilado vigilado(hijo);
    siginfo_t info;
    int r;
    do {
      r = ::waitid(P_PID, static_cast<id_t>(hijo), &info, WEXITED | WNOWAIT);
    } while (r < 0 && errno == EINTR);
    if (r < 0) return menos_errno();
  }
  int estado;
  pid_t r;
  do {
    r = ::waitpid(hijo, &estado, 0);
  } while (r < 0 && errno == EINTR);
  if (r < 0) return menos_errno();
  hijos_[entrada] = 0;
  // A child ended by a signal must not read as a success.
  if (WIFSIGNALED(estado)) return (128 + WTERMSIG(estado)) & 0xFF;
  return WEXITSTATUS(estado);
}

}  // namespace servicios
