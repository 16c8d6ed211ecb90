// Standard descriptors missing when the program starts, or closed through
// the layer.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <map>
#include <sstream>
#include <string>

#include "servicios/sistema_linux.h"
#include "tests/servicios/directorio_temporal.h"

using namespace servicios;

namespace {

const std::string kHijo = HIJO_PRUEBA;

// Runs sin_estandar with the chosen standard descriptors closed and the
// others on /dev/null; gives its report, or an empty one when it failed.
std::map<std::string, int64_t> arrancar_sin(const std::array<bool, 3>& cerrados,
                                            const DirectorioTemporal& dir) {
  const std::string informe = dir / "informe";
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int nulo = ::open("/dev/null", O_RDWR);
    if (nulo < 3) _exit(126);
    for (int i = 0; i < 3; ++i)
      if (cerrados[i] ? ::close(i) != 0 : ::dup2(nulo, i) != i) _exit(126);
    ::close(nulo);
    ::execl(SIN_ESTANDAR, SIN_ESTANDAR, informe.c_str(), dir.ruta().c_str(), kHijo.c_str(),
            nullptr);
    _exit(127);
  }
  int estado = 0;
  EXPECT_EQ(::waitpid(pid, &estado, 0), pid);
  EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0) << estado;
  std::map<std::string, int64_t> r;
  std::istringstream lineas(leer_archivo(informe));
  std::string nombre;
  int64_t valor;
  while (lineas >> nombre >> valor) r[nombre] = valor;
  return r;
}

TEST(Estandar, LosQueFaltanAlArrancar) {
  for (int combinacion = 0; combinacion < 8; ++combinacion) {
    const std::array<bool, 3> cerrados = {(combinacion & 1) != 0, (combinacion & 2) != 0,
                                          (combinacion & 4) != 0};
    SCOPED_TRACE(combinacion);
    DirectorioTemporal dir;
    auto informe = arrancar_sin(cerrados, dir);
    // No file takes the number of a missing standard descriptor.
    EXPECT_GE(informe["informe"], 3);
    EXPECT_EQ(informe["abrir"], 3);
    for (int i = 0; i < 3; ++i) {
      const std::string n = std::to_string(i);
      EXPECT_EQ(informe["escribir" + n], cerrados[i] ? -6 : 1) << i;
      EXPECT_EQ(informe["leer" + n], cerrados[i] ? -6 : 0) << i;
      EXPECT_EQ(informe["cerrar" + n], cerrados[i] ? -6 : 0) << i;
    }
    EXPECT_EQ(informe["hijo"], combinacion != 0 ? -6 : 3);
    // What was written to a standard descriptor went nowhere.
    EXPECT_EQ(leer_archivo(dir / "archivo"), "dentro");
  }
}

// Closing a standard handle changes the whole process, so it runs in a child.
TEST(Estandar, CerrarUnoNoLiberaSuNumero) {
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    DirectorioTemporal dir;
    const std::string archivo = dir / "archivo";
    EXPECT_EXIT(
        {
          SistemaLinux so;
          bool ok = so.w15b_cerrar(i) == 0 && so.w15b_cerrar(i) == -6;
          const int64_t d = so.w15b_abrir(archivo, 4);
          const int crudo = ::open((dir / "crudo").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
          ok = ok && d == 3 && crudo > 2 && ::fcntl(i, F_GETFD) >= 0;
          [[maybe_unused]] const ssize_t n = ::write(i, "fuera", 5);
          // Every layer of the process sees it closed.
          SistemaLinux otro;
          ok = ok && so.w15c_escribir(i, "x") == -6 && otro.w15c_escribir(i, "x") == -6 &&
               so.w17b_iniciar17(kHijo, {"salir", "0"}, {-1, -1, -1}) == -6 &&
               otro.w15b_cerrar(i) == -6;
          ok = ok && so.w15c_escribir(d, "dentro") == 6 && so.w15b_cerrar(d) == 0;
          _exit(ok && leer_archivo(archivo) == "dentro" ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
  }
}

}  // namespace
