// The system natives in real programs: modules translated by the built
// zovezodid and run under wine64, several checks per program. Paths under
// wine are Z:/..., the parent of a program started from the Unix shell is
// process 0 and a fresh prefix reports Windows 6.1.7601: the checks accept
// what wine legitimately reports.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/zovezodid/generador/programa_e2e.h"
#include "tests/zovezodid/runtime/guion_wine.h"

using namespace zovezodid::prueba;

namespace {

// Runs small bytecode programs under wine and compares their standard output, exit status and
// error text with what each native must give. A test adds its constants to a Guion, which hands
// back indices, chains calls on those indices, and turns the script into module text for
// ejecutar_texto. Natives report trouble in two ways, and the tests keep them apart: a negative
// number that the program can print, or an end of the program, checked with esperar_fatal together
// with the output that came before it. File tests prepare a temporary directory from the Unix
// side, run the program inside it and often inspect the files again afterwards.
class SistemaWine : public ::testing::Test {
 protected:
  void SetUp() override { exigir_runtime(); }
};

// Only "\n" separates lines, so a "\r" stays at the end of its line. The final newline adds no
// empty element: "0\n\nnulo\n" gives "0", "" and "nulo".
std::vector<std::string> lineas_de(const std::string& s) {
  std::vector<std::string> r;
  std::istringstream in(s);
  for (std::string l; std::getline(in, l);) r.push_back(l);
  return r;
}

// The elements of a printed arreglo of texts without ", " inside them.
std::vector<std::string> elementos(std::string impreso) {
  std::vector<std::string> r;
  // A text of the wrong shape, such as an error code printed in place of a list, is recorded as a
  // test failure and yields an empty vector, so the caller carries on.
  if (impreso.size() < 2 || impreso.front() != '[' || impreso.back() != ']') {
    ADD_FAILURE() << "not an arreglo: " << impreso;
    return r;
  }
  impreso = impreso.substr(1, impreso.size() - 2);
  // Without this return "[]" would give one empty element, because the push after the loop is
  // unconditional.
  if (impreso.empty()) return r;
  size_t desde = 0;
  // For "d, vacio" the separator is found at 1, "d" is stored and the search resumes at 3; nothing
  // more is found, so the rest, "vacio", is stored after the loop.
  for (size_t p; (p = impreso.find(", ", desde)) != std::string::npos; desde = p + 2) {
    r.push_back(impreso.substr(desde, p - desde));
  }
  r.push_back(impreso.substr(desde));
  return r;
}

// The Windows form of a Unix directory under wine, as a canonical path
// gives it: drive Z: and "/" separators.
std::string en_z(const std::string& ruta_unix) {
  // realpath resolves symbolic links and needs a buffer of PATH_MAX bytes. Resolving here keeps
  // the expected text right even when the temporary directory is reached through a link.
  char real[PATH_MAX];
  EXPECT_NE(realpath(ruta_unix.c_str(), real), nullptr);
  return std::string("Z:") + real;
}

// Natives.
enum {
  // These are the numbers that CALL_NATIVE takes. Scripts written as raw text repeat them as
  // literals, as in "CALL_NATIVE 1 1" for the length of one value, so a renumbering must reach
  // those strings too.
  kImprimir = 0, kLongitud = 1, kLeer = 10, kEscribir = 11, kArgumentos = 12, kLinea = 13, kFallar = 14,
  kRuta = 21, kCrearDir = 22, kBorrar = 23, kQuitarDir = 24, kRenombrar = 25, kEstado = 26, kListar = 27,
  kUnix = 35, kMonotonico = 36, kDormir = 37, kEntorno = 38, kCwd = 39, kChdir = 40, kSistema = 41,
  kPid = 42, kPpid = 43,
};

}  // namespace

// ---------------------------------------------------------------------------
// Native 12: arguments.

TEST_F(SistemaWine, Argumentos) {
  Guion g;
  // DUP keeps a second reference to the list: the first is printed, the nulo that printing returns
  // is popped, and the second is turned into its length and printed.
  g.llamar(kArgumentos, {}).lineas("DUP\nCALL_NATIVE 0 1\nPOP\nCALL_NATIVE 1 1\nCALL_NATIVE 0 1\nPOP");
  OpcionesPrograma o;
  // The cases strain the quoting of a Windows command line: a space, an empty argument, characters
  // inside and outside the 16-bit range, an inner quote, and a final backslash that could swallow
  // a closing quote.
  o.argumentos = {"a", "b c", "", "\xC3\xB1\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80", "x\"y", "c:\\dir\\"};
  esperar_programa(ejecutar_texto(g.texto(), o),
                   "[a, b c, , \xC3\xB1\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80, x\"y, c:\\dir\\]\n6\n");
  // With no arguments the list is empty, which shows that the program's own name is not counted.
  esperar_programa(ejecutar_texto(g.texto()), "[]\n0\n");
}

