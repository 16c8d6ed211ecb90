// What zovezodid does with whatever stands at its output path.

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/comun/constructor_modulo.h"
#include "tests/comun/proceso.h"
#include "tests/zovezodid/principal/linea_de_ordenes.h"
#include "tests/zovezodid/principal/proceso_trazado.h"

using namespace zovezodid::prueba;

namespace {

struct stat estado_de(const std::string& ruta) {
  struct stat st {};
  EXPECT_EQ(::lstat(ruta.c_str(), &st), 0) << ruta;
  return st;
}

mode_t permisos(const std::string& ruta) { return estado_de(ruta).st_mode & 07777; }

struct Usuario {
  uid_t uid;
  gid_t gid;
};

// The unprivileged user the permission cases run as, when it may run
// zovezodid and read `entrada`; they need root to set up files of several
// owners.
std::optional<Usuario> sin_privilegios(const std::string& entrada) {
  if (::geteuid() != 0) return std::nullopt;
  const passwd* p = ::getpwnam("nobody");
  if (p == nullptr) return std::nullopt;
  const Usuario u{p->pw_uid, p->pw_gid};
  const pid_t pid = ::fork();
  if (pid == 0) {
    const bool puede = ::setgroups(0, nullptr) == 0 && ::setgid(u.gid) == 0 &&
                       ::setuid(u.uid) == 0 && ::access(ZOVEZODID, X_OK) == 0 &&
                       ::access(entrada.c_str(), R_OK) == 0;
    _exit(puede ? 0 : 1);
  }
  int estado = 0;
  if (pid < 0 || ::waitpid(pid, &estado, 0) != pid || !WIFEXITED(estado) ||
      WEXITSTATUS(estado) != 0)
    return std::nullopt;
  return u;
}

// Starts zovezodid with the arguments, as `usuario` when given, standard
// input from /dev/null and standard output and error into `errores`.
pid_t lanzar(const std::vector<std::string>& argumentos, const std::optional<Usuario>& usuario,
             int errores) {
  std::vector<std::string> argv = {ZOVEZODID};
  argv.insert(argv.end(), argumentos.begin(), argumentos.end());
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int nulo = ::open("/dev/null", O_RDONLY);
    if (nulo < 0 || ::dup2(nulo, 0) < 0 || ::dup2(errores, 1) < 0 || ::dup2(errores, 2) < 0)
      _exit(126);
    if (usuario && (::setgroups(0, nullptr) != 0 || ::setgid(usuario->gid) != 0 ||
                    ::setuid(usuario->uid) != 0))
      _exit(126);
    ::execv(args[0], args.data());
    _exit(127);
  }
  return pid;
}

// Runs zovezodid to its end; `error` gets both output streams.
ResultadoProceso correr(const std::vector<std::string>& argumentos,
                        const std::optional<Usuario>& usuario = std::nullopt) {
  int tubo[2];
  EXPECT_EQ(::pipe2(tubo, O_CLOEXEC), 0);
  const pid_t pid = lanzar(argumentos, usuario, tubo[1]);
  ::close(tubo[1]);
  ResultadoProceso r;
  char buf[4096];
  for (ssize_t n; (n = ::read(tubo[0], buf, sizeof buf)) > 0;) r.error.append(buf, n);
  ::close(tubo[0]);
  int estado = 0;
  EXPECT_EQ(::waitpid(pid, &estado, 0), pid);
  if (WIFEXITED(estado)) r.estado = WEXITSTATUS(estado);
  if (WIFSIGNALED(estado)) r.senal = WTERMSIG(estado);
  return r;
}

