/*
 * Compares the message digest code with published vectors, with digests computed by Python, and
 * with itself by other routes. Sha256 is fed by agregar in pieces and closed by terminar, while
 * sha256_texto does it in one call under a length limit. The block work can be done by a portable
 * routine or by one that needs processor extensions, and both must give the same digest. The
 * helpers for hex and 32-bit words are tested with fixed values.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "servicios/sha256.h"
#include "servicios/sha256_compresion.h"

using namespace servicios;

namespace {

// At 56 bytes the padding byte and the 8-byte length no longer fit: 56 + 1 + 8 = 65, so a second
// block is needed.
const std::string kMensaje56 = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";

std::string hex(std::string_view crudo) { return hex_minusculas(crudo).valor; }

std::string digest_con(CompresorSha256 compresor, std::string_view datos) {
  Sha256 h(compresor);
  h.agregar(reinterpret_cast<const unsigned char*>(datos.data()), datos.size());
  auto c = h.terminar();
  return hex(std::string_view(reinterpret_cast<const char*>(c.data()), c.size()));
}

// The bytes whose prefixes the independent digests below are taken of.
std::string patron(size_t n) {
  std::string s(n, '\0');
  // 131 is odd, so the bytes pass through all 256 values before repeating. The Python command
  // below builds the same sequence; change both together.
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + 7) & 0xFF);
  return s;
}

// Digests of patron(0) .. patron(1024) from Python's hashlib.
std::vector<std::string> digests_independientes() {
  FILE* p = ::popen(
      "python3 -c \"import hashlib\n"
      "d=bytes((i*131+7)&255 for i in range(1024))\n"
      "print('\\n'.join(hashlib.sha256(d[:n]).hexdigest() for n in range(1025)))\"",
      "r");
  std::vector<std::string> v;
  // popen can succeed without python3, since the shell itself starts; the list is then empty as
  // well, and the caller's check on the count stops the test.
  if (p == nullptr) return v;
  char linea[128];
  while (std::fgets(linea, sizeof linea, p)) v.emplace_back(linea, 64);
  ::pclose(p);
  return v;
}

struct Vector {
  std::string mensaje;
  const char* digest;
};

const Vector kVectoresFips[] = {
    {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {kMensaje56, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
};

}  // namespace

TEST(Sha256Texto, VectoresPublicados) {
  for (const auto& v : kVectoresFips) {
    auto r = sha256_texto(v.mensaje);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.valor.size(), 32u);
    EXPECT_EQ(hex(r.valor), v.digest) << "largo " << v.mensaje.size();
  }
}

TEST(Sha256Texto, CadaCompresorDaLosVectores) {
  std::vector<CompresorSha256> compresores = {comprimir_portable};
  // Running this routine on a processor without the extensions would end in an illegal
  // instruction, hence the check first.
  if (hay_extensiones_sha()) compresores.push_back(comprimir_con_extensiones);
  for (auto c : compresores)
    for (const auto& v : kVectoresFips) EXPECT_EQ(digest_con(c, v.mensaje), v.digest);
}

TEST(Sha256Texto, TodosLosLargosHasta1024ComoUnDigestIndependiente) {
  auto esperados = digests_independientes();
  ASSERT_EQ(esperados.size(), 1025u) << "python3 is needed for the reference digests";
  std::string datos = patron(1024);
  for (size_t n = 0; n <= 1024; ++n) {
    std::string_view m(datos.data(), n);
    EXPECT_EQ(hex(sha256_texto(m).valor), esperados[n]) << "largo " << n;
    EXPECT_EQ(digest_con(comprimir_portable, m), esperados[n]) << "portable, largo " << n;
    if (hay_extensiones_sha()) {
      EXPECT_EQ(digest_con(comprimir_con_extensiones, m), esperados[n]) << "extensiones, largo " << n;
    }
  }
}

TEST(Sha256Texto, ElDigestNoDependeDeComoSeCortaElMensaje) {
  std::mt19937 azar(7);
  std::string datos = patron(5000);
  std::string entero = digest_con(compresor_elegido(), datos);
  for (int prueba = 0; prueba < 50; ++prueba) {
    Sha256 h;
    size_t i = 0;
    while (i < datos.size()) {
      // The draw is 0 to 199, so pieces may be empty or straddle the 64-byte blocks, and min keeps
      // the last one inside the data. The fixed seed repeats the same cuts on each run.
      size_t n = std::min<size_t>(azar() % 200, datos.size() - i);
      h.agregar(reinterpret_cast<const unsigned char*>(datos.data()) + i, n);
      i += n;
    }
    auto c = h.terminar();
    EXPECT_EQ(hex(std::string_view(reinterpret_cast<const char*>(c.data()), 32)), entero);
  }
}

TEST(Sha256Texto, Limite) {
  // The limit is 1 MiB plus 64 bytes: 1,048,576 + 64 = 1,048,640.
  EXPECT_TRUE(sha256_texto(std::string(1048640, 'x')).ok());
  EXPECT_EQ(sha256_texto(std::string(1048641, 'x')).codigo, -22);
}

TEST(HexMinusculas, FormaYLimite) {
  EXPECT_EQ(hex_minusculas("").valor, "");
  EXPECT_EQ(hex_minusculas(std::string("\x00\x0f\xa0\xff", 4)).valor, "000fa0ff");
  auto r = hex_minusculas(std::string(4096, '\xab'));
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r.valor.size(), 8192u);
  EXPECT_EQ(r.valor.find_first_not_of("ab"), std::string::npos);
  EXPECT_EQ(r.valor.substr(0, 4), "abab");
  EXPECT_EQ(hex_minusculas(std::string(4097, 'x')).codigo, -22);
}

TEST(PalabrasDe32Bits, RotacionCorteYBigEndian) {
  EXPECT_EQ(rotar_der32(0x00000001u, 2), 0x40000000u);
  EXPECT_EQ(rotar_der32(0x80000000u, 25), 0x00000040u);
  EXPECT_EQ(rotar_der32(0x12345678u, 8), 0x78123456u);
  EXPECT_EQ(recortar32(0x1FFFFFFFFull), 0xFFFFFFFFu);
  // The input is wider than 32 bits; its leading 1 is dropped and 0A0B0C0D remains.
  EXPECT_EQ(bytes_be32(0x10A0B0C0Dull), std::string("\x0A\x0B\x0C\x0D", 4));
  EXPECT_EQ(leer_be32(std::string("\xFF\x01\x02\x03\x04", 5), 1), 0x01020304u);
}

TEST(Sha256Bloque, ComoElCompresorYConElProgramaCompleto) {
  std::mt19937 azar(11);
  for (int prueba = 0; prueba < 20; ++prueba) {
    std::string datos(64 * 3, '\0');
    for (char& c : datos) c = static_cast<char>(azar());
    auto estado = estado_inicial_sha256();
    std::array<uint32_t, 64> programa{};
    auto k = constantes_sha256();
    EstadoSha256 otro = kEstadoInicialSha256;
    for (size_t b = 0; b < 3; ++b) {
      sha256_bloque(estado, programa, k, datos, 64 * b);
      comprimir_portable(otro, reinterpret_cast<const unsigned char*>(datos.data()) + 64 * b, 1);
      EXPECT_EQ(estado, otro);
      // The first 16 words are the block itself; the rest follow the schedule.
      EXPECT_EQ(programa[0], leer_be32(datos, 64 * b));
      // Starting the sum as 64-bit holds the carries of the four terms until recortar32 keeps the
      // low 32 bits.
      EXPECT_EQ(programa[16], recortar32(uint64_t{programa[0]} +
                                         (rotar_der32(programa[1], 7) ^ rotar_der32(programa[1], 18) ^
                                          (programa[1] >> 3)) +
                                         programa[9] +
                                         (rotar_der32(programa[14], 17) ^
                                          rotar_der32(programa[14], 19) ^ (programa[14] >> 10))));
    }
  }
}

TEST(Sha256Bloque, ElBloqueDeAbcDaSuDigest) {
  std::string bloque = "abc";
  bloque += '\x80';
  bloque.resize(56, '\0');
  // The length field counts bits as a big-endian 64-bit number: three bytes are 24, written as a
  // zero word and then 24, which fills the block to 56 + 8 = 64 bytes.
  bloque += bytes_be32(0) + bytes_be32(24);
  auto estado = estado_inicial_sha256();
  std::array<uint32_t, 64> programa{};
  sha256_bloque(estado, programa, constantes_sha256(), bloque, 0);
  std::string crudo;
  for (uint32_t w : estado) crudo += bytes_be32(w);
  EXPECT_EQ(hex(crudo), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Sha256Compresor, SeEligenLasExtensionesCuandoElProcesadorLasTiene) {
  // Both routines give equal digests, so the digest tests cannot notice a wrong choice; comparing
  // the function pointers does.
  EXPECT_EQ(compresor_elegido(), hay_extensiones_sha() ? comprimir_con_extensiones : comprimir_portable);
}