// ---------------------------------------------------------------------------
// Native 13: standard-input lines.

namespace {

// Reads lines until nulo, printing each line's length and then the line;
// prints nulo at the end.
std::string programa_lineas() {
  // The loop compares with nulo and not with an empty text, since an empty line is valid input.
  // STORE_LOCAL leaves the value on the stack, hence the POP after it. Printing the length first
  // makes a kept "\r" visible in the expected output.
  return R"(
principal 1
@otra:
  CALL_NATIVE 13 0
  STORE_LOCAL 0
  POP
  LOAD_LOCAL 0
  PUSH_NULO
  EQ
  JMP_VERDADERO @fin
  LOAD_LOCAL 0
  CALL_NATIVE 1 1
  CALL_NATIVE 0 1
  POP
  LOAD_LOCAL 0
  CALL_NATIVE 0 1
  POP
  JMP @otra
@fin:
  LOAD_LOCAL 0
  CALL_NATIVE 0 1
  POP
  PUSH_NULO
  RET
)";
}

}  // namespace

TEST_F(SistemaWine, LineasDeEntrada) {
  OpcionesPrograma o;
  o.entrada = "ab\r\nc\n\n\xC3\xB1 fin";
  // "ab\r" counts 3 because only "\n" is removed. "\xC3\xB1 fin" counts 6 because lengths are in
  // bytes and its first letter takes two; it is delivered although no newline ends it.
  esperar_programa(ejecutar_texto(programa_lineas(), o), "3\nab\r\n1\nc\n0\n\n6\n\xC3\xB1 fin\nnulo\n");
  // One newline is one empty line followed by the end of input, not two empty lines.
  o.entrada = "\n";
  esperar_programa(ejecutar_texto(programa_lineas(), o), "0\n\nnulo\n");
  // No input at all: /dev/null, and an empty pipe.
  esperar_programa(ejecutar_texto(programa_lineas()), "nulo\n");
  OpcionesPrograma tuberia;
  tuberia.wine.entrada_tuberia = true;
  esperar_programa(ejecutar_texto(programa_lineas(), tuberia), "nulo\n");
}

// ---------------------------------------------------------------------------
// Native 14: the failure line.

TEST_F(SistemaWine, LineaDeFallo) {
  Guion g;
  const uint32_t antes = g.cadena("antes");
  // The explicit length 9 carries the zero byte and the "y" into the constant. The error line
  // stops before the zero byte, so only "fallo x" appears. The "nulo" after "antes" is the printed
  // result of the print native itself.
  g.imprimir(kImprimir, {antes}).llamar_y_soltar(kFallar, {g.cadena(std::string("fallo x\0y", 9))});
  esperar_programa(ejecutar_texto(g.texto()), "antes\nnulo\n", 1, "Quivrena: error de ejecucion: fallo x\n");
  Guion vacio;
  vacio.llamar_y_soltar(kFallar, {vacio.cadena("")});
  // An empty message still gives the whole prefix, its trailing space and a newline.
  esperar_programa(ejecutar_texto(vacio.texto()), "", 1, "Quivrena: error de ejecucion: \n");
  Guion no_cadena;
  // An argument that is not a text ends the program as a fatal error instead of producing a
  // failure line.
  no_cadena.llamar_y_soltar(kFallar, {no_cadena.entero(3)});
  esperar_fatal(ejecutar_texto(no_cadena.texto()));
}

// ---------------------------------------------------------------------------
// Natives 10 and 11: whole files.

TEST_F(SistemaWine, ArchivosEnteros) {
  DirectorioTemporal dir;
  dir.escribir("viejo.txt", "contenido anterior que es largo");
  // A zero byte, a "\r\n" pair and a byte that is not valid UTF-8 would expose text-mode
  // translation, early termination or decoding of the contents. Unlike paths, contents may be
  // arbitrary bytes.
  const std::string binario = std::string("a\0b\r\n\xFF", 6);
  Guion g;
  const uint32_t nombre = g.cadena("datos.bin");
  const uint32_t viejo = g.cadena("viejo.txt");
  // The literal is split because a hexadecimal escape takes every hex digit that follows: joined,
  // the "a" of "and" would become part of "\xB1".
  const uint32_t no_ascii = g.cadena("\xC3\xB1" "and\xC3\xBA.txt");
  g.imprimir(kEscribir, {nombre, g.cadena(binario)})
      .llamar(kLeer, {nombre})
      .lineas("CALL_NATIVE 1 1\nCALL_NATIVE 0 1\nPOP")
      .imprimir(kEscribir, {viejo, g.cadena("")})
      .llamar(kLeer, {viejo})
      .lineas("CALL_NATIVE 1 1\nCALL_NATIVE 0 1\nPOP")
      .imprimir(kEscribir, {no_ascii, g.cadena("hola")})
      .imprimir(kLeer, {no_ascii});
  // Writing returns the number of bytes written, so each write prints 6, 0 or 4. The 0 read back
  // from viejo.txt shows that overwriting with an empty text truncates the longer old contents.
  esperar_programa(ejecutar_texto(g.texto(), en_directorio(dir)), "6\n6\n0\n0\n4\nhola\n");
  EXPECT_EQ(leer_archivo(dir.en("datos.bin")), binario);
  EXPECT_EQ(leer_archivo(dir.en("viejo.txt")), "");
  EXPECT_EQ(leer_archivo(dir.en("\xC3\xB1" "and\xC3\xBA.txt")), "hola");
}

