/*
 * Runs the zovezodid program as a separate process and checks its exit status, its error line and
 * the files it leaves. The fixture gives each test its own temporary directory with an input and
 * an output path; a test typically writes the input, runs the command and then looks at the
 * directory. Together the tests pin an order of checks: UTF-8 arguments, argument count, option,
 * reading the input, validating the module, writing the output. Command-line mistakes and invalid
 * modules yield a message, while files that cannot be read or written and arguments that are not
 * UTF-8 fail silently.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "tests/comun/constructor_modulo.h"
#include "tests/comun/proceso.h"
#include "tests/zovezodid/principal/linea_de_ordenes.h"

using namespace zovezodid::prueba;

namespace {

const std::string kUso = kPrefijo + "uso: zovezodid entrada.zpc salida.exe [--arena-128]\n";
const std::string kOpcion = kPrefijo + "opcion no soportada\n";

std::string modulo_valido() {
  return modulo_de_texto("cadena \"hola\"\nprincipal 0\n PUSH_CONST 0\n CALL_NATIVE 0 1\n RET\n");
}

class Principal : public testing::Test {
 protected:
  // Must stay declared before entrada and salida, whose initializers call dir.en. Those two are
  // just paths: no file exists until a test writes it.
  DirectorioTemporal dir;
  std::string entrada = dir.en("m.zpc");
  std::string salida = dir.en("s.exe");
};

TEST_F(Principal, CuentaDeArgumentos) {
  escribir_archivo(entrada, modulo_valido());
  // None, one and four arguments. In the four-argument rows the option does appear, in third or
  // last place, yet the count decides and the usage line comes out.
  const std::vector<std::vector<std::string>> casos = {
      {},
      {entrada},
      {entrada, salida, "--arena-128", "x"},
      {entrada, salida, "x", "--arena-128"},
      {entrada, salida, "--arena-128", "--arena-128"},
  };
  for (const auto& args : casos) {
    SCOPED_TRACE(args.size());
    esperar_fallo(correr_zovezodid(args), kUso);
    EXPECT_FALSE(existe(salida));
  }
}

TEST_F(Principal, TerceroQueNoEsLaOpcion) {
  escribir_archivo(entrada, modulo_valido());
  // Near misses of the option in letter case, spaces, length and dashes: the match is exact, with
  // no prefix accepted.
  for (const std::string opcion :
       {"--ARENA-128", "--Arena-128", "--arena-128 ", " --arena-128", "--arena-12", "--arena", "",
        "--arena-1280", "-arena-128"}) {
    SCOPED_TRACE("[" + opcion + "]");
    esperar_fallo(correr_zovezodid({entrada, salida, opcion}), kOpcion);
    EXPECT_FALSE(existe(salida));
  }
}

TEST_F(Principal, LaLineaDeOrdenesAntesQueLosArchivos) {
  // Neither file exists and the module would be invalid.
  esperar_fallo(correr_zovezodid({dir.en("no-existe.zpc")}), kUso);
  esperar_fallo(correr_zovezodid({dir.en("no-existe.zpc"), salida, "--arena"}), kOpcion);
  escribir_archivo(entrada, "basura");
  esperar_fallo(correr_zovezodid({entrada, salida, "-"}), kOpcion);
}

TEST_F(Principal, Exito) {
  escribir_archivo(entrada, modulo_valido());
  esperar_exito(correr_zovezodid({entrada, salida}));
  EXPECT_TRUE(existe(salida));
  EXPECT_EQ(leer_archivo(entrada), modulo_valido());
  EXPECT_EQ(dir.nombres(), (std::vector<std::string>{"m.zpc", "s.exe"}));
}

TEST_F(Principal, ExitoConArena128) {
  escribir_archivo(entrada, modulo_valido());
  esperar_exito(correr_zovezodid({entrada, salida, "--arena-128"}));
  EXPECT_TRUE(existe(salida));
  EXPECT_EQ(dir.nombres(), (std::vector<std::string>{"m.zpc", "s.exe"}));
}

TEST_F(Principal, ReemplazaLaSalidaExistente) {
  escribir_archivo(entrada, modulo_valido());
  escribir_archivo(salida, std::string(100000, 'v'));
  esperar_exito(correr_zovezodid({entrada, salida}));
  EXPECT_NE(leer_archivo(salida), std::string(100000, 'v'));
  EXPECT_EQ(dir.nombres(), (std::vector<std::string>{"m.zpc", "s.exe"}));
}

TEST_F(Principal, EntradaYSalidaElMismoArchivo) {
  escribir_archivo(entrada, modulo_valido());
  esperar_exito(correr_zovezodid({entrada, entrada}));
  EXPECT_TRUE(existe(entrada));
  EXPECT_NE(leer_archivo(entrada), modulo_valido());
  EXPECT_EQ(dir.nombres(), (std::vector<std::string>{"m.zpc"}));
}

TEST_F(Principal, RutasRelativasAlDirectorioActual) {
  escribir_archivo(entrada, modulo_valido());
  // The second argument sets the working directory, which ties the relative s.exe to the absolute
  // salida checked next.
  esperar_exito(correr_zovezodid({"m.zpc", "s.exe"}, dir.ruta()));
  EXPECT_TRUE(existe(salida));
}

TEST_F(Principal, LaOpcionEnPrimerLugarEsUnaRuta) {
  // With two arguments both are paths, whatever they spell: this run fails for want of a file with
  // that name, and the next succeeds once it is created.
  esperar_fallo(correr_zovezodid({"--arena-128", "s.exe"}, dir.ruta()), "");
  EXPECT_FALSE(existe(salida));
  escribir_archivo(dir.en("--arena-128"), modulo_valido());
  esperar_exito(correr_zovezodid({"--arena-128", "s.exe"}, dir.ruta()));
  EXPECT_TRUE(existe(salida));
  esperar_exito(correr_zovezodid({"--arena-128", "--arena-128"}, dir.ruta()));
  EXPECT_NE(leer_archivo(dir.en("--arena-128")), modulo_valido());
}

TEST_F(Principal, EntradaIlegibleSinMensaje) {
  // A missing file, a directory, an empty path and a path below a file that does not exist. The
  // input is never written in this test, hence the empty directory at the end.
  esperar_fallo(correr_zovezodid({dir.en("no-existe.zpc"), salida}), "");
  esperar_fallo(correr_zovezodid({dir.ruta(), salida}), "");
  esperar_fallo(correr_zovezodid({"", salida}), "");
  esperar_fallo(correr_zovezodid({dir.en("m.zpc/x"), salida}), "");
  EXPECT_FALSE(existe(salida));
  EXPECT_TRUE(dir.nombres().empty());
}

TEST_F(Principal, EntradaVacia) {
  escribir_archivo(entrada, "");
  esperar_fallo(correr_zovezodid({entrada, salida}), kPrefijo + "p-code invalido: archivo truncado\n");
  EXPECT_FALSE(existe(salida));
}

TEST_F(Principal, LimiteDe16MiB) {
  // 16 MiB exactly reaches the reader, which finds the bytes after the module.
  std::string bytes = modulo_valido();
  bytes.resize(16777216, '\0');
  escribir_archivo(entrada, bytes);
  escribir_archivo(salida, "anterior");
  esperar_fallo(correr_zovezodid({entrada, salida}), kPrefijo + "p-code invalido: datos sobrantes\n");
  EXPECT_EQ(leer_archivo(salida), "anterior");
  // Size 16777217, one past the limit: the run now ends silently, without the reader's complaint
  // about leftover bytes.
  bytes.push_back('\0');
  escribir_archivo(entrada, bytes);
  esperar_fallo(correr_zovezodid({entrada, salida}), "");
  EXPECT_EQ(leer_archivo(salida), "anterior");
  EXPECT_EQ(dir.nombres(), (std::vector<std::string>{"m.zpc", "s.exe"}));
}

// An input whose size is not known beforehand (a fifo) is read whole as it
// comes, up to the same limit.
TEST_F(Principal, EntradaDeTamanoDesconocido) {
  std::signal(SIGPIPE, SIG_IGN);  // the writer may find the reader gone
  const std::string fifo = dir.en("m.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto desde_fifo = [&](const std::string& bytes) {
    // Opening a fifo for writing waits for a reader, so the writer needs its own thread beside the
    // process. The reference captures hold since join comes before the return. join also waits for
    // that open, so desde_fifo suits runs that get as far as opening their input.
    std::thread escritor([&] {
      const int fd = ::open(fifo.c_str(), O_WRONLY);
      for (size_t hecho = 0; fd >= 0 && hecho < bytes.size();) {
        // A pipe may take fewer bytes than asked; hecho marks where to go on. An error, such as
        // the reader having closed, ends the loop.
        const ssize_t n = ::write(fd, bytes.data() + hecho, bytes.size() - hecho);
        if (n <= 0) break;
        hecho += static_cast<size_t>(n);
      }
      if (fd >= 0) ::close(fd);
    });
    const ResultadoProceso r = correr_zovezodid({fifo, salida});
    escritor.join();
    return r;
  };
  escribir_archivo(entrada, modulo_valido());
  esperar_exito(correr_zovezodid({entrada, dir.en("desde_archivo.exe")}));
  esperar_exito(desde_fifo(modulo_valido()));
  EXPECT_EQ(leer_archivo(salida), leer_archivo(dir.en("desde_archivo.exe")));
  std::string bytes = modulo_valido();
  bytes.resize(16777216, '\0');
  esperar_fallo(desde_fifo(bytes), kPrefijo + "p-code invalido: datos sobrantes\n");
  bytes.push_back('\0');
  esperar_fallo(desde_fifo(bytes), "");
}

TEST_F(Principal, SalidaEnDirectorioInexistente) {
  escribir_archivo(entrada, modulo_valido());
  esperar_fallo(correr_zovezodid({entrada, dir.en("no/s.exe")}), "");
  // The module is validated before the output path is used.
  escribir_archivo(entrada, "QUIRPC");
  esperar_fallo(correr_zovezodid({entrada, dir.en("no/s.exe")}),
                kPrefijo + "p-code invalido: archivo truncado\n");
  EXPECT_EQ(dir.nombres(), (std::vector<std::string>{"m.zpc"}));
}

TEST_F(Principal, SalidaQueNoSePuedeReemplazar) {
  escribir_archivo(entrada, modulo_valido());
  ASSERT_EQ(::mkdir(salida.c_str(), 0755), 0);
  // An entry inside the directory shows afterwards that it was neither emptied nor replaced.
  escribir_archivo(dir.en("s.exe/dentro"), "x");
  esperar_fallo(correr_zovezodid({entrada, salida}), "");
  EXPECT_EQ(leer_archivo(dir.en("s.exe/dentro")), "x");
  esperar_fallo(correr_zovezodid({entrada, dir.ruta() + "/"}), "");
  esperar_fallo(correr_zovezodid({entrada, salida + "/"}), "");
  // No temporary file is left behind.
  EXPECT_EQ(dir.nombres(), (std::vector<std::string>{"m.zpc", "s.exe"}));
  EXPECT_EQ(nombres_en(salida), (std::vector<std::string>{"dentro"}));
}

// dir + "/", then as many "./" as make the path `largo` bytes long, then nombre.
std::string ruta_de_largo(const std::string& dir, const std::string& nombre, size_t largo) {
  // largo must be at least dir.size() + 1 + nombre.size(), as the unsigned resto would wrap below
  // that. With a 6-byte dir, a 5-byte nombre and largo = 19, resto is 7: one extra slash leaves 6,
  // filled by three "./", and 7 + 1 + 6 + 5 = 19.
  std::string r = dir + "/";
  size_t resto = largo - r.size() - nombre.size();
  if (resto % 2 == 1) {
    // A doubled slash counts as one in a path, so an odd byte can be filled without changing the
    // file named.
    r += "/";
    --resto;
  }
  for (; resto > 0; resto -= 2) r += "./";
  return r + nombre;
}

// A failure line into a pipe without a reader, or an output past the
// file-size limit, still ends with status 1, never by a signal; the limit
// leaves no file behind.
TEST_F(Principal, EscriturasQueFallanTerminanConEstadoUno) {
  OpcionesProceso sin_lector;
  sin_lector.error_sin_lector = true;
  // Run without arguments, the program has a usage line to write, and nobody reads that pipe.
  ResultadoProceso r = ejecutar({ZOVEZODID}, sin_lector);
  EXPECT_EQ(r.senal, 0);
  EXPECT_EQ(r.estado, 1);

  escribir_archivo(entrada, modulo_valido());
  OpcionesProceso limitado;
  // The output has to be larger than 4096 bytes for the limit to bite.
  limitado.limite_archivo = 4096;
  r = ejecutar({ZOVEZODID, entrada, salida}, limitado);
  EXPECT_EQ(r.senal, 0);
  EXPECT_EQ(r.estado, 1);
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(dir.nombres(), (std::vector<std::string>{"m.zpc"}));
}

TEST_F(Principal, LargoDeRuta) {
  escribir_archivo(entrada, modulo_valido());
  // Linux's PATH_MAX of 4096 counts the ending null, so 4095 bytes is the longest path that can be
  // opened in one call. Both strings name the same m.zpc, so length alone separates them.
  const std::string r4095 = ruta_de_largo(dir.ruta(), "m.zpc", 4095);
  const std::string r4096 = ruta_de_largo(dir.ruta(), "m.zpc", 4096);
  ASSERT_EQ(r4095.size(), 4095u);
  ASSERT_EQ(r4096.size(), 4096u);
  ASSERT_EQ(leer_archivo(r4095), modulo_valido());
  esperar_exito(correr_zovezodid({r4095, salida}));
  ::unlink(salida.c_str());
  esperar_fallo(correr_zovezodid({r4096, salida}), "");
  EXPECT_FALSE(existe(salida));
  const std::string s4096 = ruta_de_largo(dir.ruta(), "s.exe", 4096);
  esperar_fallo(correr_zovezodid({entrada, s4096}), "");
  EXPECT_FALSE(existe(salida));
  esperar_exito(correr_zovezodid({entrada, ruta_de_largo(dir.ruta(), "s.exe", 4095)}));
  EXPECT_TRUE(existe(salida));
}

TEST_F(Principal, RutaQueNoEsUtf8) {
  const std::vector<std::string> nombres = {
      "\xFF.zpc",          // no lead byte
      "a\xC3",             // cut short
      "\xC0\xAF",          // overlong
      "\xE0\x80\xAF",      // overlong
      "\xED\xA0\x80",      // surrogate
      "\xF4\x90\x80\x80",  // above U+10FFFF
      "\x80",              // lone continuation
  };
  for (const std::string& nombre : nombres) {
    SCOPED_TRACE(nombre);
    escribir_archivo(dir.en(nombre), modulo_valido());
    // The file exists and holds a valid module, so the name alone causes the failure.
    esperar_fallo(correr_zovezodid({dir.en(nombre), salida}), "");
    EXPECT_FALSE(existe(salida));
    escribir_archivo(entrada, modulo_valido());
    esperar_fallo(correr_zovezodid({entrada, dir.en(nombre + "x")}), "");
    EXPECT_FALSE(existe(dir.en(nombre + "x")));
  }
  // Valid UTF-8 of every length is a path like any other.
  const std::string valido = dir.en("m\xC3\xB1\xE2\x82\xAC\xF0\x9F\x98\x80.zpc");
  escribir_archivo(valido, modulo_valido());
  esperar_exito(correr_zovezodid({valido, valido + ".exe"}));
  EXPECT_TRUE(existe(valido + ".exe"));
}

TEST_F(Principal, ArgumentoQueNoEsUtf8) {
  // Arguments are UTF-8 text; one that is not ends the run before anything
  // else, silently.
  escribir_archivo(entrada, modulo_valido());
  // A wrong third argument would normally give kOpcion and four arguments kUso; silence in both
  // runs shows that the encoding check comes first.
  esperar_fallo(correr_zovezodid({entrada, salida, "--arena-128\xFF"}), "");
  esperar_fallo(correr_zovezodid({entrada, "\xFF", "--arena-128", "x"}), "");
  EXPECT_TRUE(dir.nombres() == std::vector<std::string>{"m.zpc"});
}

}  // namespace
