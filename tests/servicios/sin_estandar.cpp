// Started with some of its standard descriptors closed, uses the real layer
// and writes what it saw to the file argv[1], one "name value" line each.
// argv[2] is a directory for its files, argv[3] the test child program.
//
//   informe N      the descriptor the report file got from a plain open()
//   abrir N        the layer's descriptor for a new file, "archivo"
//   escribir0..2   the layer's answer to a write to each standard descriptor
//   leer0..2       the layer's answer to a read of one byte
//   hijo R         starting a child with the process's own handles: -6, or
//                  the child's exit status
//   cerrar0..2     the layer's answer to a close of each
//
// It also writes "fuera" with plain write() to descriptors 0 to 2: none of it
// may reach "archivo", which gets "dentro" through the layer.
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "servicios/sistema_operativo.h"

using servicios::sistema_activo;

int main(int argc, char** argv) {
  if (argc != 4) return 91;
  const int informe = ::open(argv[1], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (informe < 0) return 92;
  std::string s = "informe " + std::to_string(informe) + "\n";
  auto& so = sistema_activo();
  const int64_t d = so.w15b_abrir(std::string(argv[2]) + "/archivo", 4);
  s += "abrir " + std::to_string(d) + "\n";
  for (int i = 0; i < 3; ++i) {
    s += "escribir" + std::to_string(i) + " " + std::to_string(so.w15c_escribir(i, "x")) + "\n";
    s += "leer" + std::to_string(i) + " " + std::to_string(so.w15c_leer(i, 1).codigo) + "\n";
    [[maybe_unused]] const ssize_t n = ::write(i, "fuera", 5);
  }
  int64_t hijo = so.w17b_iniciar17(argv[3], {"salir", "3"}, {-1, -1, -1});
  if (hijo > 0) hijo = so.w17b_esperar17(hijo);
  s += "hijo " + std::to_string(hijo) + "\n";
  for (int i = 0; i < 3; ++i)
    s += "cerrar" + std::to_string(i) + " " + std::to_string(so.w15b_cerrar(i)) + "\n";
  if (so.w15c_escribir(d, "dentro") != 6 || so.w15b_cerrar(d) != 0) return 93;
  if (::write(informe, s.data(), s.size()) != static_cast<ssize_t>(s.size())) return 94;
  return 0;
}
