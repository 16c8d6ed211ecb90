/*
 * Checks what an installation's paths and digests must satisfy, on made-up text and with no tree
 * on disk. Source and destination are first brought to one form, with forward slashes under the
 * Windows rules and a closing slash; the overlap check and the derivation of root and parent work
 * on that form. A flag from the caller picks the Windows or the Linux rules, so both run on one
 * host.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "instalador/comprobaciones.h"

using namespace instalador;

namespace {

constexpr bool kWindows = true;
constexpr bool kLinux = false;

// A directory form of exactly n bytes: "/" or "C:/", then "a"s, then "/".
std::string ruta_de(size_t n, bool windows) {
  // n must be at least the prefix plus one, 2 on Linux and 4 on Windows: below that the unsigned
  // subtraction wraps and asks for a huge string. ruta_de(100, true) is 3 bytes of drive, 96
  // letters and the closing slash.
  std::string inicio = windows ? "C:/" : "/";
  return inicio + std::string(n - inicio.size() - 1, 'a') + "/";
}

}  // namespace

TEST(NormalizarRutas, AdmiteYNormalizaAmbas) {
  struct Caso {
    const char* origen;
    const char* destino;
    bool windows;
    const char* o;
    const char* d;
  };
  // A backslash separates components only under the Windows rules; on Linux it is an ordinary
  // character of a name and stays. Letter case is kept as given, and con1 is not the reserved name
  // con.
  const Caso casos[] = {
      {"/stage", "/srv/q", kLinux, "/stage/", "/srv/q/"},
      {"/stage/", "/srv/q/", kLinux, "/stage/", "/srv/q/"},
      {"/", "/srv/q", kLinux, "/", "/srv/q/"},  // refused later as an overlap
      {"/a\\b", "/srv/q", kLinux, "/a\\b/", "/srv/q/"},
      {"C:\\Stage", "d:/x/q\\", kWindows, "C:/Stage/", "d:/x/q/"},
      {"C:\\", "C:/q", kWindows, "C:/", "C:/q/"},
      {"C:/con1/x", "C:/x/q", kWindows, "C:/con1/x/", "C:/x/q/"},
  };
  for (const Caso& c : casos) {
    auto r = normalizar_rutas(c.origen, c.destino, c.windows);
    ASSERT_TRUE(r) << c.origen << " " << c.destino;
    EXPECT_EQ(r->origen, c.o);
    EXPECT_EQ(r->destino, c.d);
  }
}

TEST(NormalizarRutas, RechazaRutasInvalidasYDestinoRaiz) {
  struct Caso {
    std::optional<std::string> origen;
    std::optional<std::string> destino;
    bool windows;
  };
  // After the first row, each pairs one bad path with a good one, so the refusal has a single
  // cause. The explicit length 6 keeps the zero byte inside the string; built from the bare
  // literal it would end at /st, a valid path.
  const Caso casos[] = {
      {"", "", kLinux},
      {"stage/", "/srv/q", kLinux},
      {"/stage", "./x/", kLinux},
      {"/stage", "/", kLinux},
      {"/stage", "/srv//q", kLinux},
      {"/stage", "/srv/../q", kLinux},
      {std::string("/st\0ge", 6), "/srv/q", kLinux},
      {std::nullopt, "/srv/q", kLinux},
      {"/stage", std::nullopt, kLinux},
      {"C:/stage", "C:\\", kWindows},
      {"C:/stage", "c:/", kWindows},
      {"/stage", "C:/q", kWindows},
      {"C:/stage", "\\q", kWindows},
      {"\\\\servidor\\recurso", "C:/q", kWindows},
      {"C:/stage", "C:/x/con.txt", kWindows},
      {"C:/stage", "C:/x/LPT9/q", kWindows},
      {"C:/stage.", "C:/q", kWindows},
      {"C:/stage ", "C:/q", kWindows},
      {"C:/a?b", "C:/q", kWindows},
      {"C:/stage", "C:/x\x01y", kWindows},
  };
  for (const Caso& c : casos) {
    servicios::ValorTexto o, d;
    if (c.origen) o = *c.origen;
    if (c.destino) d = *c.destino;
    EXPECT_FALSE(normalizar_rutas(o, d, c.windows))
        << c.origen.value_or("(no texto)") << " " << c.destino.value_or("(no texto)");
  }
}

TEST(NormalizarRutas, HastaTresMilQuinientosBytesNormalizados) {
  for (bool windows : {kLinux, kWindows}) {
    std::string corta = ruta_de(100, windows);
    // The limit itself is accepted and one byte more is refused, for either argument and under
    // both rule sets.
    std::string justa = ruta_de(kMaxRutaInstalacion, windows);
    std::string larga = ruta_de(kMaxRutaInstalacion + 1, windows);
    EXPECT_TRUE(normalizar_rutas(justa, corta, windows));
    EXPECT_TRUE(normalizar_rutas(corta, justa, windows));
    EXPECT_FALSE(normalizar_rutas(larga, corta, windows));
    EXPECT_FALSE(normalizar_rutas(corta, larga, windows));
    // Without its "/" a 3,500-byte path gains one and passes the limit.
    std::string sin_barra = justa.substr(0, justa.size() - 1) + "b";
    EXPECT_FALSE(normalizar_rutas(corta, sin_barra, windows));
    // One letter less leaves 3,499 bytes, which the added slash brings to exactly 3,500.
    EXPECT_TRUE(normalizar_rutas(corta, sin_barra.substr(0, sin_barra.size() - 1), windows));
  }
}

TEST(RutasSolapadas, EnAmbosSentidosYPorComponentesEnteros) {
  struct Caso {
    const char* a;
    const char* b;
    bool windows;
    bool solapadas;
  };
  // The closing slash makes a plain prefix mean containment: /srv/a/ begins /srv/a/b/ but not
  // /srv/ab/. Letter case counts on Linux and not under the Windows rules.
  const Caso casos[] = {
      {"/srv/a/", "/srv/a/", kLinux, true},
      {"/srv/a/", "/srv/a/b/", kLinux, true},
      {"/srv/a/b/", "/srv/a/", kLinux, true},
      {"/", "/srv/q/", kLinux, true},
      {"/srv/a/", "/srv/ab/", kLinux, false},
      {"/srv/ab/", "/srv/a/", kLinux, false},
      {"/Stage/", "/stage/x/", kLinux, false},
      {"C:/Stage/", "c:/stage/x/", kWindows, true},
      {"c:/stage/x/", "C:/STAGE/", kWindows, true},
      {"C:/a/", "D:/a/", kWindows, false},
      {"C:/a/", "C:/ab/", kWindows, false},
      {"C:/\xC3\xB1/", "C:/\xC3\x91/", kWindows, false},  // only ASCII letters fold
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(rutas_solapadas(c.a, c.b, c.windows), c.solapadas) << c.a << " " << c.b;
    EXPECT_EQ(rutas_solapadas(c.b, c.a, c.windows), c.solapadas) << c.b << " " << c.a;
  }
  auto r = normalizar_rutas("C:\\Stage\\", "c:/stage/x/", kWindows);
  ASSERT_TRUE(r);
  EXPECT_TRUE(rutas_solapadas(r->origen, r->destino, kWindows));
}

TEST(EsHuellaSha256, SesentaYCuatroCifrasHexadecimalesEnMinuscula) {
  const std::string buena = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
  EXPECT_TRUE(es_huella_sha256(buena));
  EXPECT_FALSE(es_huella_sha256(buena.substr(1)));
  EXPECT_FALSE(es_huella_sha256(buena + "0"));
  EXPECT_FALSE(es_huella_sha256(""));
  EXPECT_FALSE(es_huella_sha256(std::nullopt));
  // The length stays 64 and one character in the middle changes, so the refusal comes from the
  // alphabet: upper case, the letter after f, a space, a zero byte.
  for (char c : {'A', 'F', 'g', ' ', '\0'}) {
    std::string mala = buena;
    mala[40] = c;
    EXPECT_FALSE(es_huella_sha256(mala)) << static_cast<int>(c);
  }
}

// The root loses the closing slash and the parent keeps it, so a destination right below the top
// gives / or C:/ and not an empty path.
TEST(RaizYPadre, SeDerivanDelDestino) {
  EXPECT_EQ(raiz_instalacion("/srv/q/"), "/srv/q");
  EXPECT_EQ(padre_instalacion("/srv/q/"), "/srv/");
  EXPECT_EQ(padre_instalacion("/q/"), "/");
  EXPECT_EQ(raiz_instalacion("C:/srv/q/"), "C:/srv/q");
  EXPECT_EQ(padre_instalacion("C:/srv/q/"), "C:/srv/");
  EXPECT_EQ(padre_instalacion("C:/q/"), "C:/");
}
