// A child program for the process tests. The first argument selects what it
// does:
//   args        writes every argv[i], from 0, as "<length>:<bytes>\n"
//   fds         writes the open descriptors, ascending, separated by blanks
//   salir N     exits with status N
//   senal N     ends itself with signal N
//   eco         copies standard input to standard output
//   error T     writes T to standard error
//   entorno V   writes the value of the environment variable V, or "(nada)"
//   cwd         writes the current directory
//   senales     writes one line for SIGPIPE, SIGXFSZ, SIGINT, SIGTERM and
//               SIGHUP in turn: "ignorada", "capturada" or "defecto", and
//               " bloqueada" after it when the signal is blocked
//   atiende F N writes its process id into the file F, then waits for a
//               SIGINT, which it catches, and exits with status N
//   interrumpible F
//               writes its process id into F, then waits for a SIGINT, which
//               ends it
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

static void escribir(int fd, const std::string& s) {
  size_t hecho = 0;
  while (hecho < s.size()) {
    ssize_t n = write(fd, s.data() + hecho, s.size() - hecho);
    if (n <= 0) _exit(90);
    hecho += static_cast<size_t>(n);
  }
}

int main(int argc, char** argv) {
  if (argc < 2) return 91;
  std::string modo = argv[1];
  if (modo == "args") {
    std::string s;
    for (int i = 0; i < argc; ++i) s += std::to_string(std::strlen(argv[i])) + ":" + argv[i] + "\n";
    escribir(1, s);
  } else if (modo == "fds") {
    DIR* d = opendir("/proc/self/fd");
    if (d == nullptr) return 92;
    std::set<int> fds;
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') fds.insert(std::atoi(e->d_name));
    fds.erase(dirfd(d));
    closedir(d);
    std::string s;
    for (int fd : fds) s += (s.empty() ? "" : " ") + std::to_string(fd);
    escribir(1, s);
  } else if (modo == "salir" && argc > 2) {
    std::exit(std::atoi(argv[2]));
  } else if (modo == "senal" && argc > 2) {
    int s = std::atoi(argv[2]);
    signal(s, SIG_DFL);
    kill(getpid(), s);
    return 93;
  } else if (modo == "eco") {
    char buf[4096];
    ssize_t n;
    while ((n = read(0, buf, sizeof buf)) > 0) escribir(1, std::string(buf, static_cast<size_t>(n)));
  } else if (modo == "error" && argc > 2) {
    escribir(2, argv[2]);
  } else if (modo == "entorno" && argc > 2) {
    const char* v = std::getenv(argv[2]);
    escribir(1, v ? v : "(nada)");
  } else if (modo == "senales") {
    sigset_t bloqueadas;
    if (sigprocmask(SIG_BLOCK, nullptr, &bloqueadas) != 0) return 96;
    std::string s;
    for (int senal : {SIGPIPE, SIGXFSZ, SIGINT, SIGTERM, SIGHUP}) {
      struct sigaction actual {};
      if (sigaction(senal, nullptr, &actual) != 0) return 96;
      s += actual.sa_handler == SIG_IGN   ? "ignorada"
           : actual.sa_handler == SIG_DFL ? "defecto"
                                          : "capturada";
      s += sigismember(&bloqueadas, senal) ? " bloqueada\n" : "\n";
    }
    escribir(1, s);
  } else if ((modo == "atiende" && argc > 3) || (modo == "interrumpible" && argc > 2)) {
    // SIGINT stays blocked but while it is waited for, so none is missed.
    sigset_t solo_int, antes;
    sigemptyset(&solo_int);
    sigaddset(&solo_int, SIGINT);
    sigprocmask(SIG_BLOCK, &solo_int, &antes);
    if (modo == "atiende") {
      struct sigaction atender {};
      atender.sa_handler = [](int) {};
      sigaction(SIGINT, &atender, nullptr);
    }
    const std::string pid = std::to_string(getpid()), temporal = std::string(argv[2]) + ".tmp";
    FILE* f = std::fopen(temporal.c_str(), "w");
    if (f == nullptr || std::fputs(pid.c_str(), f) < 0 || std::fclose(f) != 0 ||
        std::rename(temporal.c_str(), argv[2]) != 0)
      return 97;
    sigsuspend(&antes);
    return argc > 3 ? std::atoi(argv[3]) : 98;
  } else if (modo == "cwd") {
    char buf[8192];
    if (getcwd(buf, sizeof buf) == nullptr) return 94;
    escribir(1, buf);
  } else {
    return 95;
  }
  return 0;
}
