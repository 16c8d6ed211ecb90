#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "servicios/linea_de_ordenes.h"
#include "servicios/utf8.h"

using namespace servicios;

TEST(Utf8Valido, Tabla) {
  struct {
    std::string texto;
    bool valido;
  } casos[] = {
      {"", true},
      {"ascii", true},
      {"\xC3\xB1", true},
      {"\xE2\x82\xAC", true},
      {"\xF0\x9F\x98\x80", true},
      {"\xF4\x8F\xBF\xBF", true},      // U+10FFFF
      {"\xED\x9F\xBF", true},          // U+D7FF
      {std::string("a\0b", 3), true},  // a 0 byte is UTF-8; the contract refuses it apart
      {"\xC3", false},
      {"\xC0\xAF", false},             // overlong
      {"\xC1\xBF", false},
      {"\xE0\x9F\xBF", false},         // overlong
      {"\xED\xA0\x80", false},         // surrogate
      {"\xF0\x8F\xBF\xBF", false},     // overlong
      {"\xF4\x90\x80\x80", false},     // above U+10FFFF
      {"\xF5\x80\x80\x80", false},
      {"\x80", false},
      {"\xE2\x82", false},
      {"\xE2\x28\xA1", false},
      {"\xFF", false},
  };
  for (const auto& c : casos) EXPECT_EQ(utf8_valido(c.texto), c.valido) << testing::PrintToString(c.texto);
}

TEST(LineaDeOrdenes, UnidadesUtf16DelTextoEntrecomillado) {
  struct {
    std::vector<std::string> argumentos;
    int64_t unidades;  // with the program "p", which takes 3
  } casos[] = {
      {{}, 3},
      {{""}, 3 + 1 + 2},
      {{"a b"}, 3 + 1 + 5},
      {{"\\"}, 3 + 1 + 4},          // "\\"
      {{"\\\\x"}, 3 + 1 + 5},       // backslashes not before a quote stay
      {{"\""}, 3 + 1 + 4},          // "\""
      {{"a\\\"b"}, 3 + 1 + 8},      // "a\\\"b"
      {{"\\\\\""}, 3 + 1 + 8},      // two backslashes and a quote: 5 backslashes, quote
      {{"x\\\\"}, 3 + 1 + 7},       // trailing run doubled
      {{"\xC3\xB1"}, 3 + 1 + 3},    // one unit
      {{"\xF0\x9F\x98\x80"}, 3 + 1 + 4},  // a surrogate pair
      {{"a", "b"}, 3 + 1 + 3 + 1 + 3},
  };
  for (const auto& c : casos)
    EXPECT_EQ(unidades_linea_de_ordenes("p", c.argumentos), c.unidades)
        << testing::PrintToString(c.argumentos);
  EXPECT_EQ(unidades_linea_de_ordenes("C:\\a b\\", {}), 2 + 7 + 1);
}
