// The built veltrano as a child process.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "servicios/instalacion.h"
#include "tests/comun/proceso.h"
#include "tests/instalador/escenario.h"

using namespace instalador::prueba;
using zovezodid::prueba::ejecutar;
using zovezodid::prueba::OpcionesProceso;
using zovezodid::prueba::ResultadoProceso;

namespace {

const std::string kPrefijo = "Quivrena: error de ejecucion: ";
const std::string kUso = kPrefijo + "Uso: veltrano ORIGEN DESTINO SHA256_LANZADOR SHA256_REPL\n";

ResultadoProceso veltrano(std::vector<std::string> args, const OpcionesProceso& opciones = {}) {
  args.insert(args.begin(), VELTRANO);
  return ejecutar(args, opciones);
}

// limpieza is fixed at 0: a run that ends with such a line either created nothing or removed all
// of it again. With crear and -17, the negated EEXIST, the line ends in "crear codigo=-17
// limpieza=0".
std::string linea(const std::string& etapa, int64_t codigo) {
  return kPrefijo + "Instalacion candidata: " + etapa + " codigo=" + std::to_string(codigo) +
         " limpieza=0\n";
}

void esperar_fallo(const ResultadoProceso& r, const std::string& error) {
  EXPECT_EQ(r.estado, 1);
  EXPECT_EQ(r.salida, "");
  EXPECT_EQ(r.error, error);
}

class Veltrano : public testing::Test {
 protected:
  void SetUp() override {
    if (!e.listo) GTEST_SKIP() << "no test catalogue in this build";
  }
  Escenario e;
};

}  // namespace

TEST(VeltranoUso, CeroTresOCincoArgumentos) {
  DirectorioTemporal d;
  const std::vector<std::vector<std::string>> listas = {
      {}, {d / "a", d / "b", "x"}, {d / "a", d / "b", "x", "y", "z"}};
  for (const auto& args : listas) {
    esperar_fallo(veltrano(args), kUso);
    EXPECT_TRUE(std::filesystem::is_empty(d.ruta()));
  }
}

TEST(VeltranoUso, CuatroArgumentosVacios) {
  // The count is right, so the run gets past the usage check and stops at the first check of the
  // values, the paths, before it looks at the digests.
  esperar_fallo(veltrano({"", "", "", ""}), linea("rutas", -22));
}

// An argument that is not UTF-8 ends the run before anything, silently.
TEST(VeltranoUso, ArgumentoQueNoEsUtf8) {
  DirectorioTemporal d;
  // The byte 0xFF occurs in no UTF-8 text. The count is right again and the digests are malformed,
  // so silence shows that the encoding is checked before the steps that would give a line.
  esperar_fallo(veltrano({d / "a\xFF", d / "b", "x", "y"}), "");
  EXPECT_TRUE(std::filesystem::is_empty(d.ruta()));
}

