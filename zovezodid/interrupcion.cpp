#include "zovezodid/interrupcion.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace zovezodid {

namespace {

// Read by the handler, so lock-free atomics: the name is set after its
// directory and cleared before it.
std::atomic<int> directorio{AT_FDCWD};
std::atomic<const char*> pendiente{nullptr};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<const char*>::is_always_lock_free);

void al_interrumpir(int) {
  if (const char* nombre = pendiente.load()) ::unlinkat(directorio.load(), nombre, 0);
  ::_exit(1);
}

}  // namespace

void terminar_al_interrumpir() {
  for (const int senal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction actual {};
    if (::sigaction(senal, nullptr, &actual) != 0 || actual.sa_handler == SIG_IGN) continue;
    struct sigaction nueva {};
    nueva.sa_handler = al_interrumpir;
    // The handler ends the process: nothing to come back to, and no second
    // signal in between.
    sigfillset(&nueva.sa_mask);
    ::sigaction(senal, &nueva, nullptr);
  }
}

void anotar_nombre_pendiente(int dir, const char* nombre) {
  directorio.store(dir);
  pendiente.store(nombre);
}

void olvidar_nombre_pendiente() { pendiente.store(nullptr); }

}  // namespace zovezodid
