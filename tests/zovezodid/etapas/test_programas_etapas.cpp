// Programs translated by the stage drivers and run under wine64.

#include <gtest/gtest.h>

#include <string>

#include "tests/wine/ejecutar_wine.h"
#include "tests/zovezodid/etapas/modulos_etapas.h"

namespace zovezodid::prueba {
namespace {

const char* const kImprimir = " CALL_NATIVE 0 1\n POP\n";

void esperar(const wine::ResultadoWine& r, const std::string& salida, int estado = 0,
             const std::string& errores = "") {
  EXPECT_EQ(r.fallo_arnes, "");
  EXPECT_EQ(r.salida, salida);
  EXPECT_EQ(r.errores, errores);
  EXPECT_EQ(r.estado, estado);
}

wine::ResultadoWine correr(std::string_view etapa, const std::string& texto, int version = 0,
                           const std::vector<std::string>& argumentos = {}, const std::string& entrada = {},
                           const wine::OpcionesWine& opciones = {}) {
  return wine::ejecutar_imagen_en_wine(imagen_etapa(etapa, texto, version), argumentos, entrada, opciones);
}

TEST(ProgramasEtapas, ImprimeEnteroCadenaYSumaEnCadaEtapa) {
  const std::string t = programa("cadena \"hola\"\nentero 40\nentero 2\n",
                                 std::string(" PUSH_CONST 0\n") + kImprimir +
                                     " PUSH_CONST 1\n PUSH_CONST 2\n ADD\n" + kImprimir +
                                     " PUSH_VERDADERO\n" + kImprimir + " PUSH_NULO\n" + kImprimir);
  for (const char* e : {"etapa1", "etapa2", "etapa3", "etapa4", "etapa5a", "etapa5b", "etapa5c", "etapa5d"}) {
    SCOPED_TRACE(e);
    esperar(correr(e, t), "hola\n42\nverdadero\nnulo\n");
  }
}

}  // namespace
}  // namespace zovezodid::prueba
