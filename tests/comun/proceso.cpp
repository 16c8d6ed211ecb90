/*
 * Runs child programs under controlled conditions, captures what they write and helps to send
 * signals at chosen moments. A ProcesoEnCurso forks on construction, is drained and reaped by
 * esperar(), and is killed on destruction if nobody waited for it. The waiting helpers poll /proc,
 * so they need Linux. The rest manages temporary directories and whole-file reads and writes.
 */
#include "tests/comun/proceso.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zovezodid::prueba {

ResultadoProceso ejecutar(const std::vector<std::string>& argv, const std::string& directorio) {
  OpcionesProceso opciones;
  opciones.directorio = directorio;
  return ejecutar(argv, opciones);
}

// The temporary is destroyed after esperar() returns, which also kills whatever remains of a group
// of its own.
ResultadoProceso ejecutar(const std::vector<std::string>& argv, const OpcionesProceso& opciones) {
  return ProcesoEnCurso(argv, opciones).esperar();
}

ProcesoEnCurso::ProcesoEnCurso(const std::vector<std::string>& argv,
                               const OpcionesProceso& opciones)
    : grupo_(opciones.grupo_propio) {
  int tubo_salida[2], tubo_error[2];
  // Close-on-exec leaves the child only the copies made by dup2. A write end leaked into another
  // program would hold back end of file.
  if (::pipe2(tubo_salida, O_CLOEXEC) != 0 || ::pipe2(tubo_error, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe");
  std::vector<char*> args;
  // The pointers refer to the caller's strings, which stay alive until exec; the list must end in
  // a null pointer.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> entorno;
  if (opciones.entorno) {
    for (const auto& e : *opciones.entorno) entorno.push_back(const_cast<char*>(e.c_str()));
    entorno.push_back(nullptr);
  }
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    // Done before exec, so the group already exists, with the child's pid as its id, when the
    // program starts processes of its own. Status 126 marks a failed setup step.
    if (opciones.grupo_propio && ::setpgid(0, 0) != 0) _exit(126);
    const std::string entrada =
        opciones.archivo_entrada.empty() ? "/dev/null" : opciones.archivo_entrada;
    const int archivo_entrada = ::open(entrada.c_str(), O_RDONLY);
    if (archivo_entrada < 0 || ::dup2(archivo_entrada, 0) < 0) _exit(126);
    if (opciones.archivo_salida.empty()) {
      ::dup2(tubo_salida[1], 1);
    } else {
      // Neither creates nor truncates: the file must exist already.
      const int archivo = ::open(opciones.archivo_salida.c_str(), O_WRONLY);
      if (archivo < 0 || ::dup2(archivo, 1) < 0) _exit(126);
    }
    if (opciones.archivo_error.empty()) {
      ::dup2(tubo_error[1], 2);
    } else {
      const int archivo = ::open(opciones.archivo_error.c_str(), O_WRONLY | O_CLOEXEC);
      if (archivo < 0 || ::dup2(archivo, 2) < 0) _exit(126);
    }
    if (opciones.salida_sin_lector || opciones.error_sin_lector) {
      int sin_lector[2];
      // With its read end closed, a write to this pipe raises SIGPIPE, or fails with EPIPE if that
      // is ignored. It comes after the redirections and so overrides them.
      if (::pipe(sin_lector) != 0) _exit(126);
      ::close(sin_lector[0]);
      if (opciones.salida_sin_lector) ::dup2(sin_lector[1], 1);
      if (opciones.error_sin_lector) ::dup2(sin_lector[1], 2);
      ::close(sin_lector[1]);
    }
    if (opciones.limite_archivo) {
      const rlimit limite = {opciones.limite_archivo.value(), opciones.limite_archivo.value()};
      if (::setrlimit(RLIMIT_FSIZE, &limite) != 0) _exit(126);
    }
    // As a shell starts it: a write to a pipe without a reader or beyond the
    // file size limit raises its signal, and the signals that stop a job
    // reach it.
    for (int senal : {SIGPIPE, SIGXFSZ, SIGINT, SIGTERM, SIGHUP}) ::signal(senal, SIG_DFL);
    // Follows the reset to defaults, so a signal in both lists ends up ignored; that setting
    // survives exec.
    for (int senal : opciones.senales_ignoradas) ::signal(senal, SIG_IGN);
    // The signal mask is inherited through exec, so one blocked in the parent would otherwise stay
    // blocked.
    sigset_t ninguna;
    sigemptyset(&ninguna);
    ::sigprocmask(SIG_SETMASK, &ninguna, nullptr);
    // Redirection files were opened before this, so their relative paths start from the parent's
    // directory, while a relative program path starts from the new one.
    if (!opciones.directorio.empty() && ::chdir(opciones.directorio.c_str()) != 0) _exit(126);
    if (opciones.limite_memoria) {
      const rlimit limite = {opciones.limite_memoria.value(), opciones.limite_memoria.value()};
      if (::setrlimit(RLIMIT_AS, &limite) != 0) _exit(126);
    }
    if (opciones.entorno)
      ::execve(args[0], args.data(), entorno.data());
    else
      ::execv(args[0], args.data());
    // Reached only if exec failed. _exit skips the exit handlers and stream buffers copied from
    // the parent.
    _exit(127);
  }
  ::close(tubo_salida[1]);
  ::close(tubo_error[1]);
  // The parent's write ends are closed first; otherwise its reads would never see end of file.
  salida_ = tubo_salida[0];
  error_ = tubo_error[0];
}

ProcesoEnCurso::~ProcesoEnCurso() {
  if (salida_ >= 0) ::close(salida_);
  if (error_ >= 0) ::close(error_);
  // Runs even after esperar(), since other members of the group can outlive the child.
  if (grupo_) ::kill(-pid_, SIGKILL);
  // Once reaped, the pid may belong to another process and must not be signalled.
  if (esperado_) return;
  ::kill(pid_, SIGKILL);
  int estado;
  while (::waitpid(pid_, &estado, 0) < 0 && errno == EINTR) {
  }
}

// Reads both pipes in turn, so a child that fills one cannot block while the parent waits on the
// other.
ResultadoProceso ProcesoEnCurso::esperar() {
  ResultadoProceso r;
  pollfd fds[2] = {{salida_, POLLIN, 0}, {error_, POLLIN, 0}};
  std::string* destino[2] = {&r.salida, &r.error};
  int estado = 0;
  bool terminado = false;
  for (;;) {
    if (fds[0].fd < 0 && fds[1].fd < 0) break;
    // Once the child has ended, only what is already there is read.
    const int listos = ::poll(fds, 2, terminado ? 0 : 10);
    if (listos < 0 && errno != EINTR) throw std::runtime_error("poll");
    // A descendant may still hold a pipe open after the child has ended; this keeps it from
    // delaying the return.
    if (listos == 0 && terminado) break;
    for (int i = 0; listos > 0 && i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buf[4096];
      const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        destino[i]->append(buf, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        // poll ignores negative descriptors, and the loop ends when both are -1.
        fds[i].fd = -1;
      }
    }
    if (!terminado && ::waitpid(pid_, &estado, WNOHANG) == pid_) terminado = true;
  }
  // Hands any descriptor still open back to the destructor.
  salida_ = fds[0].fd;
  error_ = fds[1].fd;
  // A child can close both outputs and keep running, so its end may still be pending.
  while (!terminado) {
    if (::waitpid(pid_, &estado, 0) == pid_)
      terminado = true;
    else if (errno != EINTR)
      throw std::runtime_error("waitpid");
  }
  esperado_ = true;
  if (WIFEXITED(estado)) r.estado = WEXITSTATUS(estado);
  if (WIFSIGNALED(estado)) r.senal = WTERMSIG(estado);
  return r;
}

namespace {

// The lines of /proc/<pid>/status; none once the process is gone or is
// waiting to be reaped.
std::vector<std::string> estado_de(int pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  std::vector<std::string> lineas;
  for (std::string l; std::getline(f, l);) {
    // A zombie keeps its /proc entry until it is reaped, yet counts as gone here.
    if (l.starts_with("State:") && l.find('Z') != std::string::npos) return {};
    lineas.push_back(l);
  }
  return lineas;
}

}  // namespace

// Polls until the process has a handler for the signal, or returns false if it ends first. In the
// mask signal n is bit n - 1, so SIGTERM, 15, is 0x4000.
bool esperar_captura(int pid, int senal) {
  const uint64_t bit = uint64_t{1} << (senal - 1);
  for (;;) {
    const std::vector<std::string> lineas = estado_de(pid);
    if (lineas.empty()) return false;
    for (const std::string& l : lineas)
      if (l.starts_with("SigCgt:") && (std::stoull(l.substr(7), nullptr, 16) & bit) != 0)
        return true;
    ::usleep(50);
  }
}

MomentosAlAzar::MomentosAlAzar(const std::vector<std::string>& argv,
                               const OpcionesProceso& opciones, int senal, unsigned semilla)
    : azar_(semilla) {
  // Times one undisturbed run, from the moment the handler is in place to the end, in
  // microseconds. If the run fails, ventana_ keeps its initial value.
  ProcesoEnCurso p(argv, opciones);
  if (!esperar_captura(p.pid(), senal)) return;
  const auto inicio = std::chrono::steady_clock::now();
  if (p.esperar().estado != 0) return;
  ventana_ = static_cast<double>(std::chrono::duration_cast<std::chrono::microseconds>(
                                     std::chrono::steady_clock::now() - inicio)
                                     .count());
}

void MomentosAlAzar::esperar_uno() {
  ::usleep(static_cast<useconds_t>(std::uniform_real_distribution<double>(0, ventana_)(azar_)));
}

// Adapts the window to the outcomes: 1000 becomes 1030 after true and 850 after false. It holds
// steady when about 85 % of the calls report true.
void MomentosAlAzar::anotar(bool seguia) { ventana_ *= seguia ? 1.03 : 0.85; }

// Compares the text of the links, so ruta must be the absolute path with symbolic links resolved.
// A descriptor closed between listing and reading is simply skipped.
bool esperar_abierto(int pid, const std::string& ruta) {
  const std::string fd = "/proc/" + std::to_string(pid) + "/fd";
  for (;;) {
    std::error_code e;
    for (const auto& d : std::filesystem::directory_iterator(fd, e)) {
      std::error_code e2;
      if (std::filesystem::read_symlink(d.path(), e2) == ruta) return true;
    }
    if (estado_de(pid).empty()) return false;
    ::usleep(50);
  }
}

bool proceso_vivo(int pid) { return !estado_de(pid).empty(); }

// A missing or still empty file fails to parse and is tried again, until the process mientras has
// ended.
int pid_escrito(const std::string& archivo, int mientras) {
  for (;;) {
    std::ifstream f(archivo);
    int pid = 0;
    if (f >> pid) return pid;
    if (!proceso_vivo(mientras)) return -1;
    ::usleep(100);
  }
}

// Signal 0 only probes. Any error but ESRCH, such as a lack of permission, means that the group
// has members.
bool grupo_vacio(int grupo) { return ::kill(-grupo, 0) != 0 && errno == ESRCH; }

// Limits the calling process itself to its present address space plus margen bytes. VmSize is
// given in kB, hence the 1024.
void limitar_espacio(uint64_t margen) {
  std::ifstream estado("/proc/self/status");
  rlim_t en_uso = 0;
  for (std::string l; std::getline(estado, l);)
    if (l.starts_with("VmSize:")) en_uso = std::stoull(l.substr(7)) * 1024;
  const rlimit limite = {en_uso + margen, en_uso + margen};
  if (en_uso == 0 || ::setrlimit(RLIMIT_AS, &limite) != 0) ::_exit(2);
}

DirectorioTemporal::DirectorioTemporal() {
  std::string plantilla = (std::filesystem::temp_directory_path() / "zv-prueba-XXXXXX").string();
  // mkdtemp replaces the six X in place, so the string then holds the real path.
  if (::mkdtemp(plantilla.data()) == nullptr) throw std::runtime_error("mkdtemp");
  ruta_ = plantilla;
}

DirectorioTemporal::~DirectorioTemporal() {
  std::error_code ec;
  // The error code form keeps the destructor from throwing when removal fails.
  std::filesystem::remove_all(ruta_, ec);
}

std::string DirectorioTemporal::en(const std::string& nombre) const { return ruta_ + "/" + nombre; }

std::string DirectorioTemporal::escribir(const std::string& nombre,
                                         const std::string& bytes) const {
  const std::string ruta = en(nombre);
  escribir_archivo(ruta, bytes);
  return ruta;
}

std::vector<std::string> DirectorioTemporal::nombres() const { return nombres_en(ruta_); }

std::vector<std::string> nombres_en(const std::string& directorio) {
  std::vector<std::string> r;
  for (const auto& e : std::filesystem::directory_iterator(directorio))
    r.push_back(e.path().filename().string());
  // Directory order is unspecified; sorting makes the result comparable.
  std::sort(r.begin(), r.end());
  return r;
}

void escribir_archivo(const std::string& ruta, const std::string& datos) {
  std::ofstream f(ruta, std::ios::binary | std::ios::trunc);
  f.write(datos.data(), static_cast<std::streamsize>(datos.size()));
  // Closing flushes the buffer, so a write that fails only then is still caught by the test.
  f.close();
  if (!f) throw std::runtime_error("no se pudo escribir " + ruta);
}

std::string leer_archivo(const std::string& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  if (!f.good()) throw std::runtime_error("no se pudo leer " + ruta);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

bool existe(const std::string& ruta) {
  std::error_code ec;
  // The link itself is examined, so a dangling symbolic link counts as existing.
  return std::filesystem::exists(std::filesystem::symlink_status(ruta, ec));
}

}  // namespace zovezodid::prueba
