/*
 * Checks the small builders that PE images are put together from: little-endian words, zero
 * padding, substitution in place, directory entries, section headers and import descriptors.
 * Results are compared with bytes written out by hand or with words from the bytes_le functions,
 * which the first test checks on their own. The death tests expect the process to exit with code 1
 * and one exact message.
 */
#include <gtest/gtest.h>

#include <string>

#include "zovezodid/pe/bytes_le.h"
#include "zovezodid/pe/disposicion.h"

namespace {

using namespace zovezodid;
using pe::bytes_le16;
using pe::bytes_le32;
using pe::bytes_le64;

std::string b(std::initializer_list<unsigned char> bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// The anchors make the whole of stderr match, so extra output fails the test as much as a
// different message does.
const char* const kDesborde = "^Quivrena: error de ejecucion: PE: desborde de layout\n$";
const char* const kSolapamiento = "^Quivrena: error de ejecucion: PE: solapamiento\n$";
const char* const kRango = "^Quivrena: error de ejecucion: PE: rango\n$";

// A value wider than its word keeps the low bits: 0x12345 in 16 bits is 0x2345, stored as 45 23,
// and 0x140000000 in 32 bits is 0x40000000.
TEST(BytesLe, BitsBajosEnComplementoADos) {
  struct Caso {
    std::string obtenido, esperado;
  };
  const Caso casos[] = {
      {bytes_le16(0x8664), b({0x64, 0x86})},
      {bytes_le16(-1), b({0xFF, 0xFF})},
      {bytes_le16(0x12345), b({0x45, 0x23})},
      {bytes_le32(-1), b({0xFF, 0xFF, 0xFF, 0xFF})},
      {bytes_le32(-11), b({0xF5, 0xFF, 0xFF, 0xFF})},
      {bytes_le32(0x140000000), b({0x00, 0x00, 0x00, 0x40})},
      {bytes_le32(0x60000020), b({0x20, 0x00, 0x00, 0x60})},
      {bytes_le64(-2), b({0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
      {bytes_le64(0x140000000), b({0x00, 0x00, 0x00, 0x40, 0x01, 0x00, 0x00, 0x00})},
      {bytes_le64(INT64_MIN), b({0, 0, 0, 0, 0, 0, 0, 0x80})},
  };
  for (const Caso& c : casos) EXPECT_EQ(c.obtenido, c.esperado);
}

TEST(PeRellenar, CompletaConCeros) {
  EXPECT_EQ(pe_rellenar("MZ", 60), "MZ" + std::string(58, '\0'));
  EXPECT_EQ(pe_rellenar("abc", 3), "abc");
  EXPECT_EQ(pe_rellenar("", 0), "");
  // The explicit lengths keep the embedded zero, which a plain literal would take as the end of
  // the text.
  EXPECT_EQ(pe_rellenar(std::string("a\0b", 3), 4), std::string("a\0b\0", 4));
}

TEST(PeRellenarMuerte, MasLargoQueNONegativo) {
  EXPECT_EXIT(pe_rellenar("abcd", 3), testing::ExitedWithCode(1), kDesborde);
  EXPECT_EXIT(pe_rellenar("", -1), testing::ExitedWithCode(1), kDesborde);
  EXPECT_EXIT(pe_rellenar("ab", -5), testing::ExitedWithCode(1), kDesborde);
}

// Padding is the same as in pe_rellenar; the difference is the message on a bad length,
// kSolapamiento instead of kDesborde.
TEST(PeAjustar, MismosBytesQuePeRellenar) {
  EXPECT_EQ(pe_ajustar("abc", 3), "abc");
  EXPECT_EQ(pe_ajustar("abc", 8), pe_rellenar("abc", 8));
  EXPECT_EQ(pe_ajustar("", 0), "");
}

TEST(PeAjustarMuerte, MensajePropio) {
  EXPECT_EXIT(pe_ajustar("abcd", 3), testing::ExitedWithCode(1), kSolapamiento);
  EXPECT_EXIT(pe_ajustar("", -1), testing::ExitedWithCode(1), kSolapamiento);
}

TEST(PeCeros, NadaParaCeroONegativo) {
  EXPECT_EQ(pe_ceros(0), "");
  EXPECT_EQ(pe_ceros(-5), "");
  EXPECT_EQ(pe_ceros(3), std::string(3, '\0'));
}

TEST(PeSustituir, ReemplazaSinCambiarLaLongitud) {
  EXPECT_EQ(pe_sustituir("abcdef", 2, "XY"), "abXYef");
  EXPECT_EQ(pe_sustituir("abcdef", 4, "XY"), "abcdXY");  // ends exactly at the end
  EXPECT_EQ(pe_sustituir("abcdef", 0, "XYZ"), "XYZdef");
  // A position equal to the length is valid for an empty piece, while position 4 in "abc" is
  // refused below even with nothing to write.
  EXPECT_EQ(pe_sustituir("abc", 3, ""), "abc");
  EXPECT_EQ(pe_sustituir("", 0, ""), "");
}

TEST(PeSustituirMuerte, FueraDeRango) {
  EXPECT_EXIT(pe_sustituir("abc", -1, ""), testing::ExitedWithCode(1), kRango);
  EXPECT_EXIT(pe_sustituir("abc", -1, "X"), testing::ExitedWithCode(1), kRango);
  EXPECT_EXIT(pe_sustituir("abc", 2, "XY"), testing::ExitedWithCode(1), kRango);
  EXPECT_EXIT(pe_sustituir("abc", 4, ""), testing::ExitedWithCode(1), kRango);
  // Adding the piece's length to this position would overflow, so the range check has to hold
  // without that sum.
  EXPECT_EXIT(pe_sustituir("abc", INT64_MAX, "X"), testing::ExitedWithCode(1), kRango);
}

TEST(PeDirectorio, DosPalabras) {
  EXPECT_EQ(pe_directorio(0x4010D0, 304), bytes_le32(0x4010D0) + bytes_le32(304));
  EXPECT_EQ(pe_directorio(-1, 0x100000001), b({0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0}));
}

// The 40 bytes are 8 of name, 16 for sizes and addresses, 12 of zeros and 4 of characteristics.
TEST(PeSeccion, CabeceraDe40Bytes) {
  const std::string s = pe_seccion(".text", 0x400000, 0x1000, 0x200, 0x200, 0x60000020);
  ASSERT_EQ(s.size(), 40u);
  EXPECT_EQ(s.substr(0, 8), std::string(".text\0\0\0", 8));
  EXPECT_EQ(s.substr(8, 16), bytes_le32(0x400000) + bytes_le32(0x1000) + bytes_le32(0x200) +
                                 bytes_le32(0x200));
  EXPECT_EQ(s.substr(24, 12), std::string(12, '\0'));
  EXPECT_EQ(s.substr(36, 4), bytes_le32(0x60000020));

  // Eight characters fill the name field with no zero after them, so the ninth byte is already the
  // low byte of the virtual size, 1.
  const std::string ocho = pe_seccion("12345678", 1, 2, 3, 4, 5);
  ASSERT_EQ(ocho.size(), 40u);
  EXPECT_EQ(ocho.substr(0, 9), "12345678" + bytes_le32(1).substr(0, 1));
}

TEST(PeSeccionMuerte, NombreDeNueveBytes) {
  EXPECT_EXIT(pe_seccion("123456789", 0, 0, 0, 0, 0), testing::ExitedWithCode(1), kDesborde);
}

TEST(PeDescriptorImportacion, CincoPalabras) {
  EXPECT_EQ(pe_descriptor_importacion(0x401450, 0x4012AA, 0x4010D0),
            bytes_le32(0x401450) + bytes_le32(0) + bytes_le32(0) + bytes_le32(0x4012AA) +
                bytes_le32(0x4010D0));
  // A negative RVA is cut to its low 32 bits like any other word.
  EXPECT_EQ(pe_descriptor_importacion(-1, 0, 0).substr(0, 4), b({0xFF, 0xFF, 0xFF, 0xFF}));
}

}  // namespace