class Salida : public testing::Test {
 protected:
  void SetUp() override {
    // Readable by the unprivileged user.
    ASSERT_EQ(::chmod(dir.ruta().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(otro.ruta().c_str(), 0755), 0);
    escribir_archivo(entrada, modulo_de_texto("cadena \"hola\"\nprincipal 0\n PUSH_CONST 0\n"
                                              " CALL_NATIVE 0 1\n RET\n"));
    ASSERT_EQ(::chmod(entrada.c_str(), 0644), 0);
    esperar_exito(correr({entrada, otro.en("referencia")}));
    esperado = leer_archivo(otro.en("referencia"));
    ASSERT_EQ(::unlink(otro.en("referencia").c_str()), 0);
  }

  // A large module as the input, so that writing takes a while; its
  // translation.
  std::string entrada_grande() {
    std::string texto = "cadena \"hola\"\nprincipal 0\n";
    for (int i = 0; i < 24000; ++i) texto += " PUSH_NULO\n POP\n";
    texto += " PUSH_CONST 0\n CALL_NATIVE 0 1\n RET\n";
    escribir_archivo(entrada, modulo_de_texto(texto));
    esperar_exito(correr({entrada, otro.en("referencia")}));
    return leer_archivo(otro.en("referencia"));
  }

  std::vector<std::string> solo(std::initializer_list<std::string> extra) {
    std::vector<std::string> r = {"m.zpc"};
    r.insert(r.end(), extra);
    std::sort(r.begin(), r.end());
    return r;
  }

  DirectorioTemporal dir, otro;
  std::string entrada = dir.en("m.zpc");
  std::string salida = dir.en("s.exe");
  std::string esperado;
};

TEST_F(Salida, UnDispositivoSeEscribeSinReemplazarlo) {
  if (::geteuid() != 0) GTEST_SKIP() << "mknod needs root";
  struct Caso {
    unsigned menor;
    int estado;
  };
  // The memory devices: null takes every byte, full refuses every write.
  for (const Caso caso : {Caso{3, 0}, Caso{7, 1}}) {
    SCOPED_TRACE(caso.menor);
    ASSERT_EQ(::mknod(salida.c_str(), S_IFCHR | 0666, makedev(1, caso.menor)), 0);
    const ResultadoProceso r = correr({entrada, salida});
    EXPECT_EQ(r.estado, caso.estado);
    EXPECT_EQ(r.error, "");
    const struct stat st = estado_de(salida);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_EQ(st.st_rdev, makedev(1, caso.menor));
    EXPECT_EQ(dir.nombres(), solo({"s.exe"}));
    ASSERT_EQ(::unlink(salida.c_str()), 0);
  }
}

TEST_F(Salida, UnaFifoRecibeLosBytes) {
  ASSERT_EQ(::mkfifo(salida.c_str(), 0644), 0);
  std::string leido;
  // The reader comes late: the writer waits for it.
  std::thread lector([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const int fd = ::open(salida.c_str(), O_RDONLY | O_CLOEXEC);
    char buf[65536];
    for (ssize_t n; fd >= 0 && (n = ::read(fd, buf, sizeof buf)) > 0;) leido.append(buf, n);
    ::close(fd);
  });
  esperar_exito(correr({entrada, salida}));
  lector.join();
  EXPECT_EQ(leido, esperado);
  EXPECT_TRUE(S_ISFIFO(estado_de(salida).st_mode));
  EXPECT_EQ(dir.nombres(), solo({"s.exe"}));
}

TEST_F(Salida, UnSocketNoSeReemplaza) {
  const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(s, 0);
  sockaddr_un direccion{};
  direccion.sun_family = AF_UNIX;
  ASSERT_LT(salida.size(), sizeof direccion.sun_path);
  std::strcpy(direccion.sun_path, salida.c_str());
  ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&direccion), sizeof direccion), 0);
  ASSERT_EQ(::listen(s, 1), 0);
  esperar_fallo(correr({entrada, salida}), "");
  ::close(s);
  EXPECT_TRUE(S_ISSOCK(estado_de(salida).st_mode));
  EXPECT_EQ(dir.nombres(), solo({"s.exe"}));
}

TEST_F(Salida, UnEnlaceSeSigueHastaSuDestino) {
  struct Caso {
    const char* nombre;
    std::string destino;  // what s.exe points to
    bool existe;          // whether otro/real.exe is there before the run
  };
  const std::string real = otro.en("real.exe");
  const std::string relativo = "../" + otro.ruta().substr(otro.ruta().rfind('/') + 1) + "/real.exe";
  const std::vector<Caso> casos = {
      {"absoluto", real, true},
      {"relativo", relativo, true},
      {"colgante", real, false},
      {"cadena", dir.en("intermedio"), true},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    if (caso.existe) {
      escribir_archivo(real, "anterior");
      ASSERT_EQ(::chmod(real.c_str(), 0750), 0);
    }
    ASSERT_EQ(::symlink(caso.destino.c_str(), salida.c_str()), 0);
    ASSERT_EQ(::symlink(real.c_str(), dir.en("intermedio").c_str()), 0);
    esperar_exito(correr({entrada, salida}));
    char leido[4096] = {};
    ASSERT_GT(::readlink(salida.c_str(), leido, sizeof leido - 1), 0);
    EXPECT_EQ(leido, caso.destino);
    EXPECT_EQ(leer_archivo(real), esperado);
    if (caso.existe) {
      EXPECT_EQ(permisos(real), 0750u);
    }
    EXPECT_EQ(dir.nombres(), solo({"intermedio", "s.exe"}));
    EXPECT_EQ(otro.nombres(), std::vector<std::string>{"real.exe"});
    for (const std::string& r : {salida, dir.en("intermedio"), real}) ::unlink(r.c_str());
  }
}

