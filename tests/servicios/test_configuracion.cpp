/*
 * Checks how a run's settings are resolved into one record: root, work base, publication base,
 * source and output, with a code of 0 on success. The output is matched against a list of rules,
 * each a prefix and the publication base for outputs below it, and the longest covering prefix
 * wins. Invalid input gives the fixed rejection record, and a valid output that no rule covers
 * gives the same record with code -18. The tests go through two helpers that fill in a usable
 * Linux or Windows setting, so that a case states just what it changes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "servicios/configuracion.h"

using namespace servicios;

namespace {

// Rejected cases are compared with this whole record, so a path resolved before the fault was
// found may not remain in the result.
const Resolucion kRechazo = resolucion_vacia();

// The default work base and current directory lack the final "/", so ordinary calls also check
// that it is added. The root is fixed; cases about the root call resolver_configuracion directly.
Resolucion linux_(std::string_view accion, ValorTexto fuente, ValorTexto salida,
                  const std::vector<ReglaPublicacion>& reglas = {{"/pub/", "/w/publicacion/"}},
                  ValorTexto trabajo = "/w/trabajo", ValorTexto actual = "/obra") {
  return resolver_configuracion("/raiz", actual, trabajo, reglas, accion, fuente, salida, false);
}

// The current directory is given with a backslash, so a relative source also exercises its
// conversion to "/".
Resolucion windows_(std::string_view accion, ValorTexto fuente, ValorTexto salida,
                    const std::vector<ReglaPublicacion>& reglas = {{"C:/pub/", "C:/w/publicacion/"}},
                    ValorTexto trabajo = "C:/w/trabajo/") {
  return resolver_configuracion("C:/raiz", "C:\\obra", trabajo, reglas, accion, fuente, salida,
                                true);
}

// A directory form of exactly n bytes.
std::string directorio_de(size_t n) { return "/" + std::string(n - 2, 'd') + "/"; }

}  // namespace

TEST(ResolverConfiguracion, UnaEjecucionCompletaDeCadaAccion) {
  // The publication field is the base of the matching rule alone; the rest of the output path,
  // "x/a.zpc", is not appended to it.
  EXPECT_EQ(linux_("compilar", "a.quir", "/pub/x/a.zpc"),
            (Resolucion{0, "/raiz/", "/w/trabajo/", "/w/publicacion/", "/obra/a.quir", "/pub/x/a.zpc"}));
  EXPECT_EQ(linux_("construir", "./sub/a.quir", "/pub/a"),
            (Resolucion{0, "/raiz/", "/w/trabajo/", "/w/publicacion/", "/obra/sub/a.quir", "/pub/a"}));
  // Without an output no rule is needed, so an empty list is fine and the publication base stays
  // empty.
  EXPECT_EQ(linux_("ejecutar", "/src/a.quir", "", {}),
            (Resolucion{0, "/raiz/", "/w/trabajo/", "", "/src/a.quir", ""}));
  EXPECT_EQ(windows_("verificar", "a.zpc", ""),
            (Resolucion{0, "C:/raiz/", "C:/w/trabajo/", "", "C:/obra/a.zpc", ""}));
}

TEST(ResolverConfiguracion, ValoresRechazados) {
  std::vector<ReglaPublicacion> r33, r32;
  for (int i = 0; i < 33; ++i) r33.push_back({"/p" + std::to_string(i) + "/", "/w/pub/"});
  // Dropping "/p0/" leaves 32 rules, the most admitted. The last of them then gets the prefix
  // "/pub/", so that it alone covers the output used below.
  r32.assign(r33.begin() + 1, r33.end());
  r32.back()[0] = "/pub/";
  // Rules are validated as a whole, whether or not they are used: a bad one after the matching
  // one, or with an action that has no output, still rejects the run. Two prefixes with one key
  // are refused too: "C:/Pub" and "c:\pub\" both become "C:/PUB/". An output that is no text is
  // not taken for an empty one, and action names are case-sensitive.
  struct Caso {
    const char* nombre;
    Resolucion r;
  } casos[] = {
      {"raiz no texto", resolver_configuracion(std::nullopt, "/obra", "/w/", {}, "ejecutar", "a.quir", "", false)},
      {"raiz relativa", resolver_configuracion("raiz", "/obra", "/w/", {}, "ejecutar", "a.quir", "", false)},
      {"directorio actual fallido", linux_("ejecutar", "/a.quir", "", {}, "/w/", std::nullopt)},
      {"base de trabajo raiz", linux_("ejecutar", "a.quir", "", {}, "/")},
      {"base de trabajo de 3701", linux_("ejecutar", "a.quir", "", {}, directorio_de(3701))},
      {"base de trabajo unidad", windows_("ejecutar", "a.quir", "", {}, "c:\\")},
      {"33 reglas", linux_("ejecutar", "a.quir", "", r33)},
      {"fuente vacia", linux_("ejecutar", "", "")},
      {"fuente no texto", linux_("ejecutar", std::nullopt, "")},
      {"accion desconocida", linux_("Compilar", "a.quir", "/pub/a.zpc")},
      {"salida para ejecutar", linux_("ejecutar", "a.quir", "/pub/a")},
      {"salida no texto para verificar", linux_("verificar", "a.quir", std::nullopt)},
      {"salida vacia al compilar", linux_("compilar", "a.quir", "")},
      {"salida igual a la fuente", linux_("compilar", "/pub/a.quir", "/pub/a.quir")},
      {"salida igual en otras letras (windows)", windows_("compilar", "C:/pub/a.quir", "c:/PUB/A.quir")},
      {"salida en la base de trabajo", linux_("compilar", "a.quir", "/w/trabajo/x/a.zpc")},
      {"salida en la base, otras letras (windows)", windows_("compilar", "a.quir", "c:/W/Trabajo/a.zpc")},
      {"regla con prefijo relativo", linux_("compilar", "a.quir", "/pub/a.zpc", {{"pub/", "/w/p/"}})},
      {"publicacion raiz", linux_("compilar", "a.quir", "/pub/a.zpc", {{"/pub/", "/"}})},
      {"publicacion de 3701", linux_("compilar", "a.quir", "/pub/a.zpc", {{"/pub/", directorio_de(3701)}})},
      {"prefijos de una clave (windows)",
       windows_("compilar", "a.quir", "C:/pub/a.zpc", {{"C:/Pub", "C:/p1/"}, {"c:\\pub\\", "C:/p2/"}})},
      {"regla mala tras la elegida", linux_("compilar", "a.quir", "/pub/a.zpc", {{"/pub/", "/w/p/"}, {"/q/", ""}})},
      {"regla mala al ejecutar", linux_("ejecutar", "a.quir", "", {{"/q/", "rel/"}})},
  };
  for (const auto& c : casos) EXPECT_EQ(c.r, kRechazo) << c.nombre;
  EXPECT_EQ(linux_("ejecutar", "a.quir", "", r32).codigo, 0);
  // The match is the 32nd rule, so this also shows that the search reaches the end of a full list.
  EXPECT_EQ(linux_("compilar", "a.quir", "/pub/a.zpc", r32).publicacion, "/w/pub/");
}

TEST(ResolverConfiguracion, LimitesQueSeAdmiten) {
  // 3,700 bytes is the last length admitted for a work base, and below for a publication base; the
  // rejected cases use 3,701.
  EXPECT_EQ(linux_("ejecutar", "a.quir", "", {}, directorio_de(3700)).trabajo, directorio_de(3700));
  EXPECT_EQ(linux_("ejecutar", "a.quir", "", {}, "/a/").codigo, 0);
  EXPECT_EQ(linux_("compilar", "a.quir", "/pub/a.zpc", {{"/pub/", directorio_de(3700)}}).publicacion,
            directorio_de(3700));
  // A root longer than the work base may be: only its validity counts.
  EXPECT_EQ(resolver_configuracion(directorio_de(3800), "/", "/w/", {}, "ejecutar", "/a.quir", "", false).codigo, 0);
  // Two rules that differ only in case are two under the Linux rules.
  EXPECT_EQ(linux_("compilar", "a.quir", "/pub/a.zpc", {{"/Pub/", "/w/1/"}, {"/pub/", "/w/2/"}}).publicacion,
            "/w/2/");
  // Output differing from the source only in case.
  EXPECT_EQ(linux_("compilar", "/pub/a.quir", "/pub/A.quir").codigo, 0);
  // A sibling of the work base whose name begins like it.
  EXPECT_EQ(windows_("compilar", "a.quir", "C:/w/trabajo2/x.zpc", {{"C:/w/", "C:/p/"}}).salida,
            "C:/w/trabajo2/x.zpc");
}

TEST(ResolverConfiguracion, GanaElPrefijoCubridorMasLargo) {
  std::vector<ReglaPublicacion> a_primero = {{"C:/a/", "C:/pa/"}, {"C:/a/b/", "C:/pab/"}};
  // The same rules in reverse order: the length of the prefix has to decide, not its place in the
  // list.
  std::vector<ReglaPublicacion> b_primero = {a_primero[1], a_primero[0]};
  for (const auto& reglas : {a_primero, b_primero}) {
    EXPECT_EQ(windows_("compilar", "s.quir", "C:/a/b/x.zpc", reglas).publicacion, "C:/pab/");
    // Only "C:/a/" covers this output, and only once the case and the backslashes are levelled.
    EXPECT_EQ(windows_("compilar", "s.quir", "c:\\A\\c.zpc", reglas).publicacion, "C:/pa/");
    // "C:/ab/" begins with the letters of "C:/a" but lies outside "C:/a/", so no rule applies.
    Resolucion ninguna = windows_("compilar", "s.quir", "C:/ab/c.zpc", reglas);
    EXPECT_EQ(ninguna.codigo, -18);
    // Apart from the code, the result has to equal the rejection record, with no resolved paths in
    // it.
    Resolucion esperado = kRechazo;
    esperado.codigo = -18;
    EXPECT_EQ(ninguna, esperado);
  }
  // The prefix is completed to "C:/pub/" before the comparison; as given, it would also match
  // "C:/publico".
  EXPECT_EQ(windows_("compilar", "s.quir", "C:/publico/a.zpc", {{"C:/pub", "C:/p/"}}).codigo, -18);
  EXPECT_EQ(linux_("construir", "s.quir", "/pub/a", {}).codigo, -18);
}