// Each check: the arguments and the tree it meets, the line it gives, and
// nothing on the disk changed.
TEST_F(Veltrano, CadaComprobacionFallaSinTocarNada) {
  struct Caso {
    const char* nombre;
    // Gets the tree and the arguments by reference and changes either; it runs before the
    // snapshot, so its own changes belong to the state that must survive.
    std::function<void(Escenario&, std::vector<std::string>&)> preparar;
    std::string linea;
  };
  // Indices follow the command line: 0 source, 1 destination, 2 launcher digest, 3 REPL digest.
  // The values are captured by copy, since the returned function outlives the call.
  auto arg = [](int i, std::string v) {
    return [i, v](Escenario&, std::vector<std::string>& a) { a[i] = v; };
  };
  auto archivo = [](std::string rel, std::string datos) {
    return [rel, datos](Escenario& e, std::vector<std::string>&) {
      ::chmod((e.origen + "/" + rel).c_str(), 0600);
      escribir_archivo(e.origen + "/" + rel, datos);
    };
  };
  auto quitar = [](std::string rel) {
    return [rel](Escenario& e, std::vector<std::string>&) {
      std::filesystem::remove(e.origen + "/" + rel);
    };
  };
  // Growing a file fills it with zero bytes. 33,554,432 bytes (32 MiB) is the largest launcher
  // that reaches its digest and fails there, in integridad; one byte more is refused earlier, in
  // origen.
  auto con_tamano = [](std::string rel, std::uintmax_t n) {
    return [rel, n](Escenario& e, std::vector<std::string>&) {
      ::chmod((e.origen + "/" + rel).c_str(), 0600);
      std::filesystem::resize_file(e.origen + "/" + rel, n);
    };
  };
  const std::string tools = "bin/servicios-1.9.8/linux-x86_64/";
  // Well formed but matching neither file, so it passes the digest check and fails later, in
  // integridad.
  const std::string h = std::string(64, 'a');
  // 1 + 3,499 is 3,500 bytes; the closing slash that is added makes 3,501, one over the limit.
  const std::string larga = "/" + std::string(3499, 'x');
  // The steps go rutas, solapamiento, huellas, padre, then origen and integridad, then crear. Rows
  // with "antes" in their name break two steps at once and expect the earlier one to answer.
  const std::vector<Caso> casos = {
      {"origen relativo", arg(0, "stage/"), linea("rutas", -22)},
      {"destino relativo", arg(1, "./x/"), linea("rutas", -22)},
      {"destino raiz", arg(1, "/"), linea("rutas", -22)},
      {"destino con ..", arg(1, "/tmp/../q"), linea("rutas", -22)},
      {"destino de 3501 bytes", arg(1, larga), linea("rutas", -22)},
      {"rutas antes que huellas",
       [](Escenario&, std::vector<std::string>& a) {
         a[0] = "rel";
         a[2] = "x";
       },
       linea("rutas", -22)},
      {"solapamiento antes que huellas",
       [](Escenario& e, std::vector<std::string>& a) {
         a[1] = e.origen + "/nuevo";
         a[3] = "x";
       },
       linea("solapamiento", -22)},
      {"huellas antes que padre",
       [](Escenario& e, std::vector<std::string>& a) {
         a[1] = e.base / "no/q";
         a[2] = "x";
       },
       linea("huellas", -22)},
      {"padre antes que origen",
       [](Escenario& e, std::vector<std::string>&) {
         ::chmod(e.padre.c_str(), 0755);
         std::filesystem::remove(e.origen + "/herramientas/repl.quir");
       },
       linea("padre", -13)},
      {"destino igual al origen",
       [](Escenario& e, std::vector<std::string>& a) { a[1] = e.origen + "/"; },
       linea("solapamiento", -22)},
      {"destino dentro del origen",
       [](Escenario& e, std::vector<std::string>& a) { a[1] = e.origen + "/nuevo"; },
       linea("solapamiento", -22)},
      {"origen dentro del destino",
       [](Escenario& e, std::vector<std::string>& a) { a[1] = e.base.ruta(); },
       linea("solapamiento", -22)},
      {"origen raiz", arg(0, "/"), linea("solapamiento", -22)},
      {"huella de 63", arg(2, h.substr(1)), linea("huellas", -22)},
      {"huella de 65", arg(3, h + "a"), linea("huellas", -22)},
      {"huella en mayusculas", arg(2, std::string(64, 'A')), linea("huellas", -22)},
      {"padre raiz", arg(1, "/veltrano-q"), linea("padre", -22)},
      {"padre inexistente",
       [](Escenario& e, std::vector<std::string>& a) { a[1] = e.base / "no/q"; },
       linea("padre", -2)},
      {"padre archivo",
       [](Escenario& e, std::vector<std::string>& a) {
         escribir_archivo(e.base / "f", "x");
         a[1] = e.base / "f/q";
       },
       linea("padre", -22)},
      {"padre 0755", [](Escenario& e, std::vector<std::string>&) { ::chmod(e.padre.c_str(), 0755); },
       linea("padre", -13)},
      {"padre 1777", [](Escenario& e, std::vector<std::string>&) { ::chmod(e.padre.c_str(), 01777); },
       linea("padre", -13)},
      {"padre de otro usuario",
       [](Escenario& e, std::vector<std::string>&) {
         // Giving the directory away needs privileges; without them mode 0750 takes its place,
         // which the same step refuses with the same code.
         if (::chown(e.padre.c_str(), 65534, 65534) != 0) ::chmod(e.padre.c_str(), 0750);
       },
       linea("padre", -13)},
      {"padre enlace",
       [](Escenario& e, std::vector<std::string>& a) {
         // The link leads to a parent that would pass by itself, so the refusal is for the link.
         std::filesystem::create_directory_symlink(e.padre, e.base / "enlace");
         a[1] = e.base / "enlace/q";
       },
       linea("padre", -50)},
      {"herramienta que falta", quitar(tools + "zovezodid.elf"), linea("origen", -22)},
      {"herramienta vacia", con_tamano(tools + "compilador.elf", 0), linea("origen", -22)},
      {"publicador que es un directorio",
       [](Escenario& e, std::vector<std::string>&) {
         std::string p = e.origen + "/bin/publicadores-n3/linux-x86_64/publicador.elf";
         std::filesystem::remove(p);
         std::filesystem::create_directory(p);
       },
       linea("origen", -22)},
      {"lanzador que es una FIFO",
       [](Escenario& e, std::vector<std::string>&) {
         // Opening a FIFO that has no writer would block, so it has to be refused from its status,
         // before it is opened.
         std::string p = e.origen + "/bin/quivrena-candidato.elf";
         std::filesystem::remove(p);
         ::mkfifo(p.c_str(), 0600);
       },
       linea("origen", -22)},
      {"repl que es un enlace",
       [](Escenario& e, std::vector<std::string>&) {
         std::string p = e.origen + "/herramientas/repl.quir";
         std::filesystem::rename(p, e.base / "repl.quir");
         std::filesystem::create_symlink(e.base / "repl.quir", p);
       },
       linea("origen", -22)},
      {"lanzador de 33554433 bytes", con_tamano("bin/quivrena-candidato.elf", 33554433),
       linea("origen", -22)},
      {"lanzador de 33554432 bytes llega a la huella",
       con_tamano("bin/quivrena-candidato.elf", 33554432), linea("integridad", -1)},
      {"huella del lanzador distinta", arg(2, h), linea("integridad", -1)},
      {"huella del repl distinta", arg(3, h), linea("integridad", -1)},
      {"herramienta alterada", archivo(tools + "verificar.elf", "otra cosa"),
       linea("integridad", -1)},
      {"decide la primera en el orden de copia",
       [](Escenario& e, std::vector<std::string>&) {
         // Each source goes through its status and its digest before the next is looked at.
         // verificar.elf comes before the missing script in the copy order, so its digest decides
         // and the line is integridad, not origen.
         std::filesystem::remove(e.origen + "/herramientas/repl.quir");
         ::chmod((e.origen + "/bin/servicios-1.9.8/linux-x86_64/verificar.elf").c_str(), 0600);
         escribir_archivo(e.origen + "/bin/servicios-1.9.8/linux-x86_64/verificar.elf", "x");
       },
       linea("integridad", -1)},
      {"destino existente y vacio",
       [](Escenario& e, std::vector<std::string>&) { ::mkdir(e.destino.c_str(), 0700); },
       linea("crear", -17)},
      {"destino existente con contenido",
       [](Escenario& e, std::vector<std::string>&) {
         ::mkdir(e.destino.c_str(), 0755);
         escribir_archivo(e.destino + "/dato", "queda");
       },
       linea("crear", -17)},
      {"destino que es un archivo",
       [](Escenario& e, std::vector<std::string>&) { escribir_archivo(e.destino, "queda"); },
       linea("crear", -17)},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    Escenario esc;
    std::vector<std::string> a = esc.argumentos();
    c.preparar(esc, a);
    // Taken after preparar and from the base directory, so that the source tree and the entries
    // added beside it are covered.
    auto antes = instantanea(esc.base.ruta());
    esperar_fallo(veltrano(a), c.linea);
    EXPECT_EQ(instantanea(esc.base.ruta()), antes);
  }
}

