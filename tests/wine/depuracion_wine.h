#pragma once

// Opt-in evidence of wine runs, for failures that do not repeat.
//
//   ZV_WINE_DEPURACION=canales   wine runs with WINEDEBUG=canales ("1": the
//                                loader, module, exception and process
//                                channels and every error) in place of -all
//   ZV_WINE_REGISTROS=directorio where the evidence goes (default: registros
//                                beside the prefixes)
//
// With it, wine's debug lines are taken out of the program's standard error,
// every run adds one line to the journal of its slot, and a run with a result
// worth a look (status not 0, a signal, the time limit, anything left on
// standard error or a failure of the harness) keeps a log of its own. Without
// it nothing changes.

#include <chrono>
#include <string>
#include <vector>

#include "tests/wine/ejecutar_wine.h"

namespace wine {

class DepuracionWine {
 public:
  // Reads the environment; `raiz` holds the prefixes.
  explicit DepuracionWine(const std::string& raiz);

  bool activa() const { return !canales_.empty(); }
  // WINEDEBUG for the run.
  std::string winedebug() const { return activa() ? canales_ : "-all"; }

  // Just before the fork.
  void empieza(int ranura, int cpu, const std::vector<std::string>& argv, const OpcionesWine& op);
  // Just before the process group of `pid` is killed after pid's exit: notes
  // the other processes still in it.
  void antes_de_matar(int pid);
  // When the result is complete: moves wine's lines out of res.errores, writes
  // the journal line and, for a result worth a look, the log (named in
  // res.registro_wine).
  void termina(ResultadoWine& res);

 private:
  std::string canales_;
  std::string directorio_;
  int ranura_ = -1;
  int cpu_ = -1;
  std::string orden_;
  std::string prueba_;
  std::string restos_;
  std::chrono::system_clock::time_point inicio_;
  std::chrono::steady_clock::time_point inicio_monotono_;
};

// Splits `errores` into wine's own debug lines ("0024:err:module:f ...",
// "trace:loaddll:f ..." before the thread ids exist, optionally after a
// timestamp and a process id) and the rest, the program's bytes in order.
// Lines that wine writes without a header stay with the program's.
void separar_lineas_wine(const std::string& errores, std::string& programa, std::string& wine);

}  // namespace wine
