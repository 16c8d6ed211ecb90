// The system-native routines run on this machine against stand-ins for the
// Windows functions (arnes_sistema.h): the arguments they pass, the results
// they build from what Windows answers, their checks and failure codes, and
// the cases a real system hardly produces (an error code of 0, a clock that
// goes back, a canonical name of an unknown form).

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/zovezodid/runtime/arnes_sistema.h"

using namespace prueba_sistema;

namespace {

constexpr uint64_t kTagCadena = 3, kTagArreglo = 4;

// Every call that returned kept the registers and the stack alignment of
// the Windows calls, and made no call without a handler.
void esperar_limpia(const ArnesSistema& h, const Resultado& r, const std::string& caso) {
  if (r.fin == kValor) {
    EXPECT_TRUE(r.registros_intactos) << caso;
  }
  EXPECT_EQ(h.desalineadas, 0) << caso;
  EXPECT_TRUE(h.inesperadas.empty()) << caso << ": " << (h.inesperadas.empty() ? "" : h.inesperadas[0]);
}

std::u16string texto_en(uint64_t direccion) { return ArnesSistema::texto16(direccion); }

}  // namespace

// ---------------------------------------------------------------------------
// The path rule, through native 22.

TEST(ReglaDeRuta, ArgumentosQueTerminanElPrograma) {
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
    h.en("iat_mkdir", [](const Llamada&) { return 1; });
    const V arg = c.cadena ? h.cadena(c.texto) : entero(5);
    const Resultado r = h.llamar("w13_fs:22", {arg});
    EXPECT_EQ(r.fin, kFatal) << c.nombre;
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
  ASSERT_EQ(h.llamar("w13_fs:22", {h.cadena("abcdef")}).fin, kValor);
  ASSERT_EQ(h.llamar("w13_fs:22", {h.cadena("xy")}).fin, kValor);
  EXPECT_EQ(visto, u"xy");
}

// ---------------------------------------------------------------------------
// Natives 22 to 25.

TEST(SistemaDeArchivos, CadaEntradaLlamaASuFuncion) {
  struct Caso {
    const char* rutina;
    const char* iat;
  } casos[] = {{"w13_fs:22", "iat_mkdir"}, {"w13_fs:23", "iat_delete"}, {"w13_fs:24", "iat_rmdir"}};
  for (const Caso& c : casos) {
    ArnesSistema h;
    for (const char* otro : {"iat_mkdir", "iat_delete", "iat_rmdir"}) {
      h.en(otro, [&, otro](const Llamada& l) -> uint64_t {
        EXPECT_STREQ(otro, c.iat) << c.rutina;
        EXPECT_EQ(texto_en(l.a[0]), u"ruta");
        return 1;
      });
    }
    const Resultado r = h.llamar(c.rutina, {h.cadena("ruta")});
    ASSERT_EQ(r.fin, kValor) << c.rutina;
    EXPECT_EQ(r.valor, entero(0)) << c.rutina;
    EXPECT_EQ(h.secuencia(), (std::vector<std::string>{"iat_utf", c.iat})) << c.rutina;
    esperar_limpia(h, r, c.rutina);
  }
}

TEST(SistemaDeArchivos, FallosNegados) {
  struct Caso {
    const char* rutina;
    const char* iat;
    uint32_t error;
    int64_t codigo;
  } casos[] = {
      {"w13_fs:22", "iat_mkdir", 183, -183},
      {"w13_fs:23", "iat_delete", 2, -2},
      {"w13_fs:24", "iat_rmdir", 145, -145},
      {"w13_fs:24", "iat_rmdir", 0, -1},
      {"w13_fs:23", "iat_delete", 0x80004005u, -0x80004005ll},
  };
  for (const Caso& c : casos) {
    ArnesSistema h;
    h.en(c.iat, [&](const Llamada&) {
      h.ultimo_error = c.error;
      return 0;
    });
    const Resultado r = h.llamar(c.rutina, {h.cadena("x")});
    ASSERT_EQ(r.fin, kValor) << c.rutina << " " << c.error;
    EXPECT_EQ(r.valor, entero(c.codigo)) << c.rutina << " " << c.error;
    esperar_limpia(h, r, c.rutina);
  }
}

TEST(SistemaDeArchivos, Renombrar) {
  ArnesSistema h;
  std::u16string origen, destino;
  uint64_t banderas = 0;
  bool destino_fuera_del_scratch = false;
  h.en("iat_move", [&](const Llamada& l) {
    origen = texto_en(l.a[0]);
    destino = texto_en(l.a[1]);
    banderas = l.a[2];
    destino_fuera_del_scratch = l.a[0] == reinterpret_cast<uint64_t>(h.path_scratch()) && l.a[1] != l.a[0];
    return 1;
  });
  const std::string largo(4095, 'd');
  Resultado r = h.llamar("w14a_rename", {h.cadena("viejo\xC3\xA9"), h.cadena(largo)});
  ASSERT_EQ(r.fin, kValor);
  EXPECT_EQ(r.valor, entero(0));
  EXPECT_EQ(origen, u"viejo\u00e9");
  EXPECT_EQ(destino, utf16(largo));
  EXPECT_EQ(banderas, 1u) << "MOVEFILE_REPLACE_EXISTING only";
  EXPECT_TRUE(destino_fuera_del_scratch);
  esperar_limpia(h, r, "rename");

  h.en("iat_move", [&](const Llamada&) {
    h.ultimo_error = 17;
    return 0;
  });
  r = h.llamar("w14a_rename", {h.cadena("a"), h.cadena("b")});
  EXPECT_EQ(r.valor, entero(-17));

  // Both paths are checked before anything is moved.
  for (const auto& args : {std::vector<V>{h.cadena("a"), h.cadena("")}, std::vector<V>{h.cadena(""), h.cadena("b")},
                           std::vector<V>{h.cadena("a"), entero(1)}, std::vector<V>{h.cadena("a"), h.cadena("\xC0\x80")}}) {
    r = h.llamar("w14a_rename", args);
    EXPECT_EQ(r.fin, kFatal);
    for (const std::string& s : h.secuencia()) EXPECT_EQ(s, "iat_utf");
  }
}
