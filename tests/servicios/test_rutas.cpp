/*
 * Runs tables over the functions that turn outside text into a platform name or a normalised path,
 * where a refusal is an empty string. The directory form ends in a slash and the file form does
 * not. A flag selects Windows or Linux rules, so both sets run on one host, and the paths need not
 * exist. validar_ruta picks between the two forms and, for Windows, also refuses device names,
 * which the normalising functions let through.
 */
#include <gtest/gtest.h>

#include <string>

#include "servicios/plataforma.h"
#include "servicios/rutas.h"

using namespace servicios;

namespace {

constexpr bool W = true, L = false;

struct Caso {
  ValorTexto ruta;
  bool windows;
  std::string esperado;
};

// The NUL is added as a char because a C string would end at it; nul("/a", "b") gives four bytes.
std::string nul(const char* a, const char* b) { return std::string(a) + '\0' + b; }

// One slash plus 3,799 letters makes 3,800 bytes, the longest path accepted; the drive prefix
// below takes three bytes, hence 3,797.
const std::string kLargo3800 = "/" + std::string(3799, 'a');
const std::string kLargo3801 = "/" + std::string(3800, 'a');
const std::string kWinLargo3800 = "C:/" + std::string(3797, 'a');
const std::string kWinLargo3801 = "C:/" + std::string(3798, 'a');
const std::string kConNul = nul("/a", "b");
const std::string kWinConNul = nul("C:/a", "b");
// The limit applies to the text as it comes in: this is refused although the path without its
// final slash fits, while kLargo3800 is accepted and grows to 3,801 bytes in directory form.
const std::string kForma3801 = kLargo3800 + "/";

}  // namespace

// Both words must match exactly, in case and without extra spaces. aarch64 is the accepted
// spelling on Linux even though the result says arm64.
TEST(PlataformaDe, Tabla) {
  struct {
    ValorTexto sistema, maquina;
    const char* plataforma;
  } casos[] = {
      {"Linux", "x86_64", "linux-x86_64"},
      {"Linux", "aarch64", "linux-arm64"},
      {"Windows", "x86_64", "windows-x86_64"},
      {"linux", "x86_64", ""},
      {"Linux", "arm64", ""},
      {"Windows", "aarch64", ""},
      {"Darwin", "x86_64", ""},
      {"Linux ", "x86_64", ""},
      {"Linux", "", ""},
      {std::nullopt, "x86_64", ""},
      {"Linux", std::nullopt, ""},
  };
  for (const auto& c : casos)
    EXPECT_EQ(plataforma_de(c.sistema, c.maquina), c.plataforma)
        << c.sistema.value_or("<no texto>") << " " << c.maquina.value_or("<no texto>");
}

// On Linux a backslash, a colon, control characters and bytes outside ASCII are ordinary parts of
// a name; NUL is not. Empty, . and .. components are refused and not resolved.
TEST(NormalizarDirectorio, ReglasDeLinux) {
  const Caso casos[] = {
      {"/", L, "/"},
      {"/a/b", L, "/a/b/"},
      {"/a/b/", L, "/a/b/"},
      {"/a:b?", L, "/a:b?/"},
      {"/a\\b", L, "/a\\b/"},
      {"/a*<>|\"", L, "/a*<>|\"/"},
      {"/a.", L, "/a./"},
      {"/a ", L, "/a /"},
      {"/a\x01z", L, "/a\x01z/"},
      {"/\xC3\xB1/\x7F\xFF", L, "/\xC3\xB1/\x7F\xFF/"},
      {"/con/nul.txt", L, "/con/nul.txt/"},
      {"a/b", L, ""},
      {"C:/a", L, ""},
      {"//a", L, ""},
      {"/a//b", L, ""},
      {"/a//", L, ""},
      {"/a/./b", L, ""},
      {"/a/../b", L, ""},
      {"/a/.", L, ""},
      {"/a/..", L, ""},
      {"/.", L, ""},
      {"/..", L, ""},
      {kConNul, L, ""},
      {"", L, ""},
      {std::nullopt, L, ""},
      {kLargo3800, L, kLargo3800 + "/"},
      {kLargo3801, L, ""},
      {kForma3801, L, ""},
  };
  for (const auto& c : casos)
    EXPECT_EQ(normalizar_directorio(c.ruta, c.windows), c.esperado) << c.ruta.value_or("<no texto>");
}

