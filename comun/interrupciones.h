#pragma once

#include <signal.h>

namespace comun {

// The signals that interrupt a run: Ctrl-C, kill, the terminal gone.
inline constexpr int kSenalesInterrupcion[] = {SIGINT, SIGTERM, SIGHUP};

// Gives each of them `manejador`, with `mascara` blocked while it runs and
// without SA_RESTART, except a signal the process was started with ignored
// (under nohup, a job in the background): that one stays ignored.
inline void manejar_interrupciones(void (*manejador)(int), const sigset_t& mascara) {
  for (const int senal : kSenalesInterrupcion) {
    struct sigaction actual {};
    if (::sigaction(senal, nullptr, &actual) != 0 || actual.sa_handler == SIG_IGN) continue;
    struct sigaction nueva {};
    nueva.sa_handler = manejador;
    nueva.sa_mask = mascara;
    ::sigaction(senal, &nueva, nullptr);
  }
}

}  // namespace comun
