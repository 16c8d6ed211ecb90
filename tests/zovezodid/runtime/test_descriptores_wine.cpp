// File descriptors in real programs: modules translated by the built
// zovezodid and run under wine64, several checks per program.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/zovezodid/generador/programa_e2e.h"
#include "tests/zovezodid/runtime/guion_wine.h"

using namespace zovezodid::prueba;

namespace {

// Numbers of the natives as CALL_NATIVE takes them. Some programs below write 0, 14 and 29
// directly in their text, so a renumbering has to change those as well.
enum {
  kImprimir = 0, kAbrir = 29, kCerrar = 30, kLeer = 31, kEscribir = 32, kPosicionar = 33, kSincronizar = 34,
};

class DescriptoresWine : public ::testing::Test {
 protected:
  // Runs before the body of each test, ahead of any program being translated.
  void SetUp() override { exigir_runtime(); }
};

std::string contenido(const std::string& ruta) {
  // Binary mode keeps carriage returns and zero bytes, which the comparisons depend on. A file
  // that cannot be opened yields an empty string.
  std::ifstream in(ruta, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

// Writing, reading back with short counts and end of file, seeking from each
// origin, and the lowest free number taken again after a close.
TEST_F(DescriptoresWine, EscribirLeerYPosicionar) {
  DirectorioTemporal dir;
  Guion g;
  const uint32_t nuevo = g.cadena("nuevo.txt");
  // The program does not keep what the open returns. It uses the constants 3 and 4, which hold
  // because the lowest free number is always given.
  const uint32_t d3 = g.entero(3), d4 = g.entero(4);
  const uint32_t m0 = g.entero(0), m1 = g.entero(1), m2 = g.entero(2);
  // Each imprimir adds one native call and prints its result on a line. The file is written,
  // closed and reopened under the same number 3, then read in pieces that are moved about by
  // seeks.
  g.imprimir(kAbrir, {nuevo, m1})
      .imprimir(kEscribir, {d3, g.cadena(std::string("ab\0d\r\nef", 8))})
      .imprimir(kEscribir, {d3, g.cadena("")})
      .imprimir(kSincronizar, {d3})
      .imprimir(kCerrar, {d3})
      .imprimir(kAbrir, {nuevo, m0})
      .imprimir(kLeer, {d3, g.entero(3)})
      .imprimir(kLeer, {d3, g.entero(100)})
      .imprimir(kLeer, {d3, g.entero(100)})
      .imprimir(kLeer, {d3, m0})
      .imprimir(kPosicionar, {d3, m0, m2})
      .imprimir(kPosicionar, {d3, g.entero(-1), m0})
      .imprimir(kPosicionar, {d3, m1, m0})
      .imprimir(kLeer, {d3, g.entero(2)})
      .imprimir(kPosicionar, {d3, g.entero(-2), m1})
      .imprimir(kPosicionar, {d3, g.entero(-100), m1})
      .imprimir(kPosicionar, {d3, g.entero(-9), m2})
      .imprimir(kPosicionar, {d3, g.entero(-3), m2})
      .imprimir(kLeer, {d3, g.entero(10)})
      .imprimir(kPosicionar, {d3, g.entero(20), m0})
      .imprimir(kLeer, {d3, g.entero(10)})
      .imprimir(kPosicionar, {d3, m2, m0})
      .imprimir(kLeer, {d3, g.entero(1048576)})
      .imprimir(kAbrir, {nuevo, m2})
      .imprimir(kEscribir, {d4, g.cadena("XY")})
      .imprimir(kPosicionar, {d4, m0, m1})
      .imprimir(kCerrar, {d4})
      .imprimir(kCerrar, {d3})
      .imprimir(kCerrar, {d3});
  // The file has 8 bytes, so the end is at 8. After reading two bytes from position 1 the position
  // is 3, and -2 from there gives 1; -3 from the end gives 5, where the rest is a line feed and
  // "ef". Seeking to 20 succeeds although nothing can be read there. Strings with a zero byte are
  // built with their length, or they would be cut short.
  esperar_programa(ejecutar_texto(g.texto(), en_directorio(dir)),
                   "3\n8\n0\n0\n0\n"
                   "3\n" + std::string("ab\0\n", 4) + "d\r\nef\n\n\n"
                   "8\n-131\n1\n" + std::string("b\0\n", 3) + "1\n-131\n-131\n5\n"
                   "\nef\n20\n\n2\n" + std::string("\0d\r\nef\n", 7) +
                   "4\n2\n2\n0\n0\n-6\n");
  // Mode 2 opens without emptying, so "XY" replaces the first two bytes and the other six remain.
  EXPECT_EQ(contenido(dir.en("nuevo.txt")), std::string("XY\0d\r\nef", 8));
}

// Every open mode on existing and missing files, and objects that are not
// disk files.
TEST_F(DescriptoresWine, ModosDeApertura) {
  DirectorioTemporal dir;
  // Three files with known contents, to tell emptying, appending and refusing apart afterwards.
  dir.escribir("viejo.txt", "contenido viejo");
  dir.escribir("anexo.txt", "uno");
  dir.escribir("existe.txt", "queda");
  Guion g;
  const uint32_t d3 = g.entero(3);
  const uint32_t m0 = g.entero(0), m1 = g.entero(1), m2 = g.entero(2), m3 = g.entero(3), m4 = g.entero(4);
  const uint32_t falta = g.cadena("falta.txt");
  // The seven opens at the start all fail. None may keep a number, because the calls that follow
  // count on the next good open being 3.
  g.imprimir(kAbrir, {falta, m0})
      .imprimir(kAbrir, {falta, m2})
      .imprimir(kAbrir, {g.cadena("no/hay/dir.txt"), m1})
      .imprimir(kAbrir, {g.cadena("existe.txt"), m4})
      .imprimir(kAbrir, {g.cadena("NUL"), m0})
      .imprimir(kAbrir, {g.cadena("NUL"), m1})
      .imprimir(kAbrir, {g.cadena("."), m0})
      // Emptied by mode 1.
      .imprimir(kAbrir, {g.cadena("viejo.txt"), m1})
      .imprimir(kEscribir, {d3, g.cadena("n")})
      .imprimir(kCerrar, {d3})
      // Mode 3: every write at the end, even after a seek.
      .imprimir(kAbrir, {g.cadena("anexo.txt"), m3})
      .imprimir(kEscribir, {d3, g.cadena("-dos")})
      .imprimir(kPosicionar, {d3, m0, m0})
      .imprimir(kEscribir, {d3, g.cadena("-tres")})
      .imprimir(kCerrar, {d3})
      // Mode 3 creates a missing file, mode 4 a new one.
      .imprimir(kAbrir, {g.cadena("creado.txt"), m3})
      .imprimir(kCerrar, {d3})
      .imprimir(kAbrir, {g.cadena("exclusivo.txt"), m4})
      .imprimir(kEscribir, {d3, g.cadena("e")})
      // Reading a descriptor opened for writing only.
      .llamar(kLeer, {d3, g.entero(4)})
      .lineas("PUSH_CONST " + std::to_string(g.entero(0)) + "\nLT\nCALL_NATIVE 0 1\nPOP")
      .imprimir(kCerrar, {d3})
      // Writing and flushing a descriptor opened for reading only.
      .imprimir(kAbrir, {g.cadena("existe.txt"), m0})
      .imprimir(kEscribir, {d3, g.cadena("x")})
      .imprimir(kSincronizar, {d3})
      .imprimir(kCerrar, {d3});
  // NUL does open, but it is not a disk file and gives -50, while the directory is refused by the
  // open with -5. The read on a descriptor opened for writing is only compared with 0, so its line
  // is "verdadero" and not a particular code.
  esperar_programa(ejecutar_texto(g.texto(), en_directorio(dir)),
                   "-2\n-2\n-3\n-80\n-50\n-50\n-5\n"
                   "3\n1\n0\n"
                   "3\n4\n0\n5\n0\n"
                   "3\n0\n"
                   "3\n1\nverdadero\n0\n"
                   "3\n-5\n-5\n0\n");
  EXPECT_EQ(contenido(dir.en("viejo.txt")), "n");
  // The seek to 0 succeeds and prints 0, yet the following five bytes land after "-dos".
  EXPECT_EQ(contenido(dir.en("anexo.txt")), "uno-dos-tres");
  EXPECT_EQ(contenido(dir.en("creado.txt")), "");
  EXPECT_EQ(contenido(dir.en("exclusivo.txt")), "e");
  // Neither the refused open in mode 4 nor the write through a read-only descriptor may change it.
  EXPECT_EQ(contenido(dir.en("existe.txt")), "queda");
}

// The standard descriptors: written and read through their handles, closed
// once and then gone; seeking a pipe is refused.
TEST_F(DescriptoresWine, DescriptoresEstandar) {
  Guion g;
  const uint32_t d0 = g.entero(0), d1 = g.entero(1), d2 = g.entero(2);
  const uint32_t cero = g.entero(0), diez = g.entero(10);
  // Descriptor 2 is closed halfway so that every later native on it must give -6, while 1 stays
  // open to print the results.
  g.imprimir(kEscribir, {d1, g.cadena("hola\n")})
      .imprimir(kEscribir, {d2, g.cadena("al error")})
      .imprimir(kLeer, {d0, diez})
      .imprimir(kPosicionar, {d1, cero, cero})
      .imprimir(kCerrar, {d2})
      .imprimir(kCerrar, {d2})
      .imprimir(kEscribir, {d2, g.cadena("x")})
      .imprimir(kLeer, {d2, diez})
      .imprimir(kPosicionar, {d2, cero, cero})
      .imprimir(kSincronizar, {d2})
      .imprimir(kCerrar, {d0})
      .imprimir(kLeer, {d0, diez})
      .imprimir(kCerrar, {g.entero(256)})
      .imprimir(kCerrar, {g.entero(2147483647)})
      .imprimir(kLeer, {g.entero(255), diez})
      .imprimir(kEscribir, {g.entero(3), g.cadena("x")})
      .imprimir(kPosicionar, {g.entero(300), cero, cero})
      .imprimir(kSincronizar, {g.entero(40)});
  OpcionesPrograma o;
  // Longer than the ten bytes asked for, so the read returns "entrada la" and leaves the rest.
  o.entrada = "entrada larga de mas";
  // The text "hola" appears before its own count, 5, because the native writes it first and the
  // result is printed afterwards. The other text goes to the error output and leaves just its 8
  // here.
  esperar_programa(ejecutar_texto(g.texto(), o),
                   "hola\n5\n8\nentrada la\n-1\n0\n-6\n-6\n-6\n-6\n-6\n0\n-6\n-6\n-6\n-6\n-6\n-6\n-6\n",
                   0, "al error");
  // A pipe whose writer has closed reads as the end of the file.
  Guion vacio;
  // Two reads, to show that the end of the file is reported again and not once. Each prints an
  // empty text, which is a bare line feed.
  vacio.imprimir(kLeer, {vacio.entero(0), vacio.entero(10)}).imprimir(kLeer, {vacio.entero(0), vacio.entero(10)});
  OpcionesPrograma tuberia;
  tuberia.wine.entrada_tuberia = true;
  esperar_programa(ejecutar_texto(vacio.texto(), tuberia), "\n\n");
}

// All of 3 to 255 open: the next open gives -4 and opens nothing; closing 7
// makes 7 the next number.
TEST_F(DescriptoresWine, TablaLlena) {
  DirectorioTemporal dir;
  dir.escribir("f.txt", "f");
  Guion g;
  const uint32_t ruta = g.cadena("f.txt"), modo = g.entero(0);
  // The limit of the loop: numbers 3 to 255 make 255 - 3 + 1 = 253 opens.
  const uint32_t cero = g.entero(0), uno = g.entero(1), n = g.entero(253);
  const std::string abrir = "PUSH_CONST " + std::to_string(ruta) + "\nPUSH_CONST " + std::to_string(modo) +
                            "\nCALL_NATIVE 29 2\nCALL_NATIVE 0 1\nPOP\n";
  // Local 0 counts from 0 to 252 and the block opens once per turn. STORE_LOCAL leaves its value
  // on the stack, so a POP follows it; without that the stack would grow each turn. The open
  // repeated after @fin is number 254 and finds the table full.
  g.lineas("PUSH_CONST " + std::to_string(cero) + "\nSTORE_LOCAL 0\nPOP\n@otra:\nLOAD_LOCAL 0\nPUSH_CONST " +
           std::to_string(n) + "\nLT\nJMP_FALSO @fin\n" + abrir + "LOAD_LOCAL 0\nPUSH_CONST " +
           std::to_string(uno) + "\nADD\nSTORE_LOCAL 0\nPOP\nJMP @otra\n@fin:\n" + abrir);
  // Closing 7 prints 0, the next open takes the hole and prints 7, and the one after it finds the
  // table full again.
  g.imprimir(kCerrar, {g.entero(7)}).imprimir(kAbrir, {ruta, modo}).imprimir(kAbrir, {ruta, modo});
  std::string esperado;
  for (int d = 3; d <= 255; ++d) esperado += std::to_string(d) + "\n";
  esperado += "-4\n0\n7\n-4\n";
  esperar_programa(ejecutar_texto(g.texto(1), en_directorio(dir)), esperado);
}

// Broken contracts end the program through fatal with nothing done.
TEST_F(DescriptoresWine, ContratosRotos) {
  struct Caso {
    const char* nombre;
    int nativa;
    std::vector<std::string> argumentos;  // constant lines
  };
  // Each row breaks one rule just past its limit where there is one: 1048577 is one above the
  // largest read, and 2147483648 is one above the largest descriptor number.
  const std::vector<Caso> casos = {
      {"modo 5", kAbrir, {"cadena \"a.txt\"", "entero 5"}},
      {"modo -1", kAbrir, {"cadena \"a.txt\"", "entero -1"}},
      {"modo real", kAbrir, {"cadena \"a.txt\"", "real 0.0"}},
      {"ruta vacia", kAbrir, {"cadena \"\"", "entero 1"}},
      {"ruta entero", kAbrir, {"entero 1", "entero 1"}},
      {"cerrar -1", kCerrar, {"entero -1"}},
      {"cerrar 2^31", kCerrar, {"entero 2147483648"}},
      {"cerrar cadena", kCerrar, {"cadena \"1\""}},
      {"leer de mas", kLeer, {"entero 0", "entero 1048577"}},
      {"leer -1", kLeer, {"entero 0", "entero -1"}},
      {"leer descriptor -1", kLeer, {"entero -1", "entero 1"}},
      {"escribir entero", kEscribir, {"entero 1", "entero 1"}},
      {"escribir descriptor real", kEscribir, {"real 1.0", "cadena \"x\""}},
      {"origen 3", kPosicionar, {"entero 1", "entero 0", "entero 3"}},
      {"origen -1", kPosicionar, {"entero 1", "entero 0", "entero -1"}},
      {"desplazamiento cadena", kPosicionar, {"entero 1", "cadena \"0\"", "entero 0"}},
      {"posicionar nulo", kPosicionar, {"entero 0", "entero 0", "entero 0"}},
      {"sincronizar -1", kSincronizar, {"entero -1"}},
  };
  DirectorioTemporal dir;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    // Constant 0 is the text printed first, so the arguments start at constant 1, which is why k +
    // 1 is pushed below.
    std::string texto = "cadena \"antes\"\n";
    for (const std::string& a : c.argumentos) texto += a + "\n";
    texto += "principal 0\nPUSH_CONST 0\nCALL_NATIVE 0 1\nPOP\n";
    for (size_t k = 0; k < c.argumentos.size(); ++k) {
      // "posicionar nulo" hands a nulo descriptor instead of its constant.
      if (std::string_view(c.nombre) == "posicionar nulo" && k == 0) {
        texto += "PUSH_NULO\n";
      } else {
        texto += "PUSH_CONST " + std::to_string(k + 1) + "\n";
      }
    }
    texto += "CALL_NATIVE " + std::to_string(c.nativa) + " " + std::to_string(c.argumentos.size()) +
             "\nCALL_NATIVE 0 1\nPOP\nPUSH_NULO\nRET\n";
    // Having "antes" as the entire output shows that the program started properly and that the
    // print after the native was never reached.
    esperar_fatal(ejecutar_texto(texto, en_directorio(dir)), "antes\n");
  }
}

// Standard output closed: every later native on descriptor 1 gives -6. The
// program checks each result itself and reports a mismatch through the
// failure line (native 14), as nothing can be printed any more.
TEST_F(DescriptoresWine, SalidaEstandarCerrada) {
  Guion g;
  const uint32_t d1 = g.entero(1), cero = g.entero(0), menos6 = g.entero(-6);
  // Numbers the messages and the labels, so each check jumps to a label of its own.
  int paso = 0;
  // Works on the result that llamar leaves on the stack, unlike imprimir, which prints it. The
  // counter is advanced while building the message, and the label that follows uses the same
  // number.
  auto comprobar = [&](uint32_t esperado) {
    const uint32_t mensaje = g.cadena("paso " + std::to_string(++paso));
    g.lineas("PUSH_CONST " + std::to_string(esperado) + "\nEQ\nJMP_VERDADERO @bien" + std::to_string(paso) +
             "\nPUSH_CONST " + std::to_string(mensaje) + "\nCALL_NATIVE 14 1\nPOP\n@bien" +
             std::to_string(paso) + ":");
  };
  // The first close succeeds and must give 0; from here on descriptor 1 is marked closed.
  g.llamar(kCerrar, {d1});
  comprobar(cero);
  g.llamar(kCerrar, {d1});
  comprobar(menos6);
  g.llamar(kEscribir, {d1, g.cadena("x")});
  comprobar(menos6);
  g.llamar(kLeer, {d1, g.entero(1)});
  comprobar(menos6);
  g.llamar(kPosicionar, {d1, cero, cero});
  comprobar(menos6);
  g.llamar(kSincronizar, {d1});
  comprobar(menos6);
  // Descriptor 2 is still open, so this text is the sign that the program got through all six
  // checks. The POP drops the count of the write.
  g.llamar(kEscribir, {g.entero(2), g.cadena("fin")}).lineas("POP");
  esperar_programa(ejecutar_texto(g.texto()), "", 0, "fin");
}