TEST(NormalizarDirectorio, ReglasDeWindows) {
  // A component may start with a space but not end with a space or a dot. The literal holding \x1F
  // is split in two because a hex escape takes in the hex digits after it, and b is one.
  const Caso casos[] = {
      {"C:\\", W, "C:/"},
      {"C:/", W, "C:/"},
      {"c:/x", W, "c:/x/"},
      {"c:\\Datos\\x", W, "c:/Datos/x/"},
      {"C:/a/", W, "C:/a/"},
      {"C:/ a", W, "C:/ a/"},
      {"C:/a b/c", W, "C:/a b/c/"},
      {"z:/\x7F\xC3\xB1", W, "z:/\x7F\xC3\xB1/"},
      {"C:/x/con.txt", W, "C:/x/con.txt/"},
      {"C:/a//", W, ""},
      {"C://a", W, ""},
      {"C:/a\\\\b", W, ""},
      {"C:/a.", W, ""},
      {"C:/a./b", W, ""},
      {"C:/a ", W, ""},
      {"C:/a /b", W, ""},
      {"C:/a:b", W, ""},
      {"C:/a?b", W, ""},
      {"C:/a<b", W, ""},
      {"C:/a>b", W, ""},
      {"C:/a\"b", W, ""},
      {"C:/a|b", W, ""},
      {"C:/a*b", W, ""},
      {"C:/a\x01", W, ""},
      {"C:/a\x1F""b", W, ""},
      {"C:/a/./b", W, ""},
      {"C:/..", W, ""},
      {"C:", W, ""},
      {"C:x", W, ""},
      {"1:/a", W, ""},
      {"/x", W, ""},
      {"//servidor/recurso", W, ""},
      {"\\\\servidor\\recurso", W, ""},
      {kWinConNul, W, ""},
      {"", W, ""},
      {std::nullopt, W, ""},
      {kWinLargo3800, W, kWinLargo3800 + "/"},
      {kWinLargo3801, W, ""},
  };
  for (const auto& c : casos)
    EXPECT_EQ(normalizar_directorio(c.ruta, c.windows), c.esperado) << c.ruta.value_or("<no texto>");
}

// A file path must end in a name. A final backslash is part of that name on Linux, but on Windows
// it turns into a separator and the path is refused.
TEST(NormalizarArchivo, AmbasReglas) {
  const Caso casos[] = {
      {"/a/b", L, "/a/b"},
      {"/a\\", L, "/a\\"},
      {"/a/b/", L, ""},
      {"/", L, ""},
      {"a", L, ""},
      {"/a/..", L, ""},
      {"", L, ""},
      {std::nullopt, L, ""},
      {kLargo3800, L, kLargo3800},
      {kLargo3801, L, ""},
      {"c:\\Datos\\x", W, "c:/Datos/x"},
      {"C:/x/con.txt", W, "C:/x/con.txt"},
      {"C:/a\\", W, ""},
      {"C:/a/", W, ""},
      {"C:\\", W, ""},
      {"C:/", W, ""},
      {"C:/a.", W, ""},
      {std::nullopt, W, ""},
  };
  for (const auto& c : casos)
    EXPECT_EQ(normalizar_archivo(c.ruta, c.windows), c.esperado) << c.ruta.value_or("<no texto>");
}