TEST_F(SistemaWine, ArchivoEnteroDeDieciseisMiB) {
  DirectorioTemporal dir;
  // 16777216 bytes is the largest size that is read; "demasiado" holds one byte more and must end
  // the program.
  std::string grande(16777216, 'g');
  grande.back() = 'Z';
  dir.escribir("grande", grande);
  dir.escribir("demasiado", grande + "!");
  Guion g;
  const uint32_t nombre = g.cadena("grande");
  // Asking for a canonical path after the big read checks that the program can still work with so
  // much data loaded. Both lines must be printed before the oversized read ends it.
  g.llamar(kLeer, {nombre}).lineas("CALL_NATIVE 1 1\nCALL_NATIVE 0 1\nPOP").imprimir(kRuta, {nombre});
  g.imprimir(kLeer, {g.cadena("demasiado")});
  esperar_fatal(ejecutar_texto(g.texto(), en_directorio(dir)),
                "16777216\n" + en_z(dir.ruta()) + "/grande\n");
}

TEST_F(SistemaWine, ArchivosQueTerminanElPrograma) {
  DirectorioTemporal dir;
  ASSERT_EQ(mkdir(dir.en("sub").c_str(), 0755), 0);
  // Whole-file natives have no error code to return: a missing file ends the program just as a
  // malformed path does. The path of 4096 bytes is one over the accepted length.
  struct Caso {
    const char* nombre;
    int nativa;
    std::string ruta;
  } casos[] = {
      {"leer un archivo que falta", kLeer, "falta"},
      {"leer un directorio", kLeer, "sub"},
      {"escribir en un directorio que falta", kEscribir, "no/hay"},
      {"ruta vacia", kLeer, ""},
      {"ruta de 4096 bytes", kEscribir, std::string(4096, 'r')},
      {"ruta con byte 0", kEscribir, std::string("a\0b", 3)},
      {"ruta que no es UTF-8", kEscribir, "a\xFF"},
  };
  for (const Caso& c : casos) {
    // Every case needs its own program, because the first fatal error ends the run.
    Guion g;
    const uint32_t aviso = g.cadena("empieza");
    g.imprimir(kImprimir, {aviso});
    if (c.nativa == kLeer) {
      g.imprimir(kLeer, {g.cadena(c.ruta)});
    } else {
      g.imprimir(kEscribir, {g.cadena(c.ruta), g.cadena("x")});
    }
    SCOPED_TRACE(c.nombre);
    // The expected output proves that the program started and that text printed before the fatal
    // error is not lost. Nothing may follow it.
    esperar_fatal(ejecutar_texto(g.texto(), en_directorio(dir)), "empieza\nnulo\n");
  }
  // The path "a\0b" must be refused whole. Cutting it at the zero byte would have created a file
  // named "a".
  EXPECT_FALSE(existe(dir.en("a")));
}

// ---------------------------------------------------------------------------
// Native 21: canonical paths.

TEST_F(SistemaWine, RutasCanonicas) {
  DirectorioTemporal dir;
  ASSERT_EQ(mkdir(dir.en("sub").c_str(), 0755), 0);
  dir.escribir("sub/f.txt", "diez bytes");
  dir.escribir("\xC3\xA9t\xC3\xA9.txt", "");
  Guion g;
  // Separators may be mixed and ".." is resolved, so the relative, backslashed and absolute
  // spellings of the file all print the same path.
  g.imprimir(kRuta, {g.cadena("sub/f.txt")})
      .imprimir(kRuta, {g.cadena("sub\\..\\sub\\f.txt")})
      .imprimir(kRuta, {g.cadena("\xC3\xA9t\xC3\xA9.txt")})
      .imprimir(kRuta, {g.cadena(en_z(dir.ruta()) + "/sub/f.txt")})
      .imprimir(kRuta, {g.cadena("sub")});
  const std::string base = en_z(dir.ruta());
  // Four lines are expected for five calls: the last path, "sub", is a directory and ends the
  // program.
  esperar_fatal(ejecutar_texto(g.texto(), en_directorio(dir)),
                base + "/sub/f.txt\n" + base + "/sub/f.txt\n" + base + "/\xC3\xA9t\xC3\xA9.txt\n" + base +
                    "/sub/f.txt\n");
  Guion falta;
  falta.imprimir(kRuta, {falta.cadena("no-existe")});
  esperar_fatal(ejecutar_texto(falta.texto(), en_directorio(dir)));
}

