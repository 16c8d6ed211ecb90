#include "tests/wine/ejecutar_wine.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/personality.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/comun/proceso.h"
#include "tests/wine/depuracion_wine.h"

#ifndef ZV_WINE64
#define ZV_WINE64 "/usr/lib/wine/wine64"
#endif
#ifndef ZV_WINE_RAIZ_POR_DEFECTO
#define ZV_WINE_RAIZ_POR_DEFECTO "/tmp/zv-wine"
#endif

namespace wine {

namespace {

using Reloj = std::chrono::steady_clock;

struct Ranura {
  int numero;
  int cpu;
};

std::string raiz_prefijos() {
  const char* r = std::getenv("ZV_WINE_RAIZ");
  return r && *r ? r : ZV_WINE_RAIZ_POR_DEFECTO;
}

std::vector<Ranura> leer_ranuras(const std::string& raiz) {
  std::vector<Ranura> ranuras;
  std::ifstream f(raiz + "/ranuras");
  Ranura r;
  while (f >> r.numero >> r.cpu) ranuras.push_back(r);
  return ranuras;
}

// A descriptor closed when the object goes away.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() { cerrar(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  Descriptor(Descriptor&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  Descriptor& operator=(Descriptor&& o) noexcept {
    if (this != &o) {
      cerrar();
      fd_ = o.fd_;
      o.fd_ = -1;
    }
    return *this;
  }
  int fd() const { return fd_; }
  bool abierto() const { return fd_ >= 0; }
  void cerrar() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// Takes a free slot, trying them all from one that depends on the process id
// so that parallel test programs spread over the slots; waits for that first
// one when all are taken. The lock lasts as long as the returned descriptor.
Descriptor tomar_ranura(const std::string& raiz, const std::vector<Ranura>& ranuras, Ranura& elegida) {
  const size_t n = ranuras.size();
  const size_t inicio = static_cast<size_t>(::getpid()) % n;
  for (size_t i = 0; i < n; ++i) {
    const Ranura& r = ranuras[(inicio + i) % n];
    Descriptor d(::open((raiz + "/ranura-" + std::to_string(r.numero) + ".lock").c_str(),
                        O_RDWR | O_CLOEXEC));
    if (d.abierto() && ::flock(d.fd(), LOCK_EX | LOCK_NB) == 0) {
      elegida = r;
      return d;
    }
  }
  elegida = ranuras[inicio];
  Descriptor d(::open((raiz + "/ranura-" + std::to_string(elegida.numero) + ".lock").c_str(),
                      O_RDWR | O_CLOEXEC));
  if (d.abierto()) {
    int rc;
    do rc = ::flock(d.fd(), LOCK_EX);
    while (rc != 0 && errno == EINTR);
  }
  return d;
}

std::vector<std::string> entorno_programa(const std::string& prefijo, const std::string& winedebug,
                                          const OpcionesWine& op) {
  std::vector<std::pair<std::string, std::string>> vars;
  auto poner = [&vars](const std::string& nombre, const std::string& valor) {
    for (auto& v : vars)
      if (v.first == nombre) {
        v.second = valor;
        return;
      }
    vars.emplace_back(nombre, valor);
  };
  poner("PATH", "/usr/local/bin:/usr/bin:/bin");
  for (const char* heredada : {"HOME", "USER", "LOGNAME"})
    if (const char* v = std::getenv(heredada)) poner(heredada, v);
  poner("TMPDIR", "/tmp");  // the same for every wine command on a prefix
  poner("LC_ALL", "C.UTF-8");
  poner("WINEPREFIX", prefijo);
  poner("WINEDEBUG", winedebug);
  poner("WINEDLLOVERRIDES", "mscoree=;mshtml=;winedbg.exe=d");
  poner("WINEARCH", "win64");
  for (const auto& v : op.entorno) poner(v.first, v.second);
  std::vector<std::string> r;
  for (const auto& v : vars) r.push_back(v.first + "=" + v.second);
  return r;
}

std::vector<char*> punteros(std::vector<std::string>& textos) {
  std::vector<char*> p;
  for (auto& t : textos) p.push_back(t.data());
  p.push_back(nullptr);
  return p;
}

bool tuberia(Descriptor& lectura, Descriptor& escritura) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  lectura = Descriptor(fds[0]);
  escritura = Descriptor(fds[1]);
  return true;
}