TEST_F(Salida, ElReemplazoConservaPermisosYDueno) {
  for (const mode_t modo : {0755, 0700, 0640, 0604, 0600, 0444}) {
    SCOPED_TRACE(modo);
    // Only root may write a read-only file, as only root may open it so.
    if ((modo & 0200) == 0 && ::geteuid() != 0) continue;
    escribir_archivo(salida, "anterior");
    ASSERT_EQ(::chmod(salida.c_str(), modo), 0);
    esperar_exito(correr({entrada, salida}));
    EXPECT_EQ(leer_archivo(salida), esperado);
    EXPECT_EQ(permisos(salida), modo);
    EXPECT_EQ(dir.nombres(), solo({"s.exe"}));
    ASSERT_EQ(::unlink(salida.c_str()), 0);
  }
  // A new file gets the usual mode of a new file.
  const mode_t mascara = ::umask(0);
  ::umask(mascara);
  esperar_exito(correr({entrada, salida}));
  EXPECT_EQ(permisos(salida), 0666u & ~mascara);

  const auto usuario = sin_privilegios(entrada);
  if (!usuario) GTEST_SKIP() << "owners need root, and nobody able to run the program";
  ASSERT_EQ(::chown(salida.c_str(), usuario->uid, usuario->gid), 0);
  esperar_exito(correr({entrada, salida}));
  EXPECT_EQ(estado_de(salida).st_uid, usuario->uid);
  EXPECT_EQ(estado_de(salida).st_gid, usuario->gid);
}

// The cases where who may write the file and who may write its directory
// differ, run as an unprivileged user.
TEST_F(Salida, PermisosDeArchivoYDirectorio) {
  const auto usuario = sin_privilegios(entrada);
  if (!usuario) GTEST_SKIP() << "needs root, and nobody able to run the program";
  struct Caso {
    const char* nombre;
    bool dir_suyo;      // the directory belongs to the user, else to root (0755)
    bool archivo_suyo;  // the file belongs to the user, else to root
    mode_t modo;
    int estado;
    bool en_sitio;      // written into the same file rather than replaced
  };
  const std::vector<Caso> casos = {
      {"solo lectura", true, true, 0444, 1, false},
      {"de otro sin escritura", true, false, 0644, 1, false},
      {"directorio ajeno", false, true, 0644, 0, true},
      {"directorio ajeno, archivo 0755", false, true, 0755, 0, true},
      {"dueno que no se puede conservar", true, false, 0666, 0, true},
      {"directorio y archivo suyos", true, true, 0640, 0, false},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    escribir_archivo(salida, "anterior");
    ASSERT_EQ(::chmod(salida.c_str(), caso.modo), 0);
    const uid_t dueno = caso.archivo_suyo ? usuario->uid : 0;
    ASSERT_EQ(::chown(salida.c_str(), dueno, caso.archivo_suyo ? usuario->gid : 0), 0);
    ASSERT_EQ(::chown(dir.ruta().c_str(), caso.dir_suyo ? usuario->uid : 0, 0), 0);
    const ino_t inodo = estado_de(salida).st_ino;
    const ResultadoProceso r = correr({entrada, salida}, usuario);
    EXPECT_EQ(r.estado, caso.estado);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(leer_archivo(salida), caso.estado == 0 ? esperado : "anterior");
    EXPECT_EQ(permisos(salida), caso.modo);
    EXPECT_EQ(estado_de(salida).st_uid, dueno);
    if (caso.estado == 0) {
      EXPECT_EQ(estado_de(salida).st_ino == inodo, caso.en_sitio);
    }
    EXPECT_EQ(dir.nombres(), solo({"s.exe"}));
    ASSERT_EQ(::chown(dir.ruta().c_str(), 0, 0), 0);
    ASSERT_EQ(::unlink(salida.c_str()), 0);
  }
  // A directory that takes no new file, and no file to write in place.
  ASSERT_EQ(::chmod(dir.ruta().c_str(), 0755), 0);
  esperar_fallo(correr({entrada, salida}, usuario), "");
  EXPECT_EQ(dir.nombres(), solo({}));
}

