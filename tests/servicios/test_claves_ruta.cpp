/*
 * Tables for the path rules that the rest of the library relies on: the key under which two paths
 * count as the same, the test for a path below a prefix, the joining of a base and an argument,
 * and the validity of an absolute directory. Windows and Linux rules are chosen by an argument and
 * not by the host, so both sets run on any machine. A refused path comes back as an empty text,
 * and a value that is no text is refused like a malformed one.
 */
#include <gtest/gtest.h>

#include <string>

#include "servicios/claves_ruta.h"

using namespace servicios;

namespace {
// Values for the last argument of the path functions: true selects the Windows rules.
constexpr bool W = true, L = false;
}

TEST(ClaveRuta, Tabla) {
  EXPECT_EQ(clave_ruta("C:/Datos/x", W), "C:/DATOS/X");
  EXPECT_EQ(clave_ruta("C:/Datos/x", L), "C:/Datos/x");
  // Only ASCII letters change case: the two UTF-8 bytes of the accented letter stay as they are.
  EXPECT_EQ(clave_ruta("c:/a\xC3\xB1o", W), "C:/A\xC3\xB1O");
  EXPECT_EQ(clave_ruta("/a\xC3\xB1o", L), "/a\xC3\xB1o");
}

TEST(RutaBajo, Tabla) {
  // The prefix ends with "/", which is what keeps "/ab" out of "/a/". A path equal to the prefix
  // counts as below it, but "/a" without the slash does not. Under Windows rules ASCII case is
  // ignored, while the two accented letters of the last row still differ.
  struct {
    const char *ruta, *prefijo;
    bool windows, bajo;
  } casos[] = {
      {"C:/a/x", "c:/A/", W, true},   {"C:/a/x", "c:/A/", L, false}, {"c:/A/x", "C:/a/", W, true},
      {"/a/", "/a/", L, true},        {"/ab", "/a/", L, false},      {"/a", "/a/", L, false},
      {"/a/b/c", "/a/", L, true},     {"C:/ab", "C:/a/", W, false},  {"C:/a", "C:/a/", W, false},
      {"/A/x", "/a/", L, false},      {"/\xC3\xB1/x", "/\xC3\x91/", W, false},
  };
  for (const auto& c : casos)
    EXPECT_EQ(ruta_bajo(c.ruta, c.prefijo, c.windows), c.bajo)
        << c.ruta << " bajo " << c.prefijo << (c.windows ? " windows" : " linux");
}

TEST(ResolverRuta, ReglasDeLinux) {
  // One byte over the limit of 3,800: the slash and 3,800 letters.
  const std::string absoluto3801 = "/" + std::string(3800, 'a');
  const std::string base3002 = "/" + std::string(3000, 'b') + "/";
  // The base has 3,002 bytes, so 798 more reach exactly 3,800 and are accepted, while 799 are
  // refused. The limit applies to the joined path, not to its parts.
  const std::string c799(799, 'c'), c798(798, 'c');
  // Leading "./" parts are dropped, but ".." is refused and not resolved, as is a result that
  // names no file. The base has to be absolute even when the argument is absolute and would
  // replace it. A backslash, a drive, "~" and "$HOME" are ordinary name characters here.
  struct {
    ValorTexto base, argumento;
    std::string esperado;
  } casos[] = {
      {"/home/u/", "a.quir", "/home/u/a.quir"},
      {"/home/u/", "./a.quir", "/home/u/a.quir"},
      {"/home/u/", "././a.quir", "/home/u/a.quir"},
      {"/home/u/", "src/a.quir", "/home/u/src/a.quir"},
      {"/home/u", "a.quir", "/home/u/a.quir"},
      {"/home/u/", "/tmp/b.quir", "/tmp/b.quir"},
      {"/home/u/", "C:/x", "/home/u/C:/x"},
      {"/home/u/", "~/a", "/home/u/~/a"},
      {"/home/u/", "$HOME/a", "/home/u/$HOME/a"},
      {"/home/u/", "a\\b", "/home/u/a\\b"},
      {"/", "a.quir", "/a.quir"},
      {"/home/u/", "./", ""},
      {"/home/u/", "././", ""},
      {"/home/u/", ".//a.quir", ""},
      {"/home/u/", ".", ""},
      {"/home/u/", "..", ""},
      {"/home/u/", "./.", ""},
      {"/home/u/", "src/../a.quir", ""},
      {"/home/u/", "sub/", ""},
      {"/home/u/", "/tmp/", ""},
      {"/home/u/", "", ""},
      {"/home/u/", std::nullopt, ""},
      {std::nullopt, "/tmp/a.quir", ""},
      {"home/u/", "/tmp/a.quir", ""},
      {"/home/u/", absoluto3801, ""},
      {base3002, c799, ""},  // 3,801 bytes once joined
      {base3002, c798, base3002 + c798},
  };
  for (const auto& c : casos)
    EXPECT_EQ(resolver_ruta(c.base, c.argumento, L), c.esperado)
        << c.base.value_or("<no texto>").substr(0, 40) << " + "
        << c.argumento.value_or("<no texto>").substr(0, 40);
}