namespace {

// The tree a Linux installation leaves: relative path, kind and mode.
std::map<std::string, std::string> arbol_instalado() {
  std::map<std::string, std::string> r = {{"", "d 700"}};
  for (const std::string& d : kDirectorios) r["/" + d] = "d 700";
  for (const std::string& f : kArchivos) r["/" + f] = "f 500";
  r["/herramientas/repl.quir"] = "f 400";
  return r;
}

// Kind and mode (octal) of every entry of the tree, the root included.
std::map<std::string, std::string> tipos_y_modos(const std::string& raiz) {
  std::map<std::string, std::string> r;
  auto anotar = [&](const std::string& ruta) {
    // lstat does not follow links, so a link in the tree shows as "?" and fails the comparison
    // instead of passing as its target.
    struct stat st;
    ASSERT_EQ(::lstat(ruta.c_str(), &st), 0) << ruta;
    char modo[8];
    std::snprintf(modo, sizeof modo, "%o", st.st_mode & 07777);
    std::string tipo = S_ISDIR(st.st_mode) ? "d " : S_ISREG(st.st_mode) ? "f " : "? ";
    // Cuts the root off the front: the root itself gets the empty key, and /q/bin under /q gets
    // /bin.
    r[ruta.substr(raiz.size())] = tipo + modo;
  };
  anotar(raiz);
  for (const auto& e : std::filesystem::recursive_directory_iterator(raiz))
    anotar(e.path().string());
  return r;
}

// Compares the tree in three ways: kinds and modes, where an extra entry fails as well as a
// missing one; each file's bytes against the source; and the check that servicios makes of an
// installation.
void esperar_instalacion_completa(const Escenario& e) {
  EXPECT_EQ(tipos_y_modos(e.destino), arbol_instalado());
  for (const std::string& f : kArchivos)
    EXPECT_EQ(leer_archivo(e.destino + "/" + f), leer_archivo(e.origen + "/" + f)) << f;
  servicios::ResultadoInstalacion v = servicios::verificar_instalacion(e.destino);
  EXPECT_TRUE(v.ok) << v.etapa << " " << v.codigo << " " << v.archivo;
  EXPECT_EQ(v.etapa, "completo");
}

}  // namespace

