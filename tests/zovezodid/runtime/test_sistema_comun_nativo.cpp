// The path rule every system native shares (sistema_comun.h), through native
// 22, run on this machine against stand-ins for the Windows functions
// (arnes_sistema.h): the arguments that end the program, the conversion into
// path_scratch and what it passes to Windows, and a rest of an earlier path
// that is never read.

#include <gtest/gtest.h>

#include <string>

#include "tests/zovezodid/runtime/arnes_sistema.h"

using namespace prueba_sistema;

namespace {

std::u16string texto_en(uint64_t direccion) { return ArnesSistema::texto16(direccion); }

}  // namespace

TEST(ReglaDeRuta, ArgumentosQueTerminanElPrograma) {
  // One byte more than the longest path that ConversionAlScratch expects to pass, 4095.
  const std::string largo(4096, 'a');
  struct Caso {
    const char* nombre;
    bool cadena;
    std::string texto;
  } casos[] = {
      {"entero", false, ""},
      {"vacia", true, ""},
      {"4096 bytes", true, largo},
      {"byte 0", true, std::string("a\0b", 3)},
      {"byte 0 al final", true, std::string("ab\0", 3)},
      {"UTF-8 invalido", true, "a\xFF"},
      {"sustituto en UTF-8", true, "\xED\xA0\x80"},
      {"secuencia cortada", true, "ab\xE2\x82"},
  };
  for (const Caso& c : casos) {
    ArnesSistema h;
    // Answers success, so a bad path that got this far would end as a value and fail the kFatal
    // check.
    h.en("iat_mkdir", [](const Llamada&) { return 1; });
    const V arg = c.cadena ? h.cadena(c.texto) : entero(5);
    const Resultado r = h.llamar("w13_fs:22", {arg});
    EXPECT_EQ(r.fin, kFatal) << c.nombre;
    // A path may be refused before the conversion or by it, so an empty sequence is fine too;
    // iat_mkdir must not appear.
    for (const std::string& s : h.secuencia()) EXPECT_EQ(s, "iat_utf") << c.nombre;
    esperar_limpia(h, r, c.nombre);
  }
}

TEST(ReglaDeRuta, ConversionAlScratch) {
  struct Caso {
    const char* nombre;
    std::string texto;
  } casos[] = {
      {"un byte", "a"},
      {"4095 bytes", std::string(4095, 'x')},
      {"no ASCII", "dir/\xC3\xB1o\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"separadores intactos", "C:\\a/b\\..\\c"},
  };
  for (const Caso& c : casos) {
    ArnesSistema h;
    std::u16string visto;
    h.en("iat_mkdir", [&](const Llamada& l) {
      EXPECT_EQ(l.a[0], reinterpret_cast<uint64_t>(h.path_scratch()));
      EXPECT_EQ(l.a[1], 0u) << "no security attributes";
      visto = texto_en(l.a[0]);
      return 1;
    });
    // Both calls use the same harness and handler, and visto is checked after each. llamadas
    // starts afresh with each llamar, so index 0 is the conversion of the current call.
    for (bool desalinear : {false, true}) {
      const Resultado r = h.llamar("w13_fs:22", {h.cadena(c.texto)}, desalinear);
      ASSERT_EQ(r.fin, kValor) << c.nombre;
      EXPECT_EQ(r.valor, entero(0)) << c.nombre;
      EXPECT_EQ(visto, utf16(c.texto)) << c.nombre;
      EXPECT_EQ(r.asignado, 0u);
      ASSERT_GE(h.llamadas.size(), 1u);
      const Llamada& conv = h.llamadas[0];
      EXPECT_EQ(conv.iat, "iat_utf");
      EXPECT_EQ(conv.a[1], 8u) << "MB_ERR_INVALID_CHARS";
      // With an explicit length Windows converts no terminator. The native has to write the zero
      // itself, and the limit of 4095 units leaves room for it in a buffer of 4096.
      EXPECT_EQ(conv.a[3], c.texto.size());
      EXPECT_EQ(conv.a[5], 4095u);
      esperar_limpia(h, r, c.nombre);
    }
  }
}

TEST(ReglaDeRuta, UnRestoDelScratchNoSeLee) {
  ArnesSistema h;
  std::u16string visto;
  h.en("iat_mkdir", [&](const Llamada& l) {
    visto = texto_en(l.a[0]);
    return 1;
  });
  // The longer path goes first. Without a new terminator after "xy", the second call would pass
  // "xycdef".
  ASSERT_EQ(h.llamar("w13_fs:22", {h.cadena("abcdef")}).fin, kValor);
  ASSERT_EQ(h.llamar("w13_fs:22", {h.cadena("xy")}).fin, kValor);
  EXPECT_EQ(visto, u"xy");
}