// A module of its own per run, so that the output shows which run wrote it;
// the bytes it translates to are in `salidas`.
struct Modulos {
  std::vector<std::string> rutas, salidas;
};

Modulos modulos_distintos(const DirectorioTemporal& donde, int cuantos) {
  Modulos m;
  for (int i = 0; i < cuantos; ++i) {
    const std::string base = donde.en("m" + std::to_string(i));
    escribir_archivo(base + ".zpc", modulo_de_texto("cadena \"" + std::string(i + 1, 'x') +
                                                    "\"\nprincipal 0\n PUSH_CONST 0\n"
                                                    " CALL_NATIVE 0 1\n RET\n"));
    esperar_exito(correr({base + ".zpc", base + ".exe"}));
    m.rutas.push_back(base + ".zpc");
    m.salidas.push_back(leer_archivo(base + ".exe"));
    EXPECT_EQ(::unlink((base + ".exe").c_str()), 0);
  }
  return m;
}

// Which of `salidas` the file holds, by its index, or its size for anything
// else: a readable account of what an output is.
std::string cual(const std::string& ruta, const std::vector<std::string>& salidas) {
  if (!existe(ruta)) return "nothing";
  const std::string contenido = leer_archivo(ruta);
  const auto i = std::ranges::find(salidas, contenido);
  if (i != salidas.end()) return "output " + std::to_string(i - salidas.begin());
  return std::to_string(contenido.size()) + " other bytes";
}

// A run held between finding its output path free and naming its file there,
// while the name is taken: by another run that writes the same output, which
// the held run then replaces with its own file as a new one, or by a
// directory, which it cannot replace.
TEST_F(Salida, UnaSalidaNuevaTomadaMientrasSeEscribe) {
  struct Caso {
    const char* nombre;
    bool sin_anonimos;  // the directory takes no unnamed file
    bool directorio;    // a directory takes the name, not another run
  };
  const std::vector<Caso> casos = {
      {"unnamed file", false, false},
      {"hidden names", true, false},
      {"directory, unnamed file", false, true},
      {"directory, hidden names", true, true},
  };
  const Modulos otra = modulos_distintos(otro, 1);
  ASSERT_NE(otra.salidas[0], esperado);
  const mode_t mascara = ::umask(0);
  ::umask(mascara);
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    ProcesoTrazado retenida({ZOVEZODID, entrada, salida}, caso.sin_anonimos);
    // Its first call that names a file is the one that names the output.
    ASSERT_TRUE(retenida.hasta_la_llamada({SYS_linkat, SYS_renameat, SYS_renameat2}));
    ASSERT_FALSE(existe(salida));
    // Without unnamed files the content waits under a hidden name.
    EXPECT_EQ(dir.nombres().size(), caso.sin_anonimos ? 2u : 1u);
    if (caso.directorio) {
      ASSERT_EQ(::mkdir(salida.c_str(), 0755), 0);
      esperar_fallo(retenida.hasta_el_final(), "");
      EXPECT_TRUE(S_ISDIR(estado_de(salida).st_mode));
      EXPECT_EQ(dir.nombres(), solo({"s.exe"}));
      ASSERT_EQ(::rmdir(salida.c_str()), 0);
      continue;
    }
    // The other run makes its file with a narrower mask.
    ::umask(077);
    const ResultadoProceso primera = correr({otra.rutas[0], salida});
    ::umask(mascara);
    esperar_exito(primera);
    const std::vector<std::string> salidas = {esperado, otra.salidas[0]};
    EXPECT_EQ(cual(salida, salidas), "output 1");
    EXPECT_EQ(permisos(salida), 0600u);
    esperar_exito(retenida.hasta_el_final());
    EXPECT_EQ(cual(salida, salidas), "output 0");
    EXPECT_EQ(permisos(salida), 0666u & ~mascara);
    EXPECT_EQ(dir.nombres(), solo({"s.exe"}));
    ASSERT_EQ(::unlink(salida.c_str()), 0);
  }
}

