// Reals in Linux programs against the C library: the text of a few thousand
// bit patterns as %.17g writes it, printed (stage 4 on) and made into a
// cadena (stage 5a on), and decimal texts converted as strtod does.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/comun/constructor_modulo.h"
#include "tests/zovezodid/elf/programa_linux.h"
#include "tests/zovezodid/runtime/corpus_reales.h"

using namespace prueba_elf;

namespace {

std::string hex64(uint64_t v) {
  char b[32];
  std::snprintf(b, sizeof b, "0x%016llX", static_cast<unsigned long long>(v));
  return b;
}

// One constant per value, and for each the instructions of `uso` (between
// PUSH_CONST and the print).
std::string programa(const std::vector<std::string>& constantes, const std::string& uso) {
  std::string t;
  for (const std::string& c : constantes) t += c + "\n";
  t += "principal 0\n";
  for (size_t k = 0; k < constantes.size(); ++k)
    t += " PUSH_CONST " + std::to_string(k) + "\n" + uso + " CALL_NATIVE 0 1\n POP\n";
  return t + " PUSH_NULO\n RET\n";
}

class RealesLinux : public testing::TestWithParam<int> {};

TEST_P(RealesLinux, TextoComoPrintf17g) {
  const EtapaLinux& etapa = etapa_linux(GetParam());
  // Printing: 3 instructions a value; as text (stage 5a on): 4.
  const bool como_texto = etapa.orden >= 5;
  std::vector<uint64_t> bits = corpus_reales::bits_para_imprimir(3300, 17);
  bits.resize(como_texto ? 2450 : 3300);  // within the 10000 instructions
  std::vector<std::string> constantes;
  std::string esperado;
  for (uint64_t b : bits) {
    constantes.push_back("real_bits " + hex64(b));
    esperado += corpus_reales::texto_17(b) + "\n";
  }
  ASSERT_GE(bits.size(), 2000u);
  const auto r = ejecutar_texto(etapa, programa(constantes, como_texto ? " CALL_NATIVE 5 1\n" : ""));
  EXPECT_EQ(r.estado, 0) << r.error;
  EXPECT_EQ(r.salida, esperado);
}

// Native 20 takes a cadena from stage 5a on.
class TextoARealLinux : public testing::TestWithParam<int> {};

TEST_P(TextoARealLinux, TextoDecimalComoStrtod) {
  const EtapaLinux& etapa = etapa_linux(GetParam());
  std::vector<std::string> constantes;
  std::string esperado;
  for (const std::string& t : corpus_reales::textos_decimales(150, 5)) {
    const auto bits = corpus_reales::bits_de_strtod(t);
    if (!bits || t.size() > 400) continue;
    constantes.push_back("cadena " + zovezodid::prueba::literal_cadena(t));
    esperado += corpus_reales::texto_17(*bits) + "\n";
  }
  const auto r = ejecutar_texto(etapa, programa(constantes, " CALL_NATIVE 20 1\n"));
  EXPECT_EQ(r.estado, 0) << r.error;
  EXPECT_EQ(r.salida, esperado);
}

std::string nombre(const testing::TestParamInfo<int>& i) { return etapa_linux(i.param).nombre; }

INSTANTIATE_TEST_SUITE_P(Etapas, RealesLinux, testing::Range(4, 7), nombre);
INSTANTIATE_TEST_SUITE_P(Etapas, TextoARealLinux, testing::Range(5, 7), nombre);

}  // namespace