// ---------------------------------------------------------------------------
// Natives 22 to 25: directories, delete and rename.

TEST_F(SistemaWine, DirectoriosYBorrado) {
  DirectorioTemporal dir;
  Guion g;
  const uint32_t d = g.cadena("d"), f = g.cadena("d/f"), falta = g.cadena("falta");
  // The order matters: the file inside "d" makes the first removal fail, and deleting it lets the
  // second succeed. Failures come back as negated Windows error codes, so the program goes on.
  g.imprimir(kCrearDir, {d})
      .imprimir(kCrearDir, {d})                      // -183: already exists
      .imprimir(kEscribir, {f, g.cadena("x")})
      .imprimir(kQuitarDir, {d})                     // -145: not empty
      .imprimir(kBorrar, {f})
      .imprimir(kBorrar, {f})                        // -2
      .imprimir(kQuitarDir, {d})
      .imprimir(kQuitarDir, {falta})                 // -2
      .imprimir(kCrearDir, {g.cadena("no/hay")})     // -3: path not found
      .imprimir(kCrearDir, {g.cadena("\xE2\x82\xAC")});
  // The 1 in third place is the byte count of the write; the other non-negative results are the 0
  // of success.
  esperar_programa(ejecutar_texto(g.texto(), en_directorio(dir)), "0\n-183\n1\n-145\n0\n-2\n0\n-2\n-3\n0\n");
  EXPECT_FALSE(existe(dir.en("d")));
  EXPECT_TRUE(existe(dir.en("\xE2\x82\xAC")));
}

TEST_F(SistemaWine, Renombrar) {
  DirectorioTemporal dir;
  dir.escribir("a", "AAA");
  dir.escribir("b", "BBB");
  ASSERT_EQ(mkdir(dir.en("sub").c_str(), 0755), 0);
  Guion g;
  const uint32_t a = g.cadena("a"), b = g.cadena("b");
  // Renaming onto the existing directory "sub" must fail, but the code is left open: the script
  // pushes 0 after the result and prints whether the result is less than 0.
  g.imprimir(kRenombrar, {a, b})                              // replaces b
      .imprimir(kRenombrar, {a, b})                           // -2: a is gone
      .imprimir(kRenombrar, {b, g.cadena("sub/\xC3\xA7")})    // into a directory
      .llamar(kRenombrar, {g.cadena("sub/\xC3\xA7"), g.cadena("sub")})
      .lineas("PUSH_CONST " + std::to_string(g.entero(0)) + "\nLT\nCALL_NATIVE 0 1\nPOP");
  esperar_programa(ejecutar_texto(g.texto(), en_directorio(dir)), "0\n-2\n0\nverdadero\n");
  EXPECT_FALSE(existe(dir.en("a")));
  EXPECT_FALSE(existe(dir.en("b")));
  // The contents are those of "a", which first replaced "b" and was then moved into the directory.
  EXPECT_EQ(leer_archivo(dir.en("sub/\xC3\xA7")), "AAA");
}

// ---------------------------------------------------------------------------
// Native 26: file status.

