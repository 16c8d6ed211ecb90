/*
 * Runs a program in a forked child that sends its output to files, asks to be traced and then
 * execs, while the parent resumes it from stop to stop until it ends. A stop is the exit event,
 * where the context is copied; a system call boundary, where a chosen call may be suppressed; or a
 * signal, handed back at the next resume. The output files are read after that loop.
 */
#include "tests/zovezodid/elf/traza_linux.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>

namespace prueba_elf {

namespace {

// The exit event stop: the registers and the memory are still there.
void leer_contexto(pid_t hijo, ResultadoTrazado& r) {
  user_regs_struct regs{};
  ptrace(PTRACE_GETREGS, hijo, nullptr, &regs);
  r.r14 = regs.r14;
  for (int i = 0; i < 7; ++i) {
    errno = 0;
    // Slot 0 is r14-0x38 and slot 6 is r14-0x08. A word of all ones also comes back as -1, so only
    // errno, cleared before each read, tells a failure.
    const long w = ptrace(PTRACE_PEEKDATA, hijo, reinterpret_cast<void*>(regs.r14 - 0x38 + 8 * i), nullptr);
    r.contexto[i] = errno == 0 ? static_cast<uint64_t>(w) : 0;
  }
}

}  // namespace

ResultadoTrazado ejecutar_trazado(const zovezodid::prueba::DirectorioTemporal& dir, const std::string& programa,
                                  const std::set<long>& interrumpir) {
  const std::string salida = dir.en("salida"), error = dir.en("error");
  const pid_t hijo = fork();
  if (hijo < 0) throw std::runtime_error("fork");
  if (hijo == 0) {
    const int o = open(salida.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int e = open(error.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0 || chdir(dir.ruta().c_str()) != 0) _exit(120);
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(121);
    execl(programa.c_str(), programa.c_str(), static_cast<char*>(nullptr));
    _exit(122);
  }

  ResultadoTrazado r;
  int status = 0;
  waitpid(hijo, &status, 0);  // the stop after exec
  ptrace(PTRACE_SETOPTIONS, hijo, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL);
  const auto seguir = interrumpir.empty() ? PTRACE_CONT : PTRACE_SYSCALL;
  std::map<long, int> vistas;
  // System call stops alternate between entry and exit with nothing in the status to tell them
  // apart, so `en_llamada` flips at each one and must not change at other stops.
  bool en_llamada = false, inyectada = false;
  int senal = 0;
  for (;;) {
    ptrace(seguir, hijo, nullptr, senal);
    senal = 0;
    if (waitpid(hijo, &status, 0) != hijo) break;
    if (WIFEXITED(status)) {
      r.estado = WEXITSTATUS(status);
      break;
    }
    if (WIFSIGNALED(status)) {
      r.estado = 128 + WTERMSIG(status);
      break;
    }
    if (!WIFSTOPPED(status)) continue;
    if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
      leer_contexto(hijo, r);
      continue;
    }
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      senal = WSTOPSIG(status);
      continue;
    }
    user_regs_struct regs{};
    ptrace(PTRACE_GETREGS, hijo, nullptr, &regs);
    if (!en_llamada) {
      const long n = static_cast<long>(regs.orig_rax);
      if (interrumpir.count(n) != 0 && vistas[n]++ % 2 == 0) {
        // The kernel skips call number -1, and the result is set at the matching exit stop.
        regs.orig_rax = static_cast<unsigned long long>(-1);  // no call at all
        ptrace(PTRACE_SETREGS, hijo, nullptr, &regs);
        ++r.interrumpidas[n];
        inyectada = true;
      }
    } else if (inyectada) {
      regs.rax = static_cast<unsigned long long>(-EINTR);
      ptrace(PTRACE_SETREGS, hijo, nullptr, &regs);
      inyectada = false;
    }
    en_llamada = !en_llamada;
  }
  r.salida = zovezodid::prueba::leer_archivo(salida);
  r.error = zovezodid::prueba::leer_archivo(error);
  return r;
}

}  // namespace prueba_elf