TEST(ValidarRuta, DirectorioYArchivo) {
  // Under Windows a device name counts in the middle of a path too, so C:/nul/x fails, while
  // /x/nul/y passes under Linux.
  struct {
    ValorTexto ruta;
    bool windows, archivo;
    std::string esperado;
  } casos[] = {
      {"/a/b", L, false, "/a/b/"},
      {"/a/b", L, true, "/a/b"},
      {"/a/b/", L, false, "/a/b/"},
      {"/a/b/", L, true, ""},
      {"/", L, false, "/"},
      {"/", L, true, ""},
      {"/x/con.txt", L, true, "/x/con.txt"},
      {"/x/nul/y", L, false, "/x/nul/y/"},
      {"rel", L, false, ""},
      {std::nullopt, L, true, ""},
      {"C:\\", W, false, "C:/"},
      {"C:\\", W, true, ""},
      {"c:\\Datos\\x", W, true, "c:/Datos/x"},
      {"c:\\Datos\\x", W, false, "c:/Datos/x/"},
      {"C:/a\\", W, false, "C:/a/"},
      {"C:/a\\", W, true, ""},
      {"C:/x/con.txt", W, false, ""},
      {"C:/x/con.txt", W, true, ""},
      {"C:/con1/x", W, true, "C:/con1/x"},
      {"C:/nul/x", W, false, ""},
      {"C:/x/Lpt9.dat", W, true, ""},
      {"C:/AUX", W, false, ""},
      {"C:/a/PRN/", W, false, ""},
      {"C:/a/com\xC2\xB2.txt", W, true, ""},
      {"C:/ con/x", W, true, "C:/ con/x"},
      {kWinLargo3800, W, true, kWinLargo3800},
  };
  for (const auto& c : casos)
    EXPECT_EQ(validar_ruta(c.ruta, c.windows, c.archivo), c.esperado)
        << c.ruta.value_or("<no texto>") << (c.windows ? " windows" : " linux")
        << (c.archivo ? " archivo" : " directorio");
}

TEST(NombreReservadoWindows, Tabla) {
  // Letter case, trailing spaces and whatever follows the first dot are ignored, so "CON .log"
  // counts as con. com0 and com10 are ordinary names, whereas the two-byte forms C2 B9, C2 B2 and
  // C2 B3 serve as a device digit.
  struct {
    const char* componente;
    bool reservado;
  } casos[] = {
      {"con", true},           {"Con.txt", true},      {"CON .log", true},    {"nul.tar.gz", true},
      {"com1", true},          {"Lpt9.dat", true},     {"COM\xC2\xB2", true}, {"com\xC2\xB9.x", true},
      {"LPT\xC2\xB3", true},   {"PRN", true},          {"aux", true},         {"CONIN$", true},
      {"conout$.log", true},   {"nul ", true},         {"con1", false},       {" con", false},
      {"conx.txt", false},     {"com0", false},        {"com10", false},      {"lpt", false},
      {".con", false},         {"COM\xC2\xB2x", false}, {"COM\xC2\xB4", false}, {"COM\xC2", false},
      {"CONOUT", false},       {"", false},            {"c o n", false},      {"\xC3\xA7on", false},
  };
  for (const auto& c : casos)
    EXPECT_EQ(nombre_reservado_windows(c.componente), c.reservado) << c.componente;
}

TEST(MayusculasAscii, SoloLasLetrasAscii) {
  EXPECT_EQ(mayusculas_ascii("c:/datos"), "C:/DATOS");
  EXPECT_EQ(mayusculas_ascii("\xC3\xB1"), "\xC3\xB1");
  // The backtick, {, @ and [ sit just outside the letter ranges in ASCII, so a bound off by one
  // would show up here.
  EXPECT_EQ(mayusculas_ascii("azAZ`{@[09"), "AZAZ`{@[09");
  EXPECT_EQ(mayusculas_ascii(std::string("a\0b", 3)), std::string("A\0B", 3));
  EXPECT_EQ(mayusculas_ascii(""), "");
}