TEST_F(SistemaWine, EstadoDeArchivo) {
  DirectorioTemporal dir;
  dir.escribir("diez", "0123456789");
  dir.escribir("vacio", "");
  dir.escribir("solo", "abc");
  // Removing the write permission is what makes wine report the file as read-only, seen below as
  // mode 0100444.
  ASSERT_EQ(chmod(dir.en("solo").c_str(), 0444), 0);
  ASSERT_EQ(mkdir(dir.en("sub").c_str(), 0755), 0);
  Guion g;
  g.imprimir(kEstado, {g.cadena("diez")})
      .imprimir(kEstado, {g.cadena("vacio")})
      .imprimir(kEstado, {g.cadena("solo")})
      .imprimir(kEstado, {g.cadena("sub")})
      .imprimir(kEstado, {g.cadena("falta")})
      .imprimir(kEstado, {g.cadena("no/hay/nada")});
  const auto antes = std::chrono::system_clock::now();
  const ResultadoPrograma r = ejecutar_texto(g.texto(), en_directorio(dir));
  ASSERT_TRUE(r.traducido());
  ASSERT_EQ(r.estado(), 0) << ::testing::PrintToString(r);
  const std::vector<std::string> l = lineas_de(r.salida());
  ASSERT_EQ(l.size(), 6u) << r.salida();
  // The reference time is taken before translation and execution, and the files are older still,
  // so the comparison below allows 120 seconds either way.
  const int64_t ahora = std::chrono::duration_cast<std::chrono::seconds>(antes.time_since_epoch()).count();
  // The fields are mode, size, two fixed -1 values, and the write time as seconds and nanoseconds.
  const std::regex forma(R"(\[(\d+), (\d+), -1, -1, (\d+), (\d+)\])");
  const struct {
    // Modes are octal and reflect only file or directory and read-only or not: the directory made
    // with 0755 is reported as 040777.
    int64_t modo, tamano;
  } esperados[] = {{0100666, 10}, {0100666, 0}, {0100444, 3}, {040777, 0}};
  for (size_t k = 0; k < 4; ++k) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(l[k], m, forma)) << l[k];
    EXPECT_EQ(std::stoll(m[1]), esperados[k].modo) << l[k];
    EXPECT_EQ(std::stoll(m[2]), esperados[k].tamano) << l[k];
    EXPECT_NEAR(static_cast<double>(std::stoll(m[3])), static_cast<double>(ahora), 120.0) << l[k];
    const int64_t ns = std::stoll(m[4]);
    // Windows file times count units of 100 ns, so the fraction is a multiple of 100 and cannot
    // exceed 999999900.
    EXPECT_LE(ns, 999999900) << l[k];
    EXPECT_EQ(ns % 100, 0) << l[k];
  }
  EXPECT_EQ(l[4], "-2");
  EXPECT_EQ(l[5], "-3");
}

TEST_F(SistemaWine, EstadoDeArchivoSigueElTiempoDeEscritura) {
  DirectorioTemporal dir;
  const std::string ruta = dir.escribir("viejo", "x");
  struct timespec tiempos[2] = {{0, 0}, {0, 0}};
  tiempos[0].tv_sec = tiempos[1].tv_sec = 1000000000;  // 2001-09-09
  // Only the modification time gets a fraction, so a native that reported the access time would
  // print 0 in the last field. 123456789 is cut to 123456700, a whole number of 100 ns units.
  tiempos[1].tv_nsec = 123456789;
  tiempos[0].tv_nsec = 0;
  ASSERT_EQ(utimensat(AT_FDCWD, ruta.c_str(), tiempos, 0), 0);
  Guion g;
  g.imprimir(kEstado, {g.cadena("viejo")});
  // 33206 is 0100666 in octal, a writable regular file.
  esperar_programa(ejecutar_texto(g.texto(), en_directorio(dir)), "[33206, 1, -1, -1, 1000000000, 123456700]\n");
}

// ---------------------------------------------------------------------------
// Native 27: listing.

