/*
 * Writes known patterns through the block allocator, a vector built on it and the byte strip
 * TiraBytes, then reads them back, so that bytes lost or moved while storage grows show up as a
 * mismatch.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "zovezodid/x64/bloques_grandes.h"
#include "zovezodid/x64/tira_bytes.h"

using namespace zovezodid;

TEST(BloquesGrandes, PequenosYGrandesSeEscribenEnteros) {
  // From one byte to one byte past 4 MiB. The pattern i * 7 repeats after 256 bytes, and one flag
  // gathers the comparisons so a bad block gives a single failure.
  for (size_t n : {size_t{1}, size_t{4096}, size_t{256} << 10, size_t{3} << 20, (size_t{4} << 20) + 1}) {
    auto* p = static_cast<unsigned char*>(pedir_bloque(n));
    for (size_t i = 0; i < n; ++i) p[i] = static_cast<unsigned char>(i * 7);
    bool bien = true;
    for (size_t i = 0; i < n; ++i) bien = bien && p[i] == static_cast<unsigned char>(i * 7);
    EXPECT_TRUE(bien) << n;
    soltar_bloque(p, n);
  }
}

TEST(BloquesGrandes, VectorSobreBloques) {
  std::vector<uint64_t, AsignadorBloques<uint64_t>> v;
  for (uint64_t i = 0; i < 400000; ++i) v.push_back(i * i);
  bool bien = true;
  for (uint64_t i = 0; i < v.size(); ++i) bien = bien && v[i] == i * i;
  EXPECT_TRUE(bien);
  auto copia = v;
  EXPECT_EQ(copia, v);
}

TEST(TiraBytes, AgregadosCortosYLargosEnOrden) {
  TiraBytes s;
  std::string esperado;
  for (int k = 0; k < 200000; ++k) {
    // Lengths run from 0 to 22, so empty pieces are appended too; the total is about 2.2 million
    // bytes.
    const std::string trozo(static_cast<size_t>(k % 23), static_cast<char>('a' + k % 26));
    s.agregar(trozo);
    esperado += trozo;
  }
  EXPECT_EQ(s.bytes(), esperado);
  const BloqueBytes tomado = s.tomar();
  EXPECT_EQ(std::string(tomado.begin(), tomado.end()), esperado);
  EXPECT_EQ(s.size(), 0u);
}

// The room kept in front stays in front of the bytes through every growth
// and is handed over with them.
TEST(TiraBytes, HuecoDelanteSeEntregaConLosBytes) {
  TiraBytes s;
  s.reserve(10, 512);
  std::string esperado;
  for (int k = 0; k < 5000; ++k) {
    const std::string trozo(static_cast<size_t>(k % 37), static_cast<char>('a' + k % 26));
    s.agregar(trozo);
    esperado += trozo;
  }
  EXPECT_EQ(s.delante(), 512u);
  EXPECT_EQ(s.bytes(), esperado);
  const BloqueBytes tomado = s.tomar();
  // Must hold before the next line, which steps 512 bytes into the block to skip the front room.
  ASSERT_EQ(tomado.size(), 512 + esperado.size());
  EXPECT_EQ(std::string(tomado.begin() + 512, tomado.end()), esperado);
}
