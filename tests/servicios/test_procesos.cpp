/*
 * Starts real child processes through the Linux layer and checks what they receive and how their
 * end is reported. The first argument tells the test child what to do, such as listing its
 * arguments, exiting with a status or copying its input. Most checks go through correr, which
 * gives the child a fresh output file, waits for it and reads the file back; tests of handles,
 * failed starts and the table of children call the layer directly. A started child stays in that
 * table until it is waited for, so each successful start needs one wait.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "servicios/linea_de_ordenes.h"
#include "servicios/sistema_linux.h"
#include "tests/servicios/directorio_temporal.h"

using namespace servicios;

namespace {

const std::string kHijo = HIJO_PRUEBA;

class Procesos : public testing::Test {
 protected:
  SistemaLinux so_;
  DirectorioTemporal dir_;

  // Runs the test child with its standard output in a new file; gives the
  // exit status (or the failing code) and what it wrote.
  std::pair<int64_t, std::string> correr(const std::vector<std::string>& args,
                                         Descriptores d = {-1, -2, -1}) {
    // The counter gives each run a file of its own, so several runs in one test do not meet the
    // output of an earlier one.
    std::string salida = dir_ / ("salida" + std::to_string(++n_));
    int64_t fd = so_.w15b_abrir(salida, 4);
    EXPECT_GE(fd, 3);
    // The value -2 is a mark of this helper alone, for "the new file goes here". A -1 is passed on
    // and makes the child use the parent's own handle at that position.
    if (d[1] == -2) d[1] = fd;
    int64_t pid = so_.w17b_iniciar17(kHijo, args, d);
    // A failed start has no child to wait for, so its negative code takes the place of the status.
    // Exit statuses are never negative, which keeps the two apart.
    int64_t estado = pid > 0 ? so_.w17b_esperar17(pid) : pid;
    so_.w15b_cerrar(fd);
    // Read after the wait, when the child has written all it is going to write.
    return {estado, leer_archivo(salida)};
  }

  int n_ = 0;
};

// The length before each text keeps empty arguments and line breaks unambiguous: "" becomes "0:"
// and "linea\nnueva" becomes "11:" followed by its two lines.
std::string como_lista(const std::vector<std::string>& argv) {
  std::string s;
  for (const auto& a : argv) s += std::to_string(a.size()) + ":" + a + "\n";
  return s;
}

}  // namespace

TEST_F(Procesos, CadaTextoLlegaComoUnArgumentoExacto) {
  // Texts that a shell or a joined command line could split, expand or drop, with an empty one at
  // the very end. The letter in UTF-8 counts as two bytes in the list.
  std::vector<std::string> args = {
      "args", "",  " ",     "a b", "\"",       "\\",       "a\\\"b",       "\\\\",
      "x\\",  "'", "$HOME", "*",   "\xC3\xB1", "tab\tuno", "linea\nnueva", ""};
  auto [estado, salida] = correr(args);
  EXPECT_EQ(estado, 0);
  // The child lists its whole argv, whose first entry is the path it was started with.
  std::vector<std::string> esperado = {kHijo};
  esperado.insert(esperado.end(), args.begin(), args.end());
  EXPECT_EQ(salida, como_lista(esperado));
}

TEST_F(Procesos, SesentaYCuatroArgumentos) {
  std::vector<std::string> args = {"args"};
  while (args.size() < 64) args.push_back(std::to_string(args.size()));
  auto [estado, salida] = correr(args);
  EXPECT_EQ(estado, 0);
  std::vector<std::string> esperado = {kHijo};
  esperado.insert(esperado.end(), args.begin(), args.end());
  EXPECT_EQ(salida, como_lista(esperado));
}

TEST_F(Procesos, EstadoDeSalida) {
  struct {
    // The system keeps the low eight bits of an exit status, so 256 arrives as 0 and 258 as 2.
    const char* codigo;
    int64_t estado;
  } casos[] = {{"0", 0}, {"3", 3}, {"255", 255}, {"256", 0}, {"258", 2}};
  for (const auto& c : casos) EXPECT_EQ(correr({"salir", c.codigo}).first, c.estado) << c.codigo;
}

// The signal number is added to 128, so SIGKILL gives 137 and SIGTERM 143, and a test for zero
// cannot take a killed child for a success.
TEST_F(Procesos, UnHijoTerminadoPorUnaSenalNoSaleConCero) {
  for (int s : {SIGKILL, SIGTERM, SIGSEGV, SIGABRT})
    EXPECT_EQ(correr({"senal", std::to_string(s)}).first, 128 + s) << s;
}

// A program of the tool chain ignores SIGPIPE and SIGXFSZ for its own writes
// and catches SIGINT; its children start with all three in their default
// disposition and with nothing blocked. A signal the program was started
// with ignored (SIGHUP under nohup) stays ignored for them.
TEST_F(Procesos, ElHijoEmpiezaConLasSenalesPorDefecto) {
  struct sigaction ignorar {
  }, capturar{};
  // An exec puts caught signals back to default but keeps ignored ones and the blocked mask, so
  // SIGPIPE, SIGXFSZ and the mask need work by the layer before the child program starts.
  ignorar.sa_handler = SIG_IGN;
  capturar.sa_handler = [](int) {};
  const struct {
    int senal;
    const struct sigaction* disposicion;
  } cambios[] = {{SIGPIPE, &ignorar}, {SIGXFSZ, &ignorar}, {SIGINT, &capturar}, {SIGHUP, &ignorar}};
  // Dispositions belong to the whole test process, so the old ones are kept and put back for the
  // tests that follow.
  struct sigaction antes[std::size(cambios)];
  for (size_t i = 0; i < std::size(cambios); ++i)
    ASSERT_EQ(::sigaction(cambios[i].senal, cambios[i].disposicion, &antes[i]), 0);
  sigset_t term, mascara;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  ASSERT_EQ(::sigprocmask(SIG_BLOCK, &term, &mascara), 0);
  auto [estado, salida] = correr({"senales"});
  ::sigprocmask(SIG_SETMASK, &mascara, nullptr);
  for (size_t i = 0; i < std::size(cambios); ++i) ::sigaction(cambios[i].senal, &antes[i], nullptr);
  EXPECT_EQ(estado, 0);
  EXPECT_EQ(salida, "defecto\ndefecto\ndefecto\ndefecto\nignorada\n");
}

TEST_F(Procesos, ElHijoSoloTieneSusTresDescriptores) {
  // Left open on purpose, so that descriptors opened by the layer are there to be inherited. The
  // first call creates the file and the others open it again.
  for (int i = 0; i < 4; ++i) so_.w15b_abrir(dir_ / "salida-previa", i == 0 ? 4 : 0);
  // Opened without O_CLOEXEC and behind the layer's back, so the exec alone would not close it in
  // the child.
  int sin_cierre = ::open(dir_.ruta().c_str(), O_RDONLY);  // inheritable by default
  ASSERT_GE(sin_cierre, 0);
  auto [estado, salida] = correr({"fds"});
  ::close(sin_cierre);
  EXPECT_EQ(estado, 0);
  EXPECT_EQ(salida, "0 1 2");
}

TEST_F(Procesos, RedireccionDeLasTresPosiciones) {
  escribir_archivo(dir_ / "entrada", "linea de entrada\n");
  int64_t entrada = so_.w15b_abrir(dir_ / "entrada", 0);
  auto eco = correr({"eco"}, {entrada, -2, -1});
  EXPECT_EQ(eco.first, 0);
  EXPECT_EQ(eco.second, "linea de entrada\n");
  so_.w15b_cerrar(entrada);

  int64_t errores = so_.w15b_abrir(dir_ / "errores", 4);
  // Output goes to the parent's own handle 1 here, which is why the file made by correr stays
  // empty.
  auto err = correr({"error", "al error"}, {-1, 1, errores});
  so_.w15b_cerrar(errores);
  EXPECT_EQ(err.first, 0);
  EXPECT_EQ(err.second, "");
  EXPECT_EQ(leer_archivo(dir_ / "errores"), "al error");

  // One file as both output and error.
  int64_t ambos = so_.w15b_abrir(dir_ / "ambos", 4);
  // Both positions, and later both children, share one open file and its offset, so the second
  // child writes after the "E" instead of over it.
  int64_t pid = so_.w17b_iniciar17(kHijo, {"error", "E"}, {-1, ambos, ambos});
  EXPECT_EQ(so_.w17b_esperar17(pid), 0);
  pid = so_.w17b_iniciar17(kHijo, {"args"}, {-1, ambos, ambos});
  EXPECT_EQ(so_.w17b_esperar17(pid), 0);
  so_.w15b_cerrar(ambos);
  EXPECT_EQ(leer_archivo(dir_ / "ambos"), "E" + como_lista({kHijo, "args"}));
}

TEST_F(Procesos, ElHijoHeredaEntornoYDirectorio) {
  ::setenv("SERVICIOS_HIJO", "heredado", 1);
  EXPECT_EQ(correr({"entorno", "SERVICIOS_HIJO"}).second, "heredado");
  ::unsetenv("SERVICIOS_HIJO");
  EXPECT_EQ(correr({"cwd"}).second, std::filesystem::current_path().string());
}

TEST_F(Procesos, DescriptoresInutilizables) {
  // Every number here fails when the child is to be started, with one code: far too high, not
  // open, or closed just before.
  EXPECT_EQ(so_.w17b_iniciar17(kHijo, {"salir", "0"}, {-1, 300, -1}), -6);
  EXPECT_EQ(so_.w17b_iniciar17(kHijo, {"salir", "0"}, {-1, 5, -1}), -6);
  EXPECT_EQ(so_.w17b_iniciar17(kHijo, {"salir", "0"}, {2147483647, -1, -1}), -6);
  int64_t d = so_.w15b_abrir(dir_ / "x", 4);
  so_.w15b_cerrar(d);
  EXPECT_EQ(so_.w17b_iniciar17(kHijo, {"salir", "0"}, {-1, d, -1}), -6);
}

// Closing a standard handle changes the whole process, so it runs in a child.
TEST_F(Procesos, UnManejadorEstandarCerradoNoSePuedeDar) {
  // The second close proves that handle 0 is gone. After that -1 in the input position fails as an
  // explicit 0 does, while giving handle 1 as input still starts a child.
  EXPECT_EXIT(
      {
        so_.w15b_cerrar(0);
        bool ok = so_.w15b_cerrar(0) == -6 &&
                  so_.w17b_iniciar17(kHijo, {"salir", "0"}, {-1, -1, -1}) == -6 &&
                  so_.w17b_iniciar17(kHijo, {"salir", "0"}, {0, 1, 2}) == -6;
        int64_t pid = so_.w17b_iniciar17(kHijo, {"salir", "7"}, {1, 1, 2});
        ok = ok && pid > 0 && so_.w17b_esperar17(pid) == 7;
        _exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST_F(Procesos, SinBusquedaNiInterprete) {
  auto antes = std::filesystem::current_path();
  // A bare "sh" is looked up in this empty directory and not along PATH, so it is not found.
  std::filesystem::current_path(dir_.ruta());
  EXPECT_EQ(so_.w17b_iniciar17("sh", {"-c", "true"}, {-1, -1, -1}), -ENOENT);
  std::filesystem::current_path(antes);

  EXPECT_EQ(so_.w17b_iniciar17(dir_ / "falta", {}, {-1, -1, -1}), -ENOENT);
  std::string guion = dir_ / "guion";
  // The script has no "#!" line, so the kernel refuses it. A fallback to a shell would run it and
  // leave the file "marca" behind.
  escribir_archivo(guion, "touch " + (dir_ / "marca") + "\n");
  ::chmod(guion.c_str(), 0700);
  EXPECT_EQ(so_.w17b_iniciar17(guion, {}, {-1, -1, -1}), -ENOEXEC);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "marca"));
  std::string no_ejecutable = dir_ / "datos";
  escribir_archivo(no_ejecutable, "x");
  ::chmod(no_ejecutable.c_str(), 0600);
  EXPECT_EQ(so_.w17b_iniciar17(no_ejecutable, {}, {-1, -1, -1}), -EACCES);
}

TEST_F(Procesos, EsperarSoloAHijosRetenidos) {
  EXPECT_EQ(so_.w17b_esperar17(::getpid()), -6);
  int64_t pid = so_.w17b_iniciar17(kHijo, {"salir", "4"}, {-1, -1, -1});
  ASSERT_GT(pid, 0);
  EXPECT_EQ(so_.w17b_esperar17(pid), 4);
  // The first wait took the child out of the table, so its number is now as unknown as that of the
  // test process.
  EXPECT_EQ(so_.w17b_esperar17(pid), -6);
}

TEST_F(Procesos, TablaDe256Hijos) {
  std::vector<int64_t> pids;
  // No child is waited for yet, so all 256 places stay taken even when the children have ended.
  // The statuses 0 to 255 fit in eight bits and tell which child each wait answered for.
  for (int i = 0; i < 256; ++i) {
    pids.push_back(so_.w17b_iniciar17(kHijo, {"salir", std::to_string(i)}, {-1, -1, -1}));
    ASSERT_GT(pids.back(), 0) << i;
  }
  EXPECT_EQ(so_.w17b_iniciar17(kHijo, {"salir", "0"}, {-1, -1, -1}), -4);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(so_.w17b_esperar17(pids[i]), i);
  // Waiting has freed the places, so a start works again.
  int64_t pid = so_.w17b_iniciar17(kHijo, {"salir", "9"}, {-1, -1, -1});
  ASSERT_GT(pid, 0);
  EXPECT_EQ(so_.w17b_esperar17(pid), 9);
}

TEST_F(Procesos, LineaDeOrdenesDeMasDe32767Unidades) {
  // Fill the line up to exactly the limit with arguments of plain letters.
  std::vector<std::string> args = {"salir", "0"};
  // An argument of n plain letters adds n + 3 units, hence 1003 for each one of 1000 and the 3
  // taken off below. When the loop ends fewer than 1003 units are left, so the last argument is
  // shorter than 1000.
  while (unidades_linea_de_ordenes(kHijo, args) + 1003 <= kMaxLineaDeOrdenes)
    args.push_back(std::string(1000, 'a'));
  int64_t falta = kMaxLineaDeOrdenes - unidades_linea_de_ordenes(kHijo, args) - 3;
  args.push_back(std::string(static_cast<size_t>(falta), 'a'));
  ASSERT_EQ(unidades_linea_de_ordenes(kHijo, args), kMaxLineaDeOrdenes);
  int64_t pid = so_.w17b_iniciar17(kHijo, args, {-1, -1, -1});
  ASSERT_GT(pid, 0);
  EXPECT_EQ(so_.w17b_esperar17(pid), 0);

  args.back() += "a";
  EXPECT_EQ(so_.w17b_iniciar17(kHijo, args, {-1, -1, -1}), -206);
  // A backslash before a quote counts twice and the quote once more.
  args.back().resize(args.back().size() - 4);
  // From the limit plus one, four letters fewer give the limit minus three. The two characters
  // added count as four units, so the line is one over again although the text is two bytes
  // shorter.
  args.back() += "\\\"";
  EXPECT_EQ(unidades_linea_de_ordenes(kHijo, args), kMaxLineaDeOrdenes + 1);
  EXPECT_EQ(so_.w17b_iniciar17(kHijo, args, {-1, -1, -1}), -206);
}
