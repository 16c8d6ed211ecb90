/*
 * Drives a child through its system calls with ptrace. The constructor forks it, stops it before
 * exec and sets the trace options; hasta_la_llamada then resumes it from stop to stop until a
 * wanted call is entered, and hasta_el_final runs it out and collects its output. Between calls
 * the child stays stopped, and the pending signal and the refusal of an openat are carried in
 * members from one stop to the next.
 */
#include "tests/zovezodid/principal/proceso_trazado.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace zovezodid::prueba {

namespace {

// Replaces the system call the process has entered by none, or sets the
// result of the one it is leaving.
void saltar_llamada(pid_t pid) {
#if defined(__x86_64__)
  user_regs_struct r;
  if (::ptrace(PTRACE_GETREGS, pid, nullptr, &r) != 0) throw std::runtime_error("GETREGS");
  // No system call has number -1, so the kernel runs nothing, yet the exit stop still comes and
  // the result can be set there.
  r.orig_rax = static_cast<unsigned long long>(-1);
  if (::ptrace(PTRACE_SETREGS, pid, nullptr, &r) != 0) throw std::runtime_error("SETREGS");
#else
  (void)pid;
  throw std::runtime_error("skipping a system call is written for x86-64 only");
#endif
}

void fijar_resultado(pid_t pid, long resultado) {
#if defined(__x86_64__)
  user_regs_struct r;
  if (::ptrace(PTRACE_GETREGS, pid, nullptr, &r) != 0) throw std::runtime_error("GETREGS");
  // The kernel reports errors as negative errno values, so -EOPNOTSUPP reaches the program as a
  // failed call with that errno.
  r.rax = static_cast<unsigned long long>(resultado);
  if (::ptrace(PTRACE_SETREGS, pid, nullptr, &r) != 0) throw std::runtime_error("SETREGS");
#else
  (void)pid;
  (void)resultado;
  throw std::runtime_error("setting a system call's result is written for x86-64 only");
#endif
}

}  // namespace

ProcesoTrazado::ProcesoTrazado(const std::vector<std::string>& argv, bool sin_anonimos)
    : sin_anonimos_(sin_anonimos) {
  int tubo[2];
  // Close-on-exec drops both original descriptors at exec, while the copies dup2 makes on 1 and 2
  // stay open.
  if (::pipe2(tubo, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    const int nulo = ::open("/dev/null", O_RDONLY);
    if (nulo < 0 || ::dup2(nulo, 0) < 0 || ::dup2(tubo[1], 1) < 0 || ::dup2(tubo[1], 2) < 0)
      _exit(126);
    // Stopped until the parent has set up the tracing.
    if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0 || ::raise(SIGSTOP) != 0) _exit(126);
    ::execv(args[0], args.data());
    _exit(127);
  }
  ::close(tubo[1]);
  lectura_ = tubo[0];
  int estado = 0;
  if (::waitpid(pid_, &estado, 0) != pid_ || !WIFSTOPPED(estado))
    throw std::runtime_error("the child did not stop");
  // TRACESYSGOOD marks system call stops with 0x80, which tells them from a real SIGTRAP. EXITKILL
  // ends the child if the test dies.
  const long opciones = PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL;
  if (::ptrace(PTRACE_SETOPTIONS, pid_, nullptr, opciones) != 0)
    throw std::runtime_error("PTRACE_SETOPTIONS");
}

ProcesoTrazado::~ProcesoTrazado() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (lectura_ >= 0) ::close(lectura_);
}

bool ProcesoTrazado::hasta_la_llamada(std::initializer_list<long> llamadas) {
  while (pid_ > 0) {
    if (::ptrace(PTRACE_SYSCALL, pid_, nullptr, senal_) != 0)
      throw std::runtime_error("PTRACE_SYSCALL");
    senal_ = 0;
    int estado = 0;
    if (::waitpid(pid_, &estado, 0) != pid_) throw std::runtime_error("waitpid");
    if (WIFEXITED(estado) || WIFSIGNALED(estado)) {
      estado_ = estado;
      // The child has been reaped, so its number may be reused; -1 keeps the destructor and
      // senalar from signalling it.
      pid_ = -1;
      return false;
    }
    if (WSTOPSIG(estado) != (SIGTRAP | 0x80)) {
      // The exec event carries no signal; any other stop is a signal to pass on.
      if (estado >> 16 == 0) senal_ = WSTOPSIG(estado);
      continue;
    }
    __ptrace_syscall_info info{};
    if (::ptrace(PTRACE_GET_SYSCALL_INFO, pid_, sizeof info, &info) <= 0)
      throw std::runtime_error("PTRACE_GET_SYSCALL_INFO");
    if (info.op == PTRACE_SYSCALL_INFO_EXIT) {
      if (rechazando_) fijar_resultado(pid_, -EOPNOTSUPP);
      rechazando_ = false;
      continue;
    }
    if (info.op != PTRACE_SYSCALL_INFO_ENTRY) continue;
    const long nr = static_cast<long>(info.entry.nr);
    // O_TMPFILE contains the O_DIRECTORY bit, so the whole mask is compared; a nonzero test would
    // also refuse plain directory opens.
    if (sin_anonimos_ && nr == SYS_openat && (info.entry.args[2] & O_TMPFILE) == O_TMPFILE) {
      saltar_llamada(pid_);
      rechazando_ = true;
    } else if (std::find(llamadas.begin(), llamadas.end(), nr) != llamadas.end()) {
      // Returns without resuming: the child stays at the entry of the call until the next run.
      return true;
    }
  }
  return false;
}

ResultadoProceso ProcesoTrazado::hasta_el_final() {
  // An empty list matches no call, so this returns only once the child has ended.
  hasta_la_llamada({});
  // A few lines at most: the pipe holds them until the end.
  ResultadoProceso r;
  char buf[4096];
  for (ssize_t n; (n = ::read(lectura_, buf, sizeof buf)) > 0;) r.error.append(buf, n);
  if (WIFEXITED(estado_)) r.estado = WEXITSTATUS(estado_);
  if (WIFSIGNALED(estado_)) r.senal = WTERMSIG(estado_);
  return r;
}

void ProcesoTrazado::senalar(int senal) {
  // A stopped child keeps the signal pending; on resuming it stops for it, and the loop passes it
  // on.
  if (pid_ > 0) ::kill(pid_, senal);
}

}  // namespace zovezodid::prueba
