// Programs translated by the stage drivers and run under wine64.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "tests/wine/directorio_temporal.h"

#include "tests/wine/ejecutar_wine.h"
#include "tests/zovezodid/etapas/modulos_etapas.h"

namespace zovezodid::prueba {
namespace {

const char* const kImprimir = " CALL_NATIVE 0 1\n POP\n";

void esperar(const wine::ResultadoWine& r, const std::string& salida, int estado = 0,
             const std::string& errores = "") {
  EXPECT_EQ(r.fallo_arnes, "");
  EXPECT_EQ(r.salida, salida);
  EXPECT_EQ(r.errores, errores);
  EXPECT_EQ(r.estado, estado);
}

wine::ResultadoWine correr(std::string_view etapa, const std::string& texto, int version = 0,
                           const std::vector<std::string>& argumentos = {}, const std::string& entrada = {},
                           const wine::OpcionesWine& opciones = {}) {
  return wine::ejecutar_imagen_en_wine(imagen_etapa(etapa, texto, version), argumentos, entrada, opciones);
}

TEST(ProgramasEtapas, ImprimeEnteroCadenaYSumaEnCadaEtapa) {
  const std::string t = programa("cadena \"hola\"\nentero 40\nentero 2\n",
                                 std::string(" PUSH_CONST 0\n") + kImprimir +
                                     " PUSH_CONST 1\n PUSH_CONST 2\n ADD\n" + kImprimir +
                                     " PUSH_VERDADERO\n" + kImprimir + " PUSH_NULO\n" + kImprimir);
  for (const char* e : {"etapa1", "etapa2", "etapa3", "etapa4", "etapa5a", "etapa5b", "etapa5c", "etapa5d"}) {
    SCOPED_TRACE(e);
    esperar(correr(e, t), "hola\n42\nverdadero\nnulo\n");
  }
}


// The inline type-name native of each stage, as far as its values go.
TEST(ProgramasEtapas, NombresDeTipo) {
  const std::string antes = "entero 5\ncadena \"c\"\nreal 1.5\n";
  const auto nombre = [](const std::string& valor) { return valor + " CALL_NATIVE 4 1\n" + kImprimir; };
  const std::string escalares =
      nombre(" PUSH_NULO\n") + nombre(" PUSH_FALSO\n") + nombre(" PUSH_CONST 0\n") + nombre(" PUSH_CONST 1\n");
  const std::string arreglo = nombre(" NEW_ARRAY 0\n"), mapa = nombre(" CALL_NATIVE 16 0\n");
  const std::string esperado = "nulo\nbooleano\nentero\ncadena\n";
  esperar(correr("etapa1", programa("entero 5\ncadena \"c\"\n", escalares)), esperado);
  esperar(correr("etapa2", programa("entero 5\ncadena \"c\"\n", escalares + arreglo)), esperado + "arreglo\n");
  esperar(correr("etapa3", programa("entero 5\ncadena \"c\"\n", escalares + arreglo + mapa)),
          esperado + "arreglo\nmapa\n");
  esperar(correr("etapa4", programa(antes, escalares + arreglo + mapa + nombre(" PUSH_CONST 2\n")), 2),
          esperado + "arreglo\nmapa\nreal\n");
}

// Integer faults end the program through fatal: status 1, nothing written.
TEST(ProgramasEtapas, AritmeticaYSusFallos) {
  const std::string pre = "entero 9223372036854775807\nentero 2\nentero 0\ncadena \"a\"\n";
  const std::string antes = std::string(" PUSH_CONST 1\n PUSH_CONST 1\n MUL\n NEG\n") + kImprimir;
  for (const char* e : {"etapa1", "etapa3", "etapa5d"}) {
    SCOPED_TRACE(e);
    esperar(correr(e, programa(pre, antes + " PUSH_CONST 0\n PUSH_CONST 1\n MUL\n" + kImprimir)), "-4\n", 1);
    esperar(correr(e, programa(pre, antes + " PUSH_CONST 1\n PUSH_CONST 2\n DIV\n" + kImprimir)), "-4\n", 1);
  }
  const std::string cadenas = programa(pre, std::string(" PUSH_CONST 3\n PUSH_CONST 3\n ADD\n") + kImprimir);
  esperar(correr("etapa1", cadenas), "", 1);
  esperar(correr("etapa2", cadenas), "aa\n");
}

TEST(ProgramasEtapas, CadenasYArreglos) {
  const std::string t = programa("cadena \"hola mundo\"\nentero 0\nentero 4\nentero 1\n",
                                 std::string(" PUSH_CONST 0\n PUSH_CONST 1\n PUSH_CONST 2\n CALL_NATIVE 9 3\n") +
                                     " PUSH_CONST 3\n NEW_ARRAY 2\n DUP\n PUSH_CONST 0\n CALL_NATIVE 2 2\n POP\n DUP\n"
                                     " CALL_NATIVE 1 1\n" + kImprimir + kImprimir +
                                     " PUSH_CONST 0\n PUSH_CONST 3\n INDEX\n" + kImprimir);
  for (const char* e : {"etapa2", "etapa3", "etapa4", "etapa5c"}) {
    SCOPED_TRACE(e);
    esperar(correr(e, t), "3\n[hola, 1, hola mundo]\no\n");
  }
}

TEST(ProgramasEtapas, Mapas) {
  const std::string t = programa(
      "cadena \"k\"\nentero 7\n",
      std::string(" CALL_NATIVE 16 0\n STORE_LOCAL 0\n POP\n LOAD_LOCAL 0\n PUSH_CONST 0\n PUSH_CONST 1\n SET_INDEX\n POP\n") +
          " LOAD_LOCAL 0\n PUSH_CONST 0\n INDEX\n" + kImprimir + " LOAD_LOCAL 0\n CALL_NATIVE 1 1\n" + kImprimir +
          " LOAD_LOCAL 0\n PUSH_CONST 0\n CALL_NATIVE 17 2\n" + kImprimir + " LOAD_LOCAL 0\n" + kImprimir,
      1);
  for (const char* e : {"etapa3", "etapa5a"}) {
    SCOPED_TRACE(e);
    esperar(correr(e, t), "7\n1\nverdadero\n<mapa>\n");
  }
}

// 200000 arreglos of 8 slots, about 38 MB, against a 16 MiB heap, while one
// arreglo that grows every thousandth turn stays alive in a local, or in a
// global (whose slot lies below base_pila, so the collector scans it).
std::string colector_con_vivo(const std::string& vivo) {
  return programa(
      "global g\nentero 0\nentero 200000\nentero 1000\nentero 1\nentero 199\n",
      " NEW_ARRAY 0\n STORE_" + vivo + "\n POP\n PUSH_CONST 0\n STORE_LOCAL 1\n POP\n"
      "@bucle:\n LOAD_LOCAL 1\n PUSH_CONST 1\n LT\n JMP_FALSO @fin\n"
      " PUSH_NULO\n PUSH_NULO\n PUSH_NULO\n PUSH_NULO\n PUSH_NULO\n PUSH_NULO\n PUSH_NULO\n PUSH_NULO\n NEW_ARRAY 8\n POP\n"
      " LOAD_LOCAL 1\n PUSH_CONST 2\n MOD\n PUSH_CONST 0\n EQ\n JMP_FALSO @sigue\n"
      " LOAD_" + vivo + "\n LOAD_LOCAL 1\n CALL_NATIVE 2 2\n POP\n"
      "@sigue:\n LOAD_LOCAL 1\n PUSH_CONST 3\n ADD\n STORE_LOCAL 1\n POP\n JMP @bucle\n"
      "@fin:\n LOAD_" + vivo + "\n CALL_NATIVE 1 1\n CALL_NATIVE 0 1\n POP\n"
      " LOAD_" + vivo + "\n PUSH_CONST 4\n INDEX\n CALL_NATIVE 0 1\n POP\n",
      2);
}

TEST(ProgramasEtapas, ColectorConEstructuraViva) {
  const std::string local = colector_con_vivo("LOCAL 0"), global = colector_con_vivo("GLOBAL 0");
  for (const char* e : {"etapa3", "etapa4", "etapa5b"}) {
    SCOPED_TRACE(e);
    esperar(correr(e, local), "200\n199000\n");
  }
  for (const char* e : {"etapa3", "etapa5d"}) {
    SCOPED_TRACE(std::string(e) + " global");
    esperar(correr(e, global), "200\n199000\n");
  }
  // Stage 2 never frees: its 16 MiB run out.
  esperar(correr("etapa2", local), "", 1);
}

// At most 128 active calls: fn:0 and 127 nested calls run, one more is fatal.
TEST(ProgramasEtapas, CientoVeintiochoLlamadasActivas) {
  const auto recursion = [](int n) {
    return programa("entero 0\nentero 1\nentero " + std::to_string(n) +
                        "\nfuncion baja 1 1\n LOAD_LOCAL 0\n PUSH_CONST 0\n EQ\n JMP_FALSO @sigue\n PUSH_CONST 0\n RET\n"
                        "@sigue:\n LOAD_LOCAL 0\n PUSH_CONST 1\n SUB\n CALL baja 1\n RET\n",
                    std::string(" PUSH_CONST 2\n CALL baja 1\n") + kImprimir);
  };
  for (const char* e : {"etapa1", "etapa2", "etapa3", "etapa5d"}) {
    SCOPED_TRACE(e);
    esperar(correr(e, recursion(126)), "0\n");
    esperar(correr(e, recursion(127)), "", 1);
  }
}

std::string g17(double x) {
  char b[64];
  std::snprintf(b, sizeof b, "%.17g", x);
  return b;
}

TEST(ProgramasEtapas, RealesComoPorcientoPunto17g) {
  const std::vector<double> valores = {0.0, -0.0, 0.1, 0.5, 2.5, 100.0, 0.0001, 0.00001, 1e16, 1e17, 9223372036854775808.0,
                                       1e100, 1.7976931348623157e308, 4.9406564584124654e-324, 1e-305, 123.456};
  std::string constantes, cuerpo, esperado;
  for (size_t i = 0; i < valores.size(); ++i) {
    uint64_t bits;
    std::memcpy(&bits, &valores[i], 8);
    constantes += "real_bits " + std::to_string(bits) + "\n";
    cuerpo += " PUSH_CONST " + std::to_string(i) + "\n" + kImprimir;
    esperado += g17(valores[i]) + "\n";
  }
  // 1 / 3 and [1.5, 2].
  const size_t k = valores.size();
  constantes += "real 1\nreal 3\nreal 1.5\nentero 2\n";
  cuerpo += " PUSH_CONST " + std::to_string(k) + "\n PUSH_CONST " + std::to_string(k + 1) + "\n DIV\n" + kImprimir;
  cuerpo += " PUSH_CONST " + std::to_string(k + 2) + "\n PUSH_CONST " + std::to_string(k + 3) + "\n NEW_ARRAY 2\n" + kImprimir;
  esperado += g17(1.0 / 3.0) + "\n[1.5, 2]\n";
  for (const char* e : {"etapa4", "etapa5a"}) {
    SCOPED_TRACE(e);
    esperar(correr(e, programa(constantes, cuerpo), 2), esperado);
  }
  // A real operand of an integer operation is fatal.
  esperar(correr("etapa4", programa("real 1.5\nentero 2\n", std::string(" PUSH_CONST 1\n PUSH_CONST 0\n ADD\n") + kImprimir)),
          "", 1);
}

TEST(ProgramasEtapas, ConversionDeTexto) {
  const std::string t = programa("entero -42\ncadena \"123\"\ncadena \"2.5\"\nentero 1\ncadena \"x\"\n",
                                 std::string(" PUSH_CONST 0\n CALL_NATIVE 5 1\n") + kImprimir +
                                     " PUSH_CONST 1\n CALL_NATIVE 6 1\n PUSH_CONST 3\n ADD\n" + kImprimir +
                                     " PUSH_CONST 2\n CALL_NATIVE 20 1\n" + kImprimir + " PUSH_CONST 3\n CALL_NATIVE 20 1\n" +
                                     kImprimir + " PUSH_CONST 4\n CALL_NATIVE 20 1\n" + kImprimir);
  for (const char* e : {"etapa5a", "etapa5d"}) {
    SCOPED_TRACE(e);
    esperar(correr(e, t, 2), "-42\n124\n2.5\n1\n", 1);
  }
}

TEST(ProgramasEtapas, ArchivosEnteros) {
  wine::DirectorioTemporal dir;
  wine::OpcionesWine o;
  o.directorio = dir.ruta();
  const std::string t = programa("cadena \"f.txt\"\ncadena \"hola\\nmundo\"\n",
                                 std::string(" PUSH_CONST 0\n PUSH_CONST 1\n CALL_NATIVE 11 2\n") + kImprimir +
                                     " PUSH_CONST 0\n CALL_NATIVE 10 1\n" + kImprimir);
  for (const char* e : {"etapa5b", "etapa5c", "etapa5d"}) {
    SCOPED_TRACE(e);
    esperar(correr(e, t, 0, {}, {}, o), "10\nhola\nmundo\n");
  }
  esperar(correr("etapa5b", programa("cadena \"no-existe\"\n", " PUSH_CONST 0\n CALL_NATIVE 10 1\n POP\n"), 0, {}, {}, o),
          "", 1);
}

TEST(ProgramasEtapas, ArgumentosYLineaDeFallo) {
  const std::string t = programa("cadena \"fallo propio\"\n", std::string(" CALL_NATIVE 12 0\n") + kImprimir +
                                                                " PUSH_CONST 0\n CALL_NATIVE 14 1\n POP\n");
  for (const char* e : {"etapa5c", "etapa5d"}) {
    SCOPED_TRACE(e);
    esperar(correr(e, t, 0, {"uno", "dos tres", "ñ"}), "[uno, dos tres, ñ]\n", 1,
            "Quivrena: error de ejecucion: fallo propio\n");
  }
  // With the text-to-real module linked, the module's own native 14 still
  // writes its line (the linked ones jump to fatal).
  const std::string con_enlace =
      programa("cadena \"2.5\"\ncadena \"propio\"\n", std::string(" PUSH_CONST 0\n CALL_NATIVE 20 1\n") + kImprimir +
                                                          " PUSH_CONST 1\n CALL_NATIVE 14 1\n POP\n");
  esperar(correr("etapa5c", con_enlace, 2), "2.5\n", 1, "Quivrena: error de ejecucion: propio\n");
}

TEST(ProgramasEtapas, LineaDeEntradaYRutaCanonica) {
  wine::DirectorioTemporal dir;
  dir.escribir("f.txt", "x");
  wine::OpcionesWine o;
  o.directorio = dir.ruta();
  const std::string t = programa("cadena \"f.txt\"\n", std::string(" CALL_NATIVE 13 0\n") + kImprimir +
                                                        " CALL_NATIVE 13 0\n" + kImprimir + " CALL_NATIVE 13 0\n" +
                                                        kImprimir + " PUSH_CONST 0\n CALL_NATIVE 21 1\n" + kImprimir);
  const wine::ResultadoWine r = correr("etapa5d", t, 0, {}, "primera\r\n\nsin fin", o);
  EXPECT_EQ(r.estado, 0);
  const std::string lineas = "primera\r\n\nsin fin\n";
  ASSERT_EQ(r.salida.substr(0, lineas.size()), lineas);
  const std::string ruta = r.salida.substr(lineas.size());
  EXPECT_TRUE(std::regex_match(ruta, std::regex("[A-Za-z]:/.*/f\\.txt\n"))) << ruta;
}

}  // namespace
}  // namespace zovezodid::prueba
