#include "zovezodid/principal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "comun/argumentos.h"
#include "comun/textos.h"
#include "zovezodid/escribir_salida.h"
#include "zovezodid/fallo.h"
#include "zovezodid/interrupcion.h"
#include "zovezodid/generador/generar_windows_v110.h"
#include "zovezodid/pcode/cargador.h"
#include "zovezodid/pcode/leer_modulo.h"

namespace zovezodid {

namespace {

constexpr std::string_view USO = "uso: zovezodid entrada.zpc salida.exe [--arena-128]";
constexpr std::string_view OPCION_ARENA = "--arena-128";

// A path the system may be given (comun::ruta_de_sistema).
void exigir_ruta(std::string_view ruta) {
  if (!comun::ruta_de_sistema(ruta)) fatal();
}

// The whole content of an existing file of at most MAXIMO_ARCHIVO_PCODE bytes,
// read into a string sized from the file (one byte more, so that the end is
// seen in the same read); a file that grows meanwhile is still read whole.
// The loader keeps the string as the module's instruction records.
std::string leer_archivo(const std::string& ruta) {
  exigir_ruta(ruta);
  const int fd = ::open(ruta.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) fatal();
  struct stat estado {};
  if (::fstat(fd, &estado) != 0) fatal();
  const auto tamano = static_cast<uint64_t>(estado.st_size > 0 ? estado.st_size : 0);
  if (tamano > MAXIMO_ARCHIVO_PCODE) fatal();
  std::string contenido(static_cast<size_t>(tamano) + 1, '\0');
  size_t total = 0;
  for (;;) {
    if (total == contenido.size()) contenido.resize(std::min<size_t>(2 * total, MAXIMO_ARCHIVO_PCODE + 1));
    const ssize_t n = ::read(fd, contenido.data() + total, contenido.size() - total);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fatal();
    if (n == 0) break;
    total += static_cast<size_t>(n);
    if (total > MAXIMO_ARCHIVO_PCODE) fatal();
  }
  if (::close(fd) != 0) fatal();
  contenido.resize(total);
  return contenido;
}

[[noreturn]] void sin_memoria() { fatal(); }

}  // namespace

void principal_zovezodid(int argc, char** argv) {
  std::set_new_handler(sin_memoria);
  // A write to a pipe nobody reads or past the file-size limit fails like any
  // other write (status 1) instead of ending the process by a signal.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  terminar_al_interrumpir();
  std::vector<std::string> argumentos;
  if (!comun::leer_argumentos(argc, argv, argumentos)) fatal();

  bool arena_128 = false;
  if (argumentos.size() == 3) {
    if (argumentos[2] != OPCION_ARENA) wsys_fail("opcion no soportada");
    arena_128 = true;
  } else if (argumentos.size() != 2) {
    wsys_fail(USO);
  }

  ModuloPcode modulo = cargar_modulo_v110(leer_archivo(argumentos[0]));
  const EjecutableWindows salida = generar_ejecutable_windows_v110(modulo, arena_128);
  exigir_ruta(argumentos[1]);
  escribir_salida(argumentos[1], salida.bytes());
  // The run is complete: the process ends here, without freeing what it built.
  std::_Exit(0);
}

}  // namespace zovezodid