void no_bloqueante(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Reads what is there; closes the descriptor at end of file or on an error.
void leer_disponible(Descriptor& d, std::string& destino) {
  char bufer[65536];
  for (;;) {
    ssize_t n = ::read(d.fd(), bufer, sizeof bufer);
    if (n > 0) {
      destino.append(bufer, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    d.cerrar();
    return;
  }
}

std::string escapar(const std::string& s) {
  static const char* hex = "0123456789abcdef";
  std::string r;
  for (unsigned char c : s) {
    if (c == '\n')
      r += "\\n\n";
    else if (c == '\\')
      r += "\\\\";
    else if (c >= 0x20 && c < 0x7F)
      r += static_cast<char>(c);
    else {
      r += "\\x";
      r += hex[c >> 4];
      r += hex[c & 15];
    }
  }
  return r;
}

// Blocks SIGPIPE in this thread while it lives; a SIGPIPE that a write to a
// closed pipe raised meanwhile is discarded before the old mask returns.
struct SigpipeBloqueada {
  sigset_t senal, anterior;
  SigpipeBloqueada() {
    sigemptyset(&senal);
    sigaddset(&senal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &senal, &anterior);
  }
  ~SigpipeBloqueada() {
    siginfo_t info;
    const timespec cero{0, 0};
    while (sigtimedwait(&senal, &info, &cero) > 0) {
    }
    pthread_sigmask(SIG_SETMASK, &anterior, nullptr);
  }
  SigpipeBloqueada(const SigpipeBloqueada&) = delete;
  SigpipeBloqueada& operator=(const SigpipeBloqueada&) = delete;
};

// Debian's wine64 runs without wine's preloader, so nothing keeps the page of
// the shared user data (0x7ffe0000) free until wine maps it, after the C
// library has started its heap; and the kernel puts the program break of the
// non-PIE loader (at 0x7d000000) anywhere in the GiB above it. About one start
// in 5,000 the heap covers that page and wine exits with status 1 before the
// program runs, silently under WINEDEBUG=-all. Without address randomisation
// the heap starts right behind the loader, far below it; the processes that
// wine starts inherit the setting. Where the personality cannot be changed
// (a seccomp filter) the run goes on as before.
void sin_direcciones_al_azar() {
  const int actual = ::personality(0xffffffff);
  if (actual != -1) ::personality(static_cast<unsigned long>(actual) | ADDR_NO_RANDOMIZE);
}

int abrir_pidfd(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

ResultadoWine ejecutar_en_ranura(const std::string& raiz, DepuracionWine& depuracion, const std::string& exe,
                                 const std::vector<std::string>& argumentos, const std::string& entrada,
                                 const OpcionesWine& op) {
  ResultadoWine res;
  const std::vector<Ranura> ranuras = leer_ranuras(raiz);
  if (ranuras.empty()) {
    res.fallo_arnes = "no hay prefijos de wine en " + raiz +
                      " (los prepara la prueba wine_preparar de ctest)";
    return res;
  }
  Ranura ranura{};
  Descriptor cerrojo = tomar_ranura(raiz, ranuras, ranura);
  const std::string prefijo = raiz + "/prefijo-" + std::to_string(ranura.numero);

  std::error_code ec;
  // A bare name ("cmd.exe") is wine's to find; a path is made absolute so
  // that the working directory does not change its meaning.
  const std::string ruta_exe =
      exe.find('/') == std::string::npos ? exe : std::filesystem::absolute(exe, ec).string();
  std::vector<std::string> argv{ZV_WINE64, ruta_exe};
  argv.insert(argv.end(), argumentos.begin(), argumentos.end());
  std::vector<std::string> envp = entorno_programa(prefijo, depuracion.winedebug(), op);
  std::vector<char*> p_argv = punteros(argv);
  std::vector<char*> p_envp = punteros(envp);

  Descriptor entrada_hijo, entrada_padre, salida_padre, salida_hijo, errores_padre, errores_hijo;
  Descriptor aviso_padre, aviso_hijo;  // the child reports a failed chdir or exec here
  const bool con_tuberia = !entrada.empty() || op.entrada_tuberia;
  if (con_tuberia) {
    if (!tuberia(entrada_hijo, entrada_padre)) res.fallo_arnes = "pipe";
  } else {
    const std::string archivo = op.archivo_entrada.empty() ? "/dev/null" : op.archivo_entrada;
    entrada_hijo = Descriptor(::open(archivo.c_str(), O_RDONLY | O_CLOEXEC));
    if (!entrada_hijo.abierto()) res.fallo_arnes = "no se puede abrir " + archivo;
  }
  if (res.fallo_arnes.empty() &&
      (!tuberia(salida_padre, salida_hijo) || !tuberia(errores_padre, errores_hijo) ||
       !tuberia(aviso_padre, aviso_hijo)))
    res.fallo_arnes = "pipe";
  if (!res.fallo_arnes.empty()) return res;

  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  CPU_SET(ranura.cpu, &cpus);
  const char* directorio = op.directorio.empty() ? nullptr : op.directorio.c_str();

  // SIGPIPE stays blocked while this thread writes the input; the child gets
  // the old mask back.
  SigpipeBloqueada sigpipe;

  depuracion.empieza(ranura.numero, ranura.cpu, argv, op);
  const pid_t pid = ::fork();
  if (pid == 0) {
    sigprocmask(SIG_SETMASK, &sigpipe.anterior, nullptr);
    ::setpgid(0, 0);
    ::sched_setaffinity(0, sizeof cpus, &cpus);
    sin_direcciones_al_azar();
    int aviso[2] = {0, 0};  // step that failed (1 chdir, 2 exec) and errno
    if (directorio && ::chdir(directorio) != 0) {
      aviso[0] = 1;
      aviso[1] = errno;
    } else if (::dup2(entrada_hijo.fd(), 0) < 0 || ::dup2(salida_hijo.fd(), 1) < 0 ||
               ::dup2(errores_hijo.fd(), 2) < 0) {
      aviso[0] = 2;
      aviso[1] = errno;
    } else {
      ::execve(p_argv[0], p_argv.data(), p_envp.data());
      aviso[0] = 2;
      aviso[1] = errno;
    }
    ssize_t ignorado = ::write(aviso_hijo.fd(), aviso, sizeof aviso);
    (void)ignorado;
    ::_exit(127);
  }
  if (pid < 0) {
    res.fallo_arnes = std::string("fork: ") + std::strerror(errno);
    return res;
  }
  ::setpgid(pid, pid);
  entrada_hijo.cerrar();
  salida_hijo.cerrar();
  errores_hijo.cerrar();
  aviso_hijo.cerrar();

  Descriptor pidfd(abrir_pidfd(pid));
  no_bloqueante(aviso_padre.fd());
  no_bloqueante(salida_padre.fd());
  no_bloqueante(errores_padre.fd());
  if (entrada_padre.abierto()) {
    no_bloqueante(entrada_padre.fd());
    if (entrada.empty()) entrada_padre.cerrar();
  }

  const auto limite = Reloj::now() + std::chrono::seconds(op.segundos_limite);
  size_t escritos = 0;
  int estado_espera = 0;
  bool terminado = false;
  while (!terminado) {
    pollfd fds[4];
    int n = 0;
    int i_salida = -1, i_errores = -1, i_entrada = -1, i_pid = -1;
    if (salida_padre.abierto()) fds[i_salida = n++] = {salida_padre.fd(), POLLIN, 0};
    if (errores_padre.abierto()) fds[i_errores = n++] = {errores_padre.fd(), POLLIN, 0};
    if (entrada_padre.abierto()) fds[i_entrada = n++] = {entrada_padre.fd(), POLLOUT, 0};
    if (pidfd.abierto()) fds[i_pid = n++] = {pidfd.fd(), POLLIN, 0};

    const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(limite - Reloj::now());
    if (resta.count() <= 0) {
      ::kill(-pid, SIGKILL);
      res.tiempo_agotado = true;
      while (::waitpid(pid, &estado_espera, 0) < 0 && errno == EINTR) {
      }
      break;
    }
    int espera = static_cast<int>(resta.count());
    if (!pidfd.abierto() && espera > 20) espera = 20;
    if (::poll(fds, static_cast<nfds_t>(n), espera) < 0 && errno != EINTR) {
      res.fallo_arnes = std::string("poll: ") + std::strerror(errno);
      ::kill(-pid, SIGKILL);
      while (::waitpid(pid, &estado_espera, 0) < 0 && errno == EINTR) {
      }
      return res;
    }
    if (i_salida >= 0 && fds[i_salida].revents) leer_disponible(salida_padre, res.salida);
    if (i_errores >= 0 && fds[i_errores].revents) leer_disponible(errores_padre, res.errores);
    if (i_entrada >= 0 && fds[i_entrada].revents) {
      ssize_t w = ::write(entrada_padre.fd(), entrada.data() + escritos, entrada.size() - escritos);
      if (w > 0) escritos += static_cast<size_t>(w);
      if ((w < 0 && errno != EAGAIN && errno != EINTR) || escritos == entrada.size())
        entrada_padre.cerrar();
    }
    if (i_pid < 0 || fds[i_pid].revents) {
      // Not reaped yet, so that the process group still exists below.
      siginfo_t info{};
      terminado = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                  info.si_pid == pid;
    }
  }
  entrada_padre.cerrar();
  if (terminado) {
    // Whatever the program started and left behind goes with it; what it
    // wrote is already in the pipes.
    depuracion.antes_de_matar(pid);
    ::kill(-pid, SIGKILL);
    while (::waitpid(pid, &estado_espera, 0) < 0 && errno == EINTR) {
    }
  }
  if (salida_padre.abierto()) leer_disponible(salida_padre, res.salida);
  if (errores_padre.abierto()) leer_disponible(errores_padre, res.errores);

  int aviso[2] = {0, 0};
  if (::read(aviso_padre.fd(), aviso, sizeof aviso) == static_cast<ssize_t>(sizeof aviso)) {
    res.fallo_arnes = std::string(aviso[0] == 1 ? "chdir " + op.directorio : "exec " ZV_WINE64) +
                      ": " + std::strerror(aviso[1]);
    return res;
  }
  if (res.tiempo_agotado) return res;
  if (WIFEXITED(estado_espera)) res.estado = WEXITSTATUS(estado_espera);
  if (WIFSIGNALED(estado_espera)) res.senal = WTERMSIG(estado_espera);
  return res;
}

}  // namespace

ResultadoWine ejecutar_en_wine(const std::string& exe, const std::vector<std::string>& argumentos,
                               const std::string& entrada, const OpcionesWine& op) {
  const std::string raiz = raiz_prefijos();
  DepuracionWine depuracion(raiz);
  ResultadoWine res = ejecutar_en_ranura(raiz, depuracion, exe, argumentos, entrada, op);
  depuracion.termina(res);
  return res;
}

ResultadoWine ejecutar_imagen_en_wine(const std::string& imagen,
                                      const std::vector<std::string>& argumentos,
                                      const std::string& entrada, const OpcionesWine& opciones) {
  zovezodid::prueba::DirectorioTemporal dir;
  const std::string exe = dir.escribir("programa.exe", imagen);
  OpcionesWine op = opciones;
  if (op.directorio.empty()) op.directorio = dir.ruta();
  return ejecutar_en_wine(exe, argumentos, entrada, op);
}

void PrintTo(const ResultadoWine& r, std::ostream* os) {
  *os << "{estado " << r.estado;
  if (r.senal) *os << ", senal " << r.senal;
  if (r.tiempo_agotado) *os << ", tiempo agotado";
  if (!r.fallo_arnes.empty()) *os << ", arnes: " << r.fallo_arnes;
  *os << "}\n--- salida (" << r.salida.size() << " bytes) ---\n"
      << escapar(r.salida) << "\n--- errores (" << r.errores.size() << " bytes) ---\n"
      << escapar(r.errores) << "\n";
  if (!r.registro_wine.empty()) *os << "--- registro de wine: " << r.registro_wine << " ---\n";
}

}  // namespace wine