TEST_F(Veltrano, InstalacionCompleta) {
  auto origen_antes = instantanea(e.origen);
  ResultadoProceso r = veltrano(e.argumentos());
  EXPECT_EQ(r.estado, 0);
  EXPECT_EQ(r.salida, "INSTALACION CANDIDATA OK\n");
  EXPECT_EQ(r.error, "");
  esperar_instalacion_completa(e);
  EXPECT_EQ(instantanea(e.origen), origen_antes);

  // A second run meets the root it left.
  auto instalado = instantanea(e.destino);
  // The earlier steps pass again and creating the root fails. The run did not create that root, so
  // its roll-back must leave it alone.
  esperar_fallo(veltrano(e.argumentos()), linea("crear", -17));
  EXPECT_EQ(instantanea(e.destino), instalado);
}

TEST_F(Veltrano, ConYSinSeparadorFinalEsLaMismaRaiz) {
  std::vector<std::string> a = e.argumentos();
  a[0] += "/";
  a[1] += "/";
  ResultadoProceso r = veltrano(a);
  EXPECT_EQ(r.estado, 0);
  EXPECT_EQ(r.salida, "INSTALACION CANDIDATA OK\n");
  esperar_instalacion_completa(e);
}

// Under a growing limit of address space the run first cannot start (the
// system or the loader gives up), then runs out of memory, then succeeds.
// Running out of memory ends it as a failing step does: the roll-back first,
// then status 1 and, once the run is far enough to have made its reserve,
// the failure line with code -12.
TEST_F(Veltrano, SinMemoriaTerminaComoUnPasoFallido) {
  // The step is left open, because where memory runs out depends on the limit; limpieza=0 still
  // demands a complete roll-back.
  const std::regex linea_sin_memoria(kPrefijo +
                                     "Instalacion candidata: \\w+ codigo=-12 limpieza=0\n");
  // These show at the end that the loop met the states it is for: going straight from no start to
  // success would fail the test.
  int sin_memoria = 0, con_linea = 0;
  bool completa = false;
  for (int kib = 1024; kib <= 65536 && !completa; kib += 16) {
    SCOPED_TRACE(std::to_string(kib) + " KiB");
    OpcionesProceso limitado;
    limitado.limite_memoria = uint64_t{1024} * kib;
    ResultadoProceso r = veltrano(e.argumentos(), limitado);
    ASSERT_EQ(r.senal, 0) << r.error;
    EXPECT_EQ(r.salida, r.estado == 0 ? "INSTALACION CANDIDATA OK\n" : "");
    if (r.estado == 0) {
      completa = true;
    } else if (r.estado == 1) {
      ++sin_memoria;
      // An empty error is accepted too: memory ran out before the reserve for the line existed.
      if (!r.error.empty()) {
        EXPECT_TRUE(std::regex_match(r.error, linea_sin_memoria)) << r.error;
        ++con_linea;
      }
      EXPECT_TRUE(std::filesystem::is_empty(e.padre));
    } else {
      EXPECT_EQ(r.estado, 127) << r.error;
      EXPECT_TRUE(std::filesystem::is_empty(e.padre));
    }
    // A tree left by one limit would make the next run stop at crear instead of running out of
    // memory; an absent path is no error here.
    std::filesystem::remove_all(e.destino);
  }
  EXPECT_TRUE(completa);
  EXPECT_GT(sin_memoria, 0);
  EXPECT_GT(con_linea, 0);
}