// Rounds of three runs at once, each of its own module, on one output that
// does not exist: every run succeeds, and the output is one run's, whole.
TEST_F(Salida, TresTraduccionesALaVezDeUnaSalidaNueva) {
  const Modulos modulos = modulos_distintos(otro, 3);
  constexpr int kVueltas = 100;
  int fallidas = 0, ajenas = 0;
  for (int vuelta = 0; vuelta < kVueltas; ++vuelta) {
    ::unlink(salida.c_str());
    std::vector<pid_t> hijos;
    const int nulo = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    for (const std::string& modulo : modulos.rutas)
      hijos.push_back(lanzar({modulo, salida}, std::nullopt, nulo));
    ::close(nulo);
    for (const pid_t pid : hijos) {
      int estado = 0;
      ASSERT_EQ(::waitpid(pid, &estado, 0), pid);
      fallidas += !WIFEXITED(estado) || WEXITSTATUS(estado) != 0;
    }
    ajenas += !cual(salida, modulos.salidas).starts_with("output ");
    EXPECT_EQ(dir.nombres(), solo({"s.exe"}));
  }
  EXPECT_EQ(fallidas, 0) << "of " << 3 * kVueltas << " runs";
  EXPECT_EQ(ajenas, 0) << "of " << kVueltas << " outputs";
}

// Killed at any point, a run leaves the path with its old content or the
// whole new one, and no unfinished file anywhere.
TEST_F(Salida, MuertoEnCualquierMomento) {
  const std::string nuevo = entrada_grande();
  ASSERT_GT(nuevo.size(), 500000u);

  // Kills spread over the run, most of them near its end, where it writes.
  // The latest moment starts at the length of one run and follows the load:
  // it shrinks when a run ends before its kill and grows when one is killed.
  const auto inicio = std::chrono::steady_clock::now();
  esperar_exito(correr({entrada, salida}));
  double tope = static_cast<double>(std::chrono::duration_cast<std::chrono::microseconds>(
                                        std::chrono::steady_clock::now() - inicio)
                                        .count());
  std::mt19937 azar(12345);

  int completos = 0, muertos = 0;
  for (int vuelta = 0; vuelta < 150; ++vuelta) {
    const bool reemplaza = vuelta % 2 == 0;
    SCOPED_TRACE(vuelta);
    ::unlink(salida.c_str());
    if (reemplaza) escribir_archivo(salida, "anterior");
    const int nulo = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const pid_t pid = lanzar({entrada, salida}, std::nullopt, nulo);
    ::close(nulo);
    std::uniform_real_distribution<double> momento(tope / 4, tope);
    std::this_thread::sleep_for(std::chrono::microseconds(static_cast<int64_t>(momento(azar))));
    ::kill(pid, SIGKILL);
    int estado = 0;
    ASSERT_EQ(::waitpid(pid, &estado, 0), pid);
    muertos += WIFSIGNALED(estado);
    tope *= WIFSIGNALED(estado) ? 1.03 : 0.85;

    for (const std::string& nombre : dir.nombres()) {
      if (nombre == "m.zpc") continue;
      const std::string contenido = leer_archivo(dir.en(nombre));
      if (nombre == "s.exe") {
        EXPECT_TRUE(contenido == nuevo || (reemplaza && contenido == "anterior"))
            << "s.exe holds " << contenido.size() << " bytes";
        continue;
      }
      // A kill between the two calls that name a replacement leaves it
      // complete under a hidden name; nothing unfinished is ever named, and
      // a new file gets its name in one call.
      EXPECT_TRUE(reemplaza) << nombre;
      EXPECT_TRUE(contenido == nuevo) << nombre << " holds " << contenido.size() << " bytes";
      ++completos;
      ::unlink(dir.en(nombre).c_str());
    }
  }
  // Most kills must land while the run was still going.
  EXPECT_GE(muertos, 75);
  RecordProperty("muertos", muertos);
  RecordProperty("completos_con_nombre_oculto", completos);
}

