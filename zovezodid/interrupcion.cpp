#include "zovezodid/interrupcion.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>

#include "comun/interrupciones.h"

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
  // The handler ends the process: nothing to come back to, and no second
  // signal in between.
  sigset_t todas;
  sigfillset(&todas);
  comun::manejar_interrupciones(al_interrumpir, todas);
}

void anotar_nombre_pendiente(int dir, const char* nombre) {
  directorio.store(dir);
  pendiente.store(nombre);
}

void olvidar_nombre_pendiente() { pendiente.store(nullptr); }

}  // namespace zovezodid