TEST_F(SistemaWine, Listado) {
  DirectorioTemporal dir;
  ASSERT_EQ(mkdir(dir.en("d").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(dir.en("d/sub").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(dir.en("vacio").c_str(), 0755), 0);
  dir.escribir("d/uno.txt", "1");
  dir.escribir("d/.oculto", "");
  dir.escribir("d/\xC3\xB1u", "");
  Guion g;
  // The two spellings of "d", with and without the final slash, must list the same names. A file,
  // a wildcard and a missing directory return codes instead of a list.
  g.imprimir(kListar, {g.cadena("d")})
      .imprimir(kListar, {g.cadena("d/")})
      .imprimir(kListar, {g.cadena("vacio")})
      .imprimir(kListar, {g.cadena("d/uno.txt")})  // -267
      .imprimir(kListar, {g.cadena("d/*")})        // -123
      .imprimir(kListar, {g.cadena("?\xFF")})      // -123 before the UTF-8 check
      .imprimir(kListar, {g.cadena("falta")})      // -3 or -2
      .imprimir(kListar, {g.cadena(".")});
  const ResultadoPrograma r = ejecutar_texto(g.texto(), en_directorio(dir));
  ASSERT_TRUE(r.traducido());
  ASSERT_EQ(r.estado(), 0) << ::testing::PrintToString(r);
  const std::vector<std::string> l = lineas_de(r.salida());
  ASSERT_EQ(l.size(), 8u) << r.salida();
  // The names are in byte order, so the non-ASCII one comes last. The listing order itself is not
  // promised, which is why the results are sorted before comparing. ".oculto" must appear, while
  // "." and ".." must not.
  const std::vector<std::string> nombres = {".oculto", "sub", "uno.txt", "\xC3\xB1u"};
  for (size_t k : {0u, 1u}) {
    std::vector<std::string> vistos = elementos(l[k]);
    std::sort(vistos.begin(), vistos.end());
    EXPECT_EQ(vistos, nombres) << l[k];
  }
  EXPECT_EQ(l[2], "[]");
  EXPECT_EQ(l[3], "-267");
  EXPECT_EQ(l[4], "-123");
  EXPECT_EQ(l[5], "-123");
  EXPECT_TRUE(l[6] == "-3" || l[6] == "-2") << l[6];
  std::vector<std::string> actual = elementos(l[7]);
  std::sort(actual.begin(), actual.end());
  EXPECT_EQ(actual, (std::vector<std::string>{"d", "vacio"}));
}

TEST_F(SistemaWine, ListadoDeCuatroMilNoventaYSeisNombres) {
  DirectorioTemporal dir;
  ASSERT_EQ(mkdir(dir.en("justo").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(dir.en("demasiados").c_str(), 0755), 0);
  for (int k = 0; k < 4097; ++k) {
    const std::string n = "/" + std::to_string(k);
    // The loop runs 4097 times; skipping the last turn here leaves "justo" with exactly 4096 names
    // and "demasiados" with one more.
    if (k < 4096) dir.escribir("justo" + n, "");
    dir.escribir("demasiados" + n, "");
  }
  Guion g;
  g.llamar(kListar, {g.cadena("justo")})
      .lineas("CALL_NATIVE 1 1\nCALL_NATIVE 0 1\nPOP")
      .imprimir(kListar, {g.cadena("demasiados")});
  // One name over the limit gives the code -75 and no partial list, and the program does not end.
  esperar_programa(ejecutar_texto(g.texto(), en_directorio(dir)), "4096\n-75\n");
}

// ---------------------------------------------------------------------------
// Natives 22 to 27: the path rule ends the program.

TEST_F(SistemaWine, ReglaDeRuta) {
  DirectorioTemporal dir;
  // 4095 bytes is the longest path the rule accepts; the table below uses 4096 to break it.
  const std::string largo(4095, 'p');
  Guion bien;
  bien.imprimir(kEstado, {bien.cadena(largo)}).imprimir(kCrearDir, {bien.cadena(largo)});
  const ResultadoPrograma r = ejecutar_texto(bien.texto(), en_directorio(dir));
  ASSERT_EQ(r.estado(), 0) << ::testing::PrintToString(r);
  // Too long for the system, but converted and asked.
  for (const std::string& l : lineas_de(r.salida())) EXPECT_LT(std::stoll(l), 0) << l;

  // One broken path per native, each kind of fault in turn.
  const struct {
    // "\xC0\xAF" is an overlong encoding and "\xED\xA0\x80" an encoded surrogate. Both look like
    // multi-byte sequences but are invalid UTF-8.
    int nativa;
    std::string ruta;
  } casos[] = {
      {kCrearDir, ""},
      {kBorrar, std::string(4096, 'p')},
      {kQuitarDir, std::string("a\0", 2)},
      {kEstado, "\xC0\xAF"},
      {kListar, ""},
      {kChdir, std::string(4096, 'q')},
      {kRenombrar, "\xED\xA0\x80"},
  };
  for (const auto& c : casos) {
    Guion g;
    g.imprimir(kImprimir, {g.cadena("ok")});
    if (c.nativa == kRenombrar) {
      // The broken path goes second to check that both arguments are examined. "x" does not exist,
      // so a fatal error instead of -2 also shows that the check comes before the rename is tried.
      g.imprimir(kRenombrar, {g.cadena("x"), g.cadena(c.ruta)});
    } else {
      g.imprimir(c.nativa, {g.cadena(c.ruta)});
    }
    SCOPED_TRACE(c.nativa);
    esperar_fatal(ejecutar_texto(g.texto(), en_directorio(dir)), "ok\nnulo\n");
  }
}

// ---------------------------------------------------------------------------
// Natives 35 to 37: clocks.

TEST_F(SistemaWine, Relojes) {
  // The difference of the two monotonic readings is compared in the program.
  Guion g;
  const uint32_t cincuenta = g.entero(50), millones = g.entero(50000000), cero = g.entero(0);
  // Four lines result: the Unix time in milliseconds, the 0 returned by the sleep, whether the two
  // readings differ by at least 50000000 ns, and whether the first reading is above 0.
  g.imprimir(kUnix, {})
      .llamar(kMonotonico, {})
      .lineas("STORE_LOCAL 0\nPOP")
      .imprimir(kDormir, {cincuenta})
      .llamar(kMonotonico, {})
      .lineas("STORE_LOCAL 1\nPOP\nLOAD_LOCAL 1\nLOAD_LOCAL 0\nSUB\nPUSH_CONST " + std::to_string(millones) +
              "\nGE\nCALL_NATIVE 0 1\nPOP\nLOAD_LOCAL 0\nPUSH_CONST " + std::to_string(cero) +
              "\nGT\nCALL_NATIVE 0 1\nPOP");
  // The script stores its readings in locals 0 and 1, so two are requested.
  const std::string t = g.texto(2);
  const auto antes = std::chrono::system_clock::now();
  const ResultadoPrograma r = ejecutar_texto(t);
  const auto despues = std::chrono::system_clock::now();
  ASSERT_EQ(r.estado(), 0) << ::testing::PrintToString(r);
  const std::vector<std::string> l = lineas_de(r.salida());
  ASSERT_EQ(l.size(), 4u) << r.salida();
  const auto ms = [](auto t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
  };
  // The program's clock reading must fall between the two host readings, with one second of slack
  // at each end.
  EXPECT_GE(std::stoll(l[0]), ms(antes) - 1000);
  EXPECT_LE(std::stoll(l[0]), ms(despues) + 1000);
  EXPECT_EQ(l[1], "0");
  EXPECT_EQ(l[2], "verdadero") << "slept at least 50 ms by the monotonic clock";
  EXPECT_EQ(l[3], "verdadero");
}

TEST_F(SistemaWine, DormirLimites) {
  Guion g;
  // 86400001 is one millisecond more than 24 hours (24 * 3600 * 1000 = 86400000) and ends the
  // program, as a negative time does.
  g.imprimir(kDormir, {g.entero(0)}).imprimir(kDormir, {g.entero(86400001)});
  esperar_fatal(ejecutar_texto(g.texto()), "0\n");
  Guion negativo;
  negativo.imprimir(kDormir, {negativo.entero(-1)});
  esperar_fatal(ejecutar_texto(negativo.texto()));
}

// ---------------------------------------------------------------------------
// Native 38: environment.

TEST_F(SistemaWine, Entorno) {
  Guion g;
  // Names must match exactly: another letter case or a mere prefix gives nulo, although Windows
  // itself ignores case. The empty variable is measured, giving 0, to tell it from a missing one.
  g.imprimir(kEntorno, {g.cadena("QV_PRUEBA")})
      .imprimir(kEntorno, {g.cadena("qv_prueba")})
      .imprimir(kEntorno, {g.cadena("QV_PRUEB")})
      .imprimir(kEntorno, {g.cadena("QV_NO_PUESTA")})
      .imprimir(kEntorno, {g.cadena("QV_\xC3\x91")})
      .llamar(kEntorno, {g.cadena("QV_VACIA")})
      .lineas("CALL_NATIVE 1 1\nCALL_NATIVE 0 1\nPOP")
      .imprimir(kEntorno, {g.cadena("QV_IGUAL")});
  OpcionesPrograma o;
  o.wine.entorno = {{"QV_PRUEBA", "valor \xC3\xB1 \xF0\x9F\x98\x80"},
                    {"QV_\xC3\x91", "e\xC3\xB1" "e"},
                    {"QV_VACIA", ""},
                    {"QV_IGUAL", "a=b"}};
  esperar_programa(ejecutar_texto(g.texto(), o),
                   "valor \xC3\xB1 \xF0\x9F\x98\x80\nnulo\nnulo\nnulo\ne\xC3\xB1" "e\n0\na=b\n");
  // An empty name or one containing "=" is a fatal error, not a missing variable.
  for (const std::string& nombre : {std::string("A=B"), std::string(), std::string("=")}) {
    Guion malo;
    malo.imprimir(kImprimir, {malo.cadena("ok")}).imprimir(kEntorno, {malo.cadena(nombre)});
    esperar_fatal(ejecutar_texto(malo.texto(), o), "ok\nnulo\n");
  }
}

// ---------------------------------------------------------------------------
// Natives 39 and 40: working directory.

TEST_F(SistemaWine, DirectorioDeTrabajo) {
  DirectorioTemporal dir;
  ASSERT_EQ(mkdir(dir.en("sub").c_str(), 0755), 0);
  Guion g;
  g.imprimir(kCwd, {})
      .imprimir(kChdir, {g.cadena("sub")})
      .imprimir(kCwd, {})
      .imprimir(kChdir, {g.cadena("no-existe")})
      .imprimir(kCwd, {})
      .imprimir(kEscribir, {g.cadena("aqui"), g.cadena("x")})
      .imprimir(kChdir, {g.cadena("..")})
      .imprimir(kCwd, {});
  std::string base = en_z(dir.ruta());
  // The working directory is reported with backslashes, unlike the canonical paths of native 21,
  // so the expected base is converted.
  std::replace(base.begin(), base.end(), '/', '\\');
  // The failed change returns -2 and leaves the directory as it was: the next line is still
  // "\\sub". The 1 is the byte written to "aqui".
  esperar_programa(ejecutar_texto(g.texto(), en_directorio(dir)),
                   base + "\n0\n" + base + "\\sub\n-2\n" + base + "\\sub\n1\n0\n" + base + "\n");
  // The relative write must follow the directory set by the program, not the one it was started
  // in.
  EXPECT_TRUE(existe(dir.en("sub/aqui")));
}

// ---------------------------------------------------------------------------
// Native 41: system facts.

TEST_F(SistemaWine, HechosDelSistema) {
  Guion g;
  for (int64_t n = 0; n <= 4; ++n) g.imprimir(kSistema, {g.entero(n)});
  // 5 is past the last valid selector and ends the program, hence exit status 1 and five lines for
  // six calls. The error output stays empty, unlike after native 14.
  g.imprimir(kSistema, {g.entero(5)});
  const ResultadoPrograma r = ejecutar_texto(g.texto());
  ASSERT_EQ(r.estado(), 1) << ::testing::PrintToString(r);
  EXPECT_EQ(r.errores(), "");
  const std::vector<std::string> l = lineas_de(r.salida());
  ASSERT_EQ(l.size(), 5u) << r.salida();
  EXPECT_EQ(l[0], "Windows");
  EXPECT_FALSE(l[1].empty());
  EXPECT_TRUE(std::regex_match(l[2], std::regex(R"(\d+\.\d+)"))) << l[2];
  EXPECT_TRUE(std::regex_match(l[3], std::regex(R"(\d+\.\d+\.\d+)"))) << l[3];
  // Searching backwards from position 0 can only match at the start, so this is a prefix test:
  // "6.1" goes with "6.1.7601". The added dot keeps "6.1" from matching "6.10.1".
  EXPECT_EQ(l[3].rfind(l[2] + ".", 0), 0u) << l[2] << " / " << l[3];
  EXPECT_EQ(l[4], "x86_64");
}

// ---------------------------------------------------------------------------
// Natives 42 and 43: process ids.

TEST_F(SistemaWine, IdentificadoresDeProceso) {
  Guion g;
  // The process id is asked for again after the parent's to check that it stays the same.
  g.imprimir(kPid, {}).imprimir(kPpid, {}).imprimir(kPid, {});
  const ResultadoPrograma r = ejecutar_texto(g.texto());
  ASSERT_EQ(r.estado(), 0) << ::testing::PrintToString(r);
  const std::vector<std::string> l = lineas_de(r.salida());
  ASSERT_EQ(l.size(), 3u) << r.salida();
  const int64_t pid = std::stoll(l[0]), ppid = std::stoll(l[1]);
  EXPECT_GT(pid, 0);
  // Windows process ids are unsigned 32-bit values, so a large one must not come out negative.
  EXPECT_LE(pid, 0xFFFFFFFFll);
  EXPECT_EQ(l[2], l[0]);
  EXPECT_GE(ppid, 0) << "a process id (0 when started from the Unix shell)";
  EXPECT_NE(ppid, pid);
}

TEST_F(SistemaWine, PadreDeWindows) {
  // Two runs under one cmd.exe: the same parent, which is neither of them.
  Guion g;
  g.imprimir(kPid, {}).imprimir(kPpid, {});
  // The module is translated once and the image saved as a file, because cmd.exe has to start the
  // same program twice by path.
  const ResultadoPrograma t = traducir_zpc(modulo_de_texto(g.texto()));
  ASSERT_TRUE(t.traducido()) << t.traduccion.error;
  DirectorioTemporal dir;
  dir.escribir("p.exe", t.imagen);
  std::string exe = en_z(dir.en("p.exe"));
  // cmd.exe can take "/" for the start of a switch, so the path is given with backslashes.
  std::replace(exe.begin(), exe.end(), '/', '\\');
  // "&" runs the second program after the first whatever its result, both under the same shell.
  const wine::ResultadoWine r = wine::ejecutar_en_wine("cmd.exe", {"/c", exe + " & " + exe});
  ASSERT_EQ(r.estado, 0) << ::testing::PrintToString(r);
  std::vector<std::string> l = lineas_de(r.salida);
  for (std::string& s : l) {
    // Output here may carry "\r\n" line ends, and lineas_de keeps the "\r".
    if (!s.empty() && s.back() == '\r') s.pop_back();
  }
  ASSERT_EQ(l.size(), 4u) << r.salida;
  const int64_t pid1 = std::stoll(l[0]), ppid1 = std::stoll(l[1]), pid2 = std::stoll(l[2]), ppid2 = std::stoll(l[3]);
  // A Windows parent exists in this run, so 0 is not accepted as it is for a start from the Unix
  // shell.
  EXPECT_GT(ppid1, 0);
  EXPECT_EQ(ppid1, ppid2);
  EXPECT_NE(pid1, pid2);
  EXPECT_NE(ppid1, pid1);
  EXPECT_NE(ppid2, pid2);
}
