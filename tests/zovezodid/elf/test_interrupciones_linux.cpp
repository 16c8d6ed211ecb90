// Interrupted system calls in Linux programs. The program runs under ptrace,
// and the first of every two calls of the chosen kinds is skipped and made
// to return -EINTR: open, read and write are repeated until they succeed, an
// interrupted close is fatal.

#include <errno.h>
#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "tests/comun/constructor_modulo.h"
#include "tests/zovezodid/elf/programa_linux.h"

using namespace prueba_elf;
using zovezodid::prueba::leer_archivo;
using zovezodid::prueba::literal_cadena;

namespace {

constexpr long kRead = 0, kWrite = 1, kClose = 3, kOpenat = 257;

struct Resultado {
  int estado = -1;
  std::string salida, error;
  std::map<long, int> interrumpidas;  // by call number
};

// Runs the program in dir; of the calls numbered in `llamadas`, the first,
// third, fifth... of each number are interrupted.
Resultado ejecutar_interrumpido(const zovezodid::prueba::DirectorioTemporal& dir, const std::string& programa,
                                const std::set<long>& llamadas) {
  const std::string salida = dir.en("salida"), error = dir.en("error");
  Resultado r;
  const pid_t hijo = fork();
  if (hijo < 0) {
    ADD_FAILURE() << "fork";
    return r;
  }
  if (hijo == 0) {
    const int o = open(salida.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int e = open(error.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0 || chdir(dir.ruta().c_str()) != 0) _exit(120);
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(121);
    execl(programa.c_str(), programa.c_str(), static_cast<char*>(nullptr));
    _exit(122);
  }

  int status = 0;
  waitpid(hijo, &status, 0);  // the stop after exec
  ptrace(PTRACE_SETOPTIONS, hijo, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
  std::map<long, int> vistas;
  bool en_llamada = false, inyectada = false;
  int senal = 0;
  for (;;) {
    ptrace(PTRACE_SYSCALL, hijo, nullptr, senal);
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
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      senal = WSTOPSIG(status);
      continue;
    }
    user_regs_struct regs{};
    ptrace(PTRACE_GETREGS, hijo, nullptr, &regs);
    if (!en_llamada) {
      const long n = static_cast<long>(regs.orig_rax);
      if (llamadas.count(n) != 0 && vistas[n]++ % 2 == 0) {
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
  r.salida = leer_archivo(salida);
  r.error = leer_archivo(error);
  return r;
}

// Writes datos to "f", prints the count, reads "f" back and prints it.
std::string escribir_y_leer(const std::string& datos) {
  return "cadena \"f\"\ncadena " + literal_cadena(datos) + R"(
principal 0
  PUSH_CONST 0
  PUSH_CONST 1
  CALL_NATIVE 11 2
  CALL_NATIVE 0 1
  POP
  PUSH_CONST 0
  CALL_NATIVE 10 1
  CALL_NATIVE 0 1
  POP
  PUSH_NULO
  RET
)";
}

TEST(InterrupcionesLinux, OpenReadYWriteSeRepiten) {
  zovezodid::prueba::DirectorioTemporal dir;
  const std::string datos = "hola, mundo";
  const std::string programa =
      escribir_ejecutable(dir, "programa", elf_de_texto(etapa_linux(6), escribir_y_leer(datos)));
  const Resultado r = ejecutar_interrumpido(dir, programa, {kOpenat, kRead, kWrite});
  EXPECT_EQ(r.estado, 0) << r.error;
  EXPECT_EQ(r.salida, "11\n" + datos + "\n");
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(leer_archivo(dir.en("f")), datos);
  // Both opens, the file's write, the reads and the prints.
  EXPECT_EQ(r.interrumpidas.at(kOpenat), 2);
  EXPECT_GE(r.interrumpidas.at(kRead), 2);
  EXPECT_GE(r.interrumpidas.at(kWrite), 3);
}

// The printer of the base block, in the first stage too.
TEST(InterrupcionesLinux, LaImpresionSeRepite) {
  zovezodid::prueba::DirectorioTemporal dir;
  const std::string texto =
      "entero -9223372036854775807\nprincipal 0\n PUSH_CONST 0\n CALL_NATIVE 0 1\n POP\n"
      " PUSH_NULO\n CALL_NATIVE 0 1\n POP\n PUSH_NULO\n RET\n";
  const std::string programa = escribir_ejecutable(dir, "programa", elf_de_texto(etapa_linux(1), texto));
  const Resultado r = ejecutar_interrumpido(dir, programa, {kWrite});
  EXPECT_EQ(r.estado, 0) << r.error;
  EXPECT_EQ(r.salida, "-9223372036854775807\nnulo\n");
  EXPECT_EQ(r.interrumpidas.at(kWrite), 2);
}

TEST(InterrupcionesLinux, UnCloseInterrumpidoEsFatal) {
  zovezodid::prueba::DirectorioTemporal dir;
  const std::string programa =
      escribir_ejecutable(dir, "programa", elf_de_texto(etapa_linux(6), escribir_y_leer("x")));
  const Resultado r = ejecutar_interrumpido(dir, programa, {kClose});
  EXPECT_EQ(r.estado, 1);
  EXPECT_EQ(r.salida, "");
  EXPECT_EQ(r.error, kFatal);
  EXPECT_EQ(r.interrumpidas.at(kClose), 1);
}

}  // namespace