// SIGINT, SIGTERM or SIGHUP while the output is written end the run as a
// failure does: status 1, no message, the old output as it was and no
// hidden name left, also when one already stands beside the output.
TEST_F(Salida, InterrumpidaMientrasEscribe) {
  struct Caso {
    const char* nombre;
    bool sin_anonimos;  // the directory takes no unnamed file
    bool reemplaza;     // an old output stands at the path
    long llamada;       // where the run is held when the signal comes
    size_t nombres;     // what stands in the directory while it is held
  };
  const std::vector<Caso> casos = {
      {"new, unnamed file, writing", false, false, SYS_write, 1},
      {"new, hidden name, writing", true, false, SYS_write, 2},
      {"replacing, unnamed file, writing", false, true, SYS_write, 2},
      {"replacing, hidden name, writing", true, true, SYS_write, 3},
      // The signal comes once the content stands complete under its hidden
      // name, before the rename.
      {"replacing, unnamed file linked under a hidden name", false, true, SYS_linkat, 2},
  };
  for (const int senal : {SIGINT, SIGTERM, SIGHUP}) {
    for (const Caso& caso : casos) {
      SCOPED_TRACE(std::string(caso.nombre) + ", signal " + std::to_string(senal));
      ::unlink(salida.c_str());
      if (caso.reemplaza) escribir_archivo(salida, "anterior");
      ProcesoTrazado retenida({ZOVEZODID, entrada, salida}, caso.sin_anonimos);
      ASSERT_TRUE(retenida.hasta_la_llamada({caso.llamada}));
      EXPECT_EQ(dir.nombres().size(), caso.nombres);
      retenida.senalar(senal);
      esperar_fallo(retenida.hasta_el_final(), "");
      if (caso.reemplaza) {
        EXPECT_EQ(leer_archivo(salida), "anterior");
        EXPECT_EQ(dir.nombres(), solo({"s.exe"}));
      } else {
        EXPECT_EQ(dir.nombres(), solo({}));
      }
    }
  }
}

// Interrupted at any moment, a run ends with status 1 (or 0 when it was
// complete), never by the signal, and leaves the old output or the whole
// new one and nothing else.
TEST_F(Salida, InterrumpidaEnCualquierMomento) {
  const std::string nuevo = entrada_grande();
  MomentosAlAzar momentos({ZOVEZODID, entrada, salida}, {}, SIGHUP, 4321);
  ASSERT_TRUE(momentos.medido());
  const int senales[] = {SIGINT, SIGTERM, SIGHUP};
  int interrumpidas = 0;
  for (int vuelta = 0; vuelta < 60; ++vuelta) {
    SCOPED_TRACE(vuelta);
    const bool reemplaza = vuelta % 2 == 0;
    ::unlink(salida.c_str());
    if (reemplaza) escribir_archivo(salida, "anterior");
    const int nulo = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const pid_t pid = lanzar({entrada, salida}, std::nullopt, nulo);
    ::close(nulo);
    // Signals before the handlers stand belong to the start of the process.
    const bool senalada = esperar_captura(pid, SIGHUP);
    if (senalada) {
      momentos.esperar_uno();
      ::kill(pid, senales[vuelta % 3]);
    }
    int estado = 0;
    ASSERT_EQ(::waitpid(pid, &estado, 0), pid);
    ASSERT_TRUE(WIFEXITED(estado)) << "ended by signal " << WTERMSIG(estado);
    ASSERT_LE(WEXITSTATUS(estado), 1);
    interrumpidas += WEXITSTATUS(estado) == 1;
    if (senalada) momentos.anotar(WEXITSTATUS(estado) == 1);
    if (!existe(salida)) {
      EXPECT_FALSE(reemplaza);
      EXPECT_EQ(dir.nombres(), solo({}));
      continue;
    }
    const std::string contenido = leer_archivo(salida);
    EXPECT_TRUE(contenido == nuevo || (reemplaza && contenido == "anterior"))
        << "s.exe holds " << contenido.size() << " bytes";
    EXPECT_EQ(dir.nombres(), solo({"s.exe"}));
  }
  // Most signals must land while the run was still going.
  EXPECT_GE(interrumpidas, 20);
  RecordProperty("interrumpidas", interrumpidas);
}

}  // namespace
