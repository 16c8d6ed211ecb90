/*
 * Tests ejecutar_proceso, which checks its input, starts a program and waits for it, and reports
 * how far it got in etapa: "entrada", "iniciar", "esperar" or "terminado". Most tests start a
 * small child program whose first argument tells it what to do, and some read back what it wrote
 * to a file given as its standard output. Injected faults and call counts cover what a real child
 * cannot show: that refused input starts nothing, and that a failed wait keeps the pid.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "servicios/procesos.h"
#include "servicios/sistema_con_fallos.h"
#include "tests/servicios/directorio_temporal.h"

using namespace servicios;

namespace {

const std::string kHijo = HIJO_PRUEBA;
// The one record for all refused input: no process, so pid 0, and code -22.
const ResultadoProceso kRechazo{"entrada", 0, -22};

class EjecutarProceso : public testing::Test {
 protected:
  DirectorioTemporal dir_;

  // Runs the test child with its standard output in a new file; gives the
  // record and what the child wrote.
  std::pair<ResultadoProceso, std::string> correr(const std::vector<std::string>& args) {
    // The counter gives each run its own file, so a test can call this more than once.
    std::string salida = dir_ / ("salida" + std::to_string(++n_));
    int64_t fd = sistema_activo().w15b_abrir(salida, 4);
    EXPECT_GE(fd, 3);
    ResultadoProceso r = ejecutar_proceso(kHijo, args, {-1, fd, -1});
    sistema_activo().w15b_cerrar(fd);
    return {r, leer_archivo(salida)};
  }

  int n_ = 0;
};

// n counts the two leading arguments but not the program, and must be at least 2 to be met
// exactly.
std::vector<std::string> n_argumentos(size_t n) {
  std::vector<std::string> args = {"salir", "0"};
  while (args.size() < n) args.push_back("x");
  return args;
}

}  // namespace

TEST(TextoAdmisible, LimitesYVacio) {
  EXPECT_FALSE(texto_admisible(std::nullopt, true));
  EXPECT_TRUE(texto_admisible("", true));
  EXPECT_FALSE(texto_admisible("", false));
  EXPECT_TRUE(texto_admisible(std::string(4095, 'a'), false));
  EXPECT_FALSE(texto_admisible(std::string(4096, 'a'), true));
  EXPECT_FALSE(texto_admisible(std::string("a\0b", 3), true));
  EXPECT_TRUE(texto_admisible("\xC3\xB1", false));
}

TEST_F(EjecutarProceso, LosLimitesSeRechazanSinIniciarNada) {
  SistemaConFallos so(sistema_activo());
  SistemaEnUso en_uso(so);
  std::string largo(4096, 'a');
  std::vector<std::string> total_excedido = {std::string(4095, 'a')};
  // (path + 1) + 16 * 4096 + the rest brings the total to 68,609.
  while (total_excedido.size() < 16) total_excedido.push_back(std::string(4095, 'a'));
  // Each text counts its length plus 1. The 16 long arguments take 65536, leaving 3073 for the
  // program, this argument and their two extra bytes, so only the total is out of range and no
  // single argument is.
  total_excedido.push_back(std::string(68609 - 16 * 4096 - (kHijo.size() + 1) - 1, 'b'));
  struct Caso {
    const char* nombre;
    ValorTexto programa;
    std::vector<std::string> argumentos;
    Descriptores descriptores;
  } casos[] = {
      {"programa no texto", std::nullopt, {}, {-1, -1, -1}},
      {"programa vacio", "", {}, {-1, -1, -1}},
      {"programa de 4096", largo, {}, {-1, -1, -1}},
      {"cero en el programa", std::string_view("/bin/t\0rue", 10), {}, {-1, -1, -1}},
      {"programa no UTF-8", "/bin/\xFF", {}, {-1, -1, -1}},
      {"65 argumentos", kHijo, n_argumentos(65), {-1, -1, -1}},
      {"argumento de 4096", kHijo, {"args", largo}, {-1, -1, -1}},
      {"cero en un argumento", kHijo, {"args", std::string("a\0b", 3)}, {-1, -1, -1}},
      {"argumento no UTF-8", kHijo, {"args", "\xC0\x80"}, {-1, -1, -1}},
      {"total 68609", kHijo, total_excedido, {-1, -1, -1}},
      {"manejador -2", kHijo, {}, {-1, -2, -1}},
      {"manejador 2^31", kHijo, {}, {-1, -1, 2147483648}},
  };
  for (const auto& c : casos) EXPECT_EQ(ejecutar_proceso(c.programa, c.argumentos, c.descriptores), kRechazo) << c.nombre;
  // Without this, a start that failed and was reported as refused input would pass unnoticed.
  EXPECT_EQ(so.llamadas(Operacion::w17b_iniciar17), 0);
}

TEST_F(EjecutarProceso, LosValoresLimiteSeAdmiten) {
  auto [r64, s64] = correr(n_argumentos(64));
  EXPECT_EQ(r64.etapa, "terminado");
  EXPECT_EQ(r64.codigo, 0);
  EXPECT_GT(r64.pid, 0);

  auto [r, salida] = correr({"args", std::string(4095, 'a'), ""});
  EXPECT_EQ(r.etapa, "terminado");
  // The child prints each argument as length:text, beginning with the program path as argument 0.
  // The final "0:" proves that an empty argument arrives.
  EXPECT_EQ(salida, std::to_string(kHijo.size()) + ":" + kHijo + "\n4:args\n4095:" +
                        std::string(4095, 'a') + "\n0:\n");

  // A total of exactly 68,608 passes the check; the command line it makes is
  // then too long for the start.
  std::vector<std::string> args(16, std::string(4095, 'a'));
  args.push_back(std::string(68608 - 16 * 4096 - (kHijo.size() + 1) - 1, 'b'));
  EXPECT_EQ(ejecutar_proceso(kHijo, args, {-1, -1, -1}), (ResultadoProceso{"iniciar", -206, -206}));
}

TEST_F(EjecutarProceso, ManejadoresAdmitidosEInutilizables) {
  EXPECT_EQ(ejecutar_proceso(kHijo, {"salir", "5"}, {0, 1, 2}).codigo, 5);
  // 300 is within the admitted range but not open, so the failure comes from the start, not from
  // the input check. The start's code fills both pid and codigo.
  EXPECT_EQ(ejecutar_proceso(kHijo, {"salir", "0"}, {-1, 300, -1}), (ResultadoProceso{"iniciar", -6, -6}));
  // 2^31 - 1 is the highest handle the input check admits.
  EXPECT_EQ(ejecutar_proceso(kHijo, {"salir", "0"}, {2147483647, -1, -1}), (ResultadoProceso{"iniciar", -6, -6}));
}

TEST_F(EjecutarProceso, SoloCuentaElByteBajoYUnaSenalNoEsCero) {
  struct {
    std::vector<std::string> args;
    // Only the low byte of an exit value is left: 256 gives 0 and 258 gives 2. A signal gives 128
    // plus its number, so SIGKILL, 9, gives 137 and cannot be taken for success.
    int64_t codigo;
  } casos[] = {{{"salir", "3"}, 3},     {{"salir", "256"}, 0},
               {{"salir", "258"}, 2},   {{"senal", std::to_string(SIGKILL)}, 128 + SIGKILL},
               {{"senal", std::to_string(SIGSEGV)}, 128 + SIGSEGV}};
  for (const auto& c : casos) {
    ResultadoProceso r = ejecutar_proceso(kHijo, c.args, {-1, -1, -1});
    EXPECT_EQ(r.etapa, "terminado") << c.args[1];
    EXPECT_EQ(r.codigo, c.codigo) << c.args[1];
  }
}

TEST_F(EjecutarProceso, ElHijoSoloRecibeSusTresManejadores) {
  int64_t abierto = sistema_activo().w15b_abrir(dir_ / "otro", 4);
  // Opened without O_CLOEXEC on purpose: a plain exec would pass it on, so the child's list shows
  // whether the layer closes it.
  int heredable = ::open(dir_.ruta().c_str(), O_RDONLY);
  ASSERT_GE(heredable, 0);
  auto [r, salida] = correr({"fds"});
  ::close(heredable);
  sistema_activo().w15b_cerrar(abierto);
  EXPECT_EQ(r.codigo, 0);
  EXPECT_EQ(salida, "0 1 2");
}

TEST_F(EjecutarProceso, ProgramaQueNoExiste) {
  EXPECT_EQ(ejecutar_proceso(dir_ / "falta", {}, {-1, -1, -1}), (ResultadoProceso{"iniciar", -2, -2}));
}

TEST_F(EjecutarProceso, UnaEsperaFallidaDejaElPid) {
  SistemaConFallos so(sistema_activo());
  SistemaEnUso en_uso(so);
  // The injected answer replaces the real wait, so the child is still there to be collected at the
  // end of the test.
  so.fallar(Operacion::w17b_esperar17, -10);
  ResultadoProceso r = ejecutar_proceso(kHijo, {"salir", "0"}, {-1, -1, -1});
  EXPECT_EQ(r.etapa, "esperar");
  EXPECT_GT(r.pid, 0);
  EXPECT_EQ(r.codigo, -10);
  EXPECT_EQ(sistema_activo().w17b_esperar17(r.pid), 0);  // still held, and waited for now
}

TEST(ProcesoEnEspera, SoloUnRegistroEnEsperar) {
  EXPECT_FALSE(proceso_en_espera(std::nullopt));
  // A pid alone is not enough: this record has one, but its process was already waited for.
  EXPECT_FALSE(proceso_en_espera(resultado_proceso("terminado", 5, 0)));
  EXPECT_FALSE(proceso_en_espera(resultado_proceso("iniciar", -2, -2)));
  EXPECT_TRUE(proceso_en_espera(resultado_proceso("esperar", 5, -10)));
}