TEST(ResolverRuta, ReglasDeWindows) {
  // Backslashes become "/" and the drive letter keeps its case. A path without a drive, or with a
  // drive but no slash after it, is refused. Device names are refused in any component, in any
  // case and with an extension, and a base that holds one is refused even if the argument has its
  // own drive.
  struct {
    ValorTexto base, argumento;
    std::string esperado;
  } casos[] = {
      {"C:/w/", "a.quir", "C:/w/a.quir"},
      {"c:\\w", "a.quir", "c:/w/a.quir"},
      {"C:/w/", "sub\\a.quir", "C:/w/sub/a.quir"},
      {"C:/w/", ".\\a.quir", "C:/w/a.quir"},
      {"C:/w/", "D:\\x\\a.quir", "D:/x/a.quir"},
      {"C:\\src\\", "C:\\src\\a.quir", "C:/src/a.quir"},
      {"C:/w/", "/x/a.quir", ""},
      {"C:/w/", "\\\\srv\\x\\a.quir", ""},
      {"C:/w/", "D:a.quir", ""},
      {"C:/w/", "nul.quir", ""},
      {"C:/w/", "x/Com3/a.quir", ""},
      {"C:/con/", "a.quir", ""},
      {"C:/con/", "D:/a.quir", ""},
      {"C:/w/", "a.quir.", ""},
      {"C:/w/", "a?.quir", ""},
      {"/w/", "a.quir", ""},
  };
  for (const auto& c : casos)
    EXPECT_EQ(resolver_ruta(c.base, c.argumento, W), c.esperado)
        << c.base.value_or("<no texto>") << " + " << c.argumento.value_or("<no texto>");
}

TEST(DirectorioAbsolutoValido, Tabla) {
  // 3,801 bytes with both slashes, the longest directory admitted; the next one is a byte longer.
  const std::string d3801 = "/" + std::string(3799, 'a') + "/";
  const std::string d3802 = "/" + std::string(3800, 'a') + "/";
  // The explicit length keeps the zero byte: without it the text would end there as "/a/", which
  // is valid, and the row would test nothing.
  const std::string con_nul = std::string("/a/\0/", 5);
  // The extension picks the rules: ".elf" for Linux, ".exe" for Windows, and anything else, even
  // ".EXE", is refused. A bare root or drive is not enough. Unlike resolver_ruta, this does not
  // convert backslashes: Windows rules refuse them and Linux rules take them as part of a name.
  struct {
    ValorTexto directorio;
    const char* extension;
    bool valido;
  } casos[] = {
      {"/a/b/", ".elf", true},   {"/a/", ".elf", true},     {"/a\\b/", ".elf", true},
      {"/a./b /", ".elf", true}, {"/", ".elf", false},      {"/a", ".elf", false},
      {"/a//", ".elf", false},   {"//", ".elf", false},     {"/a/../", ".elf", false},
      {"/./", ".elf", false},    {"a/", ".elf", false},     {con_nul, ".elf", false},
      {"C:/a/", ".exe", true},   {"c:/a/b/", ".exe", true}, {"C:/", ".exe", false},
      {"C:/a\\b/", ".exe", false}, {"C:\\a/", ".exe", false}, {"C:a/", ".exe", false},
      {"1:/a/", ".exe", false},  {"C:/a/../", ".exe", false}, {"/a/b/", ".exe", false},
      {"C:/a/", ".elf", false},  {"/a/b/", ".EXE", false},  {"/a/b/", "", false},
      {"/a/b/", "elf", false},   {std::nullopt, ".elf", false}, {"", ".elf", false},
      {d3801, ".elf", true},     {d3802, ".elf", false},
  };
  for (const auto& c : casos)
    EXPECT_EQ(directorio_absoluto_valido(c.directorio, c.extension), c.valido)
        << c.directorio.value_or("<no texto>").substr(0, 40) << " " << c.extension;
}

// How a caller hands the answer of w16c_cwd on: a failure is not a text.
TEST(ResolverRuta, UnDirectorioActualFallidoNoEsTexto) {
  Resultado<std::string> fallido{.codigo = -2}, bueno{.valor = "/home/u"};
  // The absolute argument would not need the base, yet the failed base still makes the result
  // empty.
  EXPECT_EQ(resolver_ruta(texto_de(fallido), "/tmp/a.quir", L), "");
  EXPECT_EQ(resolver_ruta(texto_de(bueno), "a.quir", L), "/home/u/a.quir");
}
