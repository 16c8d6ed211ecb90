#include "servicios/abandono.h"

#include <signal.h>
#include <sys/types.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <new>

#include "comun/interrupciones.h"
#include "servicios/codigos.h"
#include "servicios/fatal.h"

namespace servicios {

namespace {

// Read and written by the signal handler too, so lock-free atomics.
std::atomic<int64_t> codigo{0};
std::atomic<pid_t> vigilado{0};
std::atomic<bool> primer_plano{false};
static_assert(std::atomic<int64_t>::is_always_lock_free && std::atomic<pid_t>::is_always_lock_free &&
              std::atomic<bool>::is_always_lock_free);

// Four times the largest single allocation of a run after its start (the
// 64 KiB pieces of reading and copying): room for that one, the clean-up
// and the failure line after it.
constexpr size_t kReserva = size_t{256} << 10;
void* reserva = nullptr;

void terminar_vigilado() {
  if (const pid_t hijo = vigilado.load(); hijo > 0) ::kill(hijo, SIGKILL);
}

void al_recibir(int senal) {
  if (senal == SIGINT && primer_plano.load()) return;
  const int guardado = errno;
  abandonar(kInterrumpido);
  terminar_vigilado();
  errno = guardado;
}

void sin_memoria() {
  if (reserva == nullptr) fatal();
  std::free(reserva);
  reserva = nullptr;
  abandonar(kSinMemoria);
}

}  // namespace

int64_t codigo_abandono() { return codigo.load(); }

void abandonar(int64_t c) {
  int64_t ninguno = 0;
  codigo.compare_exchange_strong(ninguno, c);
}

void vigilar_abandono() {
  if (reserva == nullptr) reserva = std::malloc(kReserva);
  if (reserva == nullptr) fatal();
  std::set_new_handler(sin_memoria);
  // No SA_RESTART: a wait the signal interrupts returns to look at the run.
  sigset_t ninguna;
  sigemptyset(&ninguna);
  comun::manejar_interrupciones(al_recibir, ninguna);
}

HijoVigilado::HijoVigilado(int64_t pid) {
  vigilado.store(static_cast<pid_t>(pid));
  if (codigo_abandono() != 0) terminar_vigilado();
}

HijoVigilado::~HijoVigilado() { vigilado.store(0); }

ProgramaEnPrimerPlano::ProgramaEnPrimerPlano() { primer_plano.store(true); }

ProgramaEnPrimerPlano::~ProgramaEnPrimerPlano() { primer_plano.store(false); }

}  // namespace servicios
