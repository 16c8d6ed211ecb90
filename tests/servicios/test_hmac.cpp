/*
 * Checks HMAC-SHA-256 and the expand step of HKDF, first against published answers, then against
 * each other, and last at the edges of the accepted lengths. Binary inputs are built by small
 * helpers, and results go back through hexadecimal where they are compared with a written answer.
 * The HKDF tests lean on the HMAC ones: they rebuild output blocks with hmac_sha256, so a fault
 * there shows up in both groups.
 */
#include <gtest/gtest.h>

#include <string>

#include "servicios/hmac.h"
#include "servicios/sha256.h"

using namespace servicios;

namespace {

// Reads two digits at a time, so "0777" gives the bytes 0x07 and 0x77. An odd last digit is
// dropped by the i + 1 bound, and stoi throws on a pair that does not start like a number.
std::string bytes(const std::string& hex) {
  std::string s;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    s += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return s;
}

// The bounds are int so that hasta can be 0x100: serie(0xb0, 0x100) gives 80 bytes, the last one
// 0xff.
std::string serie(int desde, int hasta) {  // the bytes desde .. hasta - 1
  std::string s;
  for (int b = desde; b < hasta; ++b) s += static_cast<char>(b);
  return s;
}

std::string hex(const Resultado<std::string>& r) { return hex_minusculas(r.valor).valor; }

}  // namespace

