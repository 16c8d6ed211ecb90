#include "zovezodid/fallo.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace zovezodid {

namespace {

// One write of the whole piece; a failed or short write ends the process.
void escribir_todo(std::string_view parte) {
  if (parte.empty()) return;
  ssize_t n;
  do {
    n = ::write(STDERR_FILENO, parte.data(), parte.size());
  } while (n < 0 && errno == EINTR);
  if (n < 0 || static_cast<size_t>(n) != parte.size()) _exit(1);
}

}  // namespace

void wsys_fail(std::string_view mensaje) {
  auto cero = mensaje.find('\0');
  if (cero != std::string_view::npos) mensaje = mensaje.substr(0, cero);
  escribir_todo("Quivrena: error de ejecucion: ");
  escribir_todo(mensaje);
  escribir_todo("\n");
  _exit(1);
}

void fatal() { _exit(1); }

}  // namespace zovezodid
