/*
 * Checks that a MapaTexto finds each of 20000 keys after growing and walks them in insertion
 * order, and how its insertion calls treat new and existing keys.
 */
#include <gtest/gtest.h>

#include <string>

#include "zovezodid/x64/mapa_texto.h"

using zovezodid::MapaTexto;

TEST(MapaTexto, CrecerConservaTodasLasClaves) {
  MapaTexto<int64_t> m;
  for (int64_t i = 0; i < 20000; ++i) ASSERT_TRUE(m.try_emplace("ip:" + std::to_string(i), i).second);
  EXPECT_EQ(m.size(), 20000u);
  for (int64_t i = 0; i < 20000; ++i) ASSERT_EQ(m.at("ip:" + std::to_string(i)), i);
  EXPECT_EQ(m.count("ip:20000"), 0u);
  EXPECT_EQ(m.find("ip:-1"), m.end());
  int64_t esperado = 0;
  for (const auto& [clave, valor] : m) EXPECT_EQ(valor, esperado++) << "insertion order";
}

TEST(MapaTexto, ClavesBinariasYReemplazo) {
  MapaTexto<std::string> m;
  // The length is given because the literal alone would end at the zero byte, making this key and
  // the next both "a".
  EXPECT_TRUE(m.emplace(std::string("a\0b", 3), "x").second);
  EXPECT_TRUE(m.emplace(std::string("a\0c", 3), "y").second);
  EXPECT_TRUE(m.emplace("", "vacia").second);
  EXPECT_FALSE(m.try_emplace(std::string("a\0b", 3), "z").second);
  EXPECT_EQ(m.at(std::string("a\0b", 3)), "x");
  EXPECT_FALSE(m.insert_or_assign(std::string("a\0b", 3), "z").second);
  EXPECT_EQ(m.at(std::string("a\0b", 3)), "z");
  EXPECT_EQ(m.at(""), "vacia");
  m["nueva"] = "w";
  EXPECT_EQ(m.at("nueva"), "w");
  // Reading a missing key with [] inserts it with an empty value, hence five entries below.
  EXPECT_EQ(m["otra"], "");
  EXPECT_EQ(m.size(), 5u);
}