// Case 5 of the RFC, whose output is cut to 128 bits, is not in the table. The 131-byte keys of
// cases 6 and 7 exceed the 64-byte block of SHA-256, so they take the path that hashes the key
// first.
TEST(HmacSha256, CasosDeRfc4231) {
  struct {
    int caso;
    std::string clave, datos;
    const char* hmac;
  } casos[] = {
      {1, std::string(20, '\x0b'), "Hi There",
       "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {2, "Jefe", "what do ya want for nothing?",
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {3, std::string(20, '\xaa'), std::string(50, '\xdd'),
       "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
      {4, serie(1, 26), std::string(50, '\xcd'),
       "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
      {6, std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
      {7, std::string(131, '\xaa'),
       "This is a test using a larger than block-size key and a larger than block-size data. "
       "The key needs to be hashed before being used by the HMAC algorithm.",
       "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
  };
  for (const auto& c : casos) {
    auto r = hmac_sha256(c.clave, c.datos);
    ASSERT_TRUE(r.ok()) << c.caso;
    EXPECT_EQ(r.valor.size(), 32u);
    EXPECT_EQ(hex(r), c.hmac) << "caso " << c.caso;
    // The text variant must agree byte for byte, also for keys such as 0xaa repeated, which are
    // not valid UTF-8.
    EXPECT_EQ(hmac_sha256_texto(c.clave, c.datos).valor, r.valor) << "caso " << c.caso;
  }
}

// 64 bytes are used as they stand, 65 are replaced by their digest; the
// expected values come from Python's hmac module.
TEST(HmacSha256, ClavesDe64Y65Bytes) {
  // Byte i is (7i + 1) mod 256: 1, 8, 15 and so on, wrapping from 253 to 4 at i = 37. The 65-byte
  // key is the 64-byte one plus a final 0xC1, so the two differ just in crossing the block size.
  auto clave = [](size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += static_cast<char>((i * 7 + 1) & 0xFF);
    return s;
  };
  const std::string m = "mensaje de prueba";
  EXPECT_EQ(hex(hmac_sha256(clave(64), m)),
            "fc33baa35a4bdbe2a7edc61a33e53c2c3052f8f5e6328fba92f69b5aa02500b8");
  EXPECT_EQ(hex(hmac_sha256(clave(65), m)),
            "a8c441885dc447260c7ce72d4e2e89b052f703c61eb989bef3916e74fea7c68a");
  // Together these two lines pin the boundary: a 65-byte key acts like its own digest, a 64-byte
  // key does not. Hashing from 64 bytes on would break the second line.
  EXPECT_EQ(hmac_sha256(clave(65), m).valor, hmac_sha256(sha256_texto(clave(65)).valor, m).valor);
  EXPECT_NE(hmac_sha256(clave(64), m).valor, hmac_sha256(sha256_texto(clave(64)).valor, m).valor);
}

// The lengths need more than one 32-byte block: 42 is 32 + 10, and 82 is 32 + 32 + 18. Case 3
// covers an empty info.
TEST(HkdfExpandir, CasosSha256DeRfc5869) {
  struct {
    int caso;
    const char* prk;
    std::string info;
    int64_t largo;
    const char* okm;
  } casos[] = {
      {1, "077709362c2e32df0ddc3f0dc47bba6390b6c73bb50f9c3122ec844ad7c2b3e5", serie(0xf0, 0xfa), 42,
       "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865"},
      {2, "06a6b88c5853361a06104c9ceb35b45cef760014904671014a193f40c15fc244", serie(0xb0, 0x100), 82,
       "b11e398dc80327a1c8e7f78c596a49344f012eda2d4efad8a050cc4c19afa97c59045a99cac7827271cb41c65e59"
       "0e09da3275600c2f09b8367793a9aca3db71cc30c58179ec3e87c14c01d5c1f3434f1d87"},
      {3, "19ef24a32c717b167f33a91d6f648bdf96596776afdb6377ac434c1c293ccb04", "", 42,
       "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8"},
  };
  for (const auto& c : casos) {
    auto r = hkdf_expandir(bytes(c.prk), c.info, c.largo);
    ASSERT_TRUE(r.ok()) << c.caso;
    EXPECT_EQ(hex(r), c.okm) << "caso " << c.caso;
  }
}

// Block 1 is the HMAC of info and the byte 1; block 2 is the HMAC of block 1, info and the byte 2.
// For 42 bytes the result is block 1 whole and the first 10 bytes of block 2, hence also a prefix
// of the 64-byte answer.
TEST(HkdfExpandir, UnLargoQueNoEsMultiploDe32CortaElUltimoBloque) {
  std::string prk(32, '\x42');
  auto dos_bloques = hkdf_expandir(prk, "ctx", 64).valor;
  auto r = hkdf_expandir(prk, "ctx", 42);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.valor, dos_bloques.substr(0, 42));
  EXPECT_EQ(r.valor.substr(0, 32), hmac_sha256(prk, "ctx\x01").valor);
  EXPECT_EQ(r.valor.substr(32), hmac_sha256(prk, r.valor.substr(0, 32) + "ctx\x02").valor.substr(0, 10));
}

// The calls run while the table is being built; the loop just compares. The HKDF ceiling of 8160
// is 255 blocks of 32 bytes, as the block counter is a single byte starting at 1. Refused rows
// must also come back with an empty valor.
TEST(LimitesHmacYHkdf, Tabla) {
  const std::string k1m(1048576, 'k'), k1m1(1048577, 'k'), prk(32, 'p');
  struct {
    const char* caso;
    Resultado<std::string> r;
    int64_t codigo;
    size_t largo;  // of the answer when codigo is 0
  } casos[] = {
      {"hmac clave vacia y mensaje vacio", hmac_sha256("", ""), 0, 32},
      {"hmac clave de 1 MiB", hmac_sha256(k1m, "m"), 0, 32},
      {"hmac mensaje de 1 MiB", hmac_sha256("k", k1m), 0, 32},
      {"hmac clave de 1 MiB + 1", hmac_sha256(k1m1, "m"), -22, 0},
      {"hmac mensaje de 1 MiB + 1", hmac_sha256("k", k1m1), -22, 0},
      {"hmac_texto mensaje de 1 MiB + 1", hmac_sha256_texto("k", k1m1), -22, 0},
      {"hmac_texto clave que no es texto", hmac_sha256_texto(std::nullopt, "m"), -22, 0},
      {"hmac_texto mensaje que no es texto", hmac_sha256_texto("k", std::nullopt), -22, 0},
      {"hkdf largo 0", hkdf_expandir(prk, "", 0), 0, 0},
      {"hkdf largo 8160", hkdf_expandir(prk, "", 8160), 0, 8160},
      {"hkdf largo 8161", hkdf_expandir(prk, "", 8161), -22, 0},
      {"hkdf largo -1", hkdf_expandir(prk, "", -1), -22, 0},
      {"hkdf clave de 31", hkdf_expandir(std::string(31, 'p'), "", 32), -22, 0},
      {"hkdf clave de 33", hkdf_expandir(std::string(33, 'p'), "", 32), -22, 0},
      {"hkdf informacion de 4096", hkdf_expandir(prk, std::string(4096, 'i'), 32), 0, 32},
      {"hkdf informacion de 4097", hkdf_expandir(prk, std::string(4097, 'i'), 32), -22, 0},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(c.r.codigo, c.codigo) << c.caso;
    EXPECT_EQ(c.r.valor.size(), c.largo) << c.caso;
  }
}