namespace {

// Runs veltrano with SIGPIPE in its default disposition and, as the standard
// output (1) or error (2) named by `roto`, a pipe nobody reads any more; the
// other of the two goes to the file `otro`. The exit status, or 128 plus the
// signal that ended it.
int veltrano_con_tuberia_rota(int roto, const std::string& otro,
                              const std::vector<std::string>& args) {
  int tubo[2];
  if (::pipe(tubo) != 0) return -1;
  ::close(tubo[0]);
  // The strings are all in place before pointers to them are taken, as growing the vector could
  // move them. Doing this before the fork leaves the child no list to build.
  std::vector<std::string> todos = {VELTRANO};
  todos.insert(todos.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : todos) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = ::fork();
  // The read end is closed in both processes by now. An ignored SIGPIPE would survive the exec, so
  // the default is restored to make a write to the pipe deadly unless the program deals with it: a
  // run killed by signal 13 would give 141 here.
  if (pid == 0) {
    ::signal(SIGPIPE, SIG_DFL);
    int archivo = ::open(otro.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // 3 - roto is the other stream: 1 gives 2 and 2 gives 1. Status 126 tells a failed set-up from
    // 127, a failed exec.
    if (archivo < 0 || ::dup2(tubo[1], roto) < 0 || ::dup2(archivo, 3 - roto) < 0) ::_exit(126);
    ::execv(VELTRANO, argv.data());
    ::_exit(127);
  }
  ::close(tubo[1]);
  int estado = 0;
  if (pid < 0 || ::waitpid(pid, &estado, 0) != pid) return -1;
  return WIFSIGNALED(estado) ? 128 + WTERMSIG(estado) : WEXITSTATUS(estado);
}

}  // namespace

// A line that meets a pipe with no reader ends the run with status 1 and
// nothing on the other stream; after a success the installation stays.
TEST_F(Veltrano, TuberiaSinLectorDaEstadoUno) {
  const std::string otro = e.base / "otro";
  EXPECT_EQ(veltrano_con_tuberia_rota(1, otro, e.argumentos()), 1);
  EXPECT_EQ(leer_archivo(otro), "");
  esperar_instalacion_completa(e);

  std::vector<std::string> a = e.argumentos();
  // A second destination, since the first is installed now, and a bad digest, so that the run has
  // a failure line to write to the broken error stream.
  a[1] = e.padre + "/otra";
  a[2] = "x";
  EXPECT_EQ(veltrano_con_tuberia_rota(2, otro, a), 1);
  EXPECT_EQ(leer_archivo(otro), "");
  EXPECT_EQ(veltrano_con_tuberia_rota(2, otro, {}), 1);
  EXPECT_EQ(leer_archivo(otro), "");
  EXPECT_FALSE(std::filesystem::exists(a[1]));
}

// Past the file-size limit of the process a copy cannot be written: that is
// a write error of the copy, and the run takes back what it created.
TEST_F(Veltrano, LimiteDeTamanoDeArchivoEsUnErrorDeEscritura) {
  // sh -c takes the first word after the script as $0, here the program, and the rest as $@. The
  // limit counts blocks of 512 bytes, so 8 is 4,096 bytes; exec keeps the process, so status and
  // signal come straight from veltrano.
  std::vector<std::string> a = {"/bin/sh", "-c", "ulimit -f 8 && exec \"$0\" \"$@\"", VELTRANO};
  for (const auto& x : e.argumentos()) a.push_back(x);
  ResultadoProceso r = ejecutar(a);
  // Passing the limit raises SIGXFSZ, which ends a process by default; the roll-back can run only
  // if the write fails with EFBIG instead.
  EXPECT_EQ(r.senal, 0);
  esperar_fallo(r, linea("copiar", -EFBIG));
  EXPECT_TRUE(std::filesystem::is_empty(e.padre));
}

// The success line cannot be written: status 1, no message, and the
// complete installation stays.
TEST_F(Veltrano, LineaDeExitoQueNoSePuedeEscribir) {
  // /dev/full opens normally and fails each write with ENOSPC. The redirection leaves the error
  // stream alone, so silence there can be checked.
  std::vector<std::string> a = {"/bin/sh", "-c", "exec \"$0\" \"$@\" >/dev/full", VELTRANO};
  for (const auto& x : e.argumentos()) a.push_back(x);
  ResultadoProceso r = ejecutar(a);
  EXPECT_EQ(r.estado, 1);
  EXPECT_EQ(r.error, "");
  esperar_instalacion_completa(e);
}
