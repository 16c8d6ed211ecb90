#pragma once

// A program run as a child under ptrace, so that a test can hold it at a
// system call while something else happens.

#include <sys/types.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "tests/comun/proceso.h"

namespace zovezodid::prueba {

class ProcesoTrazado {
 public:
  // Starts argv[0] with the arguments argv[1..] (no shell), standard input
  // from /dev/null, standard output and error into one pipe. With
  // `sin_anonimos` every openat that asks for an unnamed file (O_TMPFILE)
  // fails with EOPNOTSUPP, as on a file system that has none.
  ProcesoTrazado(const std::vector<std::string>& argv, bool sin_anonimos);
  // Kills the process if it is still there.
  ~ProcesoTrazado();
  ProcesoTrazado(const ProcesoTrazado&) = delete;
  ProcesoTrazado& operator=(const ProcesoTrazado&) = delete;

  // Runs it up to the entry of its first call of one of `llamadas` (system
  // call numbers), before the call takes effect. False when it ended first.
  bool hasta_la_llamada(std::initializer_list<long> llamadas);

  // Lets it run to its end; `error` gets both output streams.
  ResultadoProceso hasta_el_final();

  // Sends it a signal, which it gets when it goes on.
  void senalar(int senal);

 private:
  pid_t pid_ = -1;
  int lectura_ = -1;
  bool sin_anonimos_;
  bool rechazando_ = false;  // an openat was skipped; its result is set at its exit
  int senal_ = 0;            // the signal to deliver when it resumes
  int estado_ = 0;           // the wait status once it ended
};

}  // namespace zovezodid::prueba
