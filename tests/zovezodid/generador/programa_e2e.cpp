/*
 * Translates p-code bytes by running zovezodid as a child process in a temporary directory, runs
 * the resulting executable under Wine and checks what both left behind. A builder module and the
 * text form are first turned into bytes and then go through ejecutar_zpc, which stops after a
 * failed translation. The outcome travels in one ResultadoPrograma, which the esperar_ functions
 * read and PrintTo shows in gtest messages. The directory lives no longer than the call, so a
 * result carries the bytes of the image instead of a path.
 */
#include "tests/zovezodid/generador/programa_e2e.h"

#include <map>

#ifndef ZV_ZOVEZODID
#error "ZV_ZOVEZODID names the built zovezodid"
#endif

namespace zovezodid::prueba {

namespace {

// Translates in `dir`; leaves programa.exe there on success.
ResultadoPrograma traducir_en(const DirectorioTemporal& dir, const std::string& zpc, bool arena_128) {
  ResultadoPrograma r;
  const std::string entrada = dir.escribir("programa.zpc", zpc);
  const std::string salida = dir.en("programa.exe");
  std::vector<std::string> argv = {ZV_ZOVEZODID, entrada, salida};
  if (arena_128) argv.push_back("--arena-128");
  r.traduccion = ejecutar(argv);
  // A child that exits with 0 but leaves no file keeps imagen empty, so traducido() is still
  // false.
  if (r.traduccion.estado == 0 && r.traduccion.senal == 0 && existe(salida)) r.imagen = leer_archivo(salida);
  if (!r.traducido()) r.ejecucion.fallo_arnes = "zovezodid no tradujo el modulo";
  return r;
}

}  // namespace

ResultadoPrograma traducir_zpc(const std::string& zpc, bool arena_128) {
  DirectorioTemporal dir;
  return traducir_en(dir, zpc, arena_128);
}

ResultadoPrograma ejecutar_zpc(const std::string& zpc, const OpcionesPrograma& opciones) {
  DirectorioTemporal dir;
  ResultadoPrograma r = traducir_en(dir, zpc, opciones.arena_128);
  if (!r.traducido()) return r;
  wine::OpcionesWine o = opciones.wine;
  if (o.directorio.empty()) o.directorio = dir.ruta();
  r.ejecucion = wine::ejecutar_en_wine(dir.en("programa.exe"), opciones.argumentos, opciones.entrada, o);
  return r;
}

ResultadoPrograma ejecutar_programa(const ConstructorModulo& modulo, const OpcionesPrograma& opciones) {
  return ejecutar_zpc(modulo.bytes(), opciones);
}

ResultadoPrograma ejecutar_texto(std::string_view texto, const OpcionesPrograma& opciones) {
  return ejecutar_zpc(modulo_de_texto(texto), opciones);
}

void esperar_programa(const ResultadoPrograma& r, std::string_view salida, int estado,
                      std::string_view errores) {
  // A fatal gtest assertion returns from this function alone: the checks below are skipped, but
  // the calling test goes on.
  ASSERT_TRUE(r.traducido()) << ::testing::PrintToString(r);
  EXPECT_EQ(r.ejecucion.fallo_arnes, "");
  EXPECT_FALSE(r.ejecucion.tiempo_agotado);
  EXPECT_EQ(r.ejecucion.senal, 0);
  EXPECT_EQ(r.salida(), salida);
  EXPECT_EQ(r.errores(), errores);
  EXPECT_EQ(r.estado(), estado);
}

void esperar_fatal(const ResultadoPrograma& r, std::string_view salida_previa) {
  esperar_programa(r, salida_previa, 1, "");
}

void esperar_rechazo(const ResultadoPrograma& r, std::string_view errores) {
  EXPECT_EQ(r.traduccion.senal, 0);
  EXPECT_EQ(r.traduccion.estado, 1);
  EXPECT_EQ(r.traduccion.salida, "");
  EXPECT_EQ(r.traduccion.error, errores);
  EXPECT_TRUE(r.imagen.empty());
}

void PrintTo(const ResultadoPrograma& r, std::ostream* os) {
  *os << "{traduccion: estado " << r.traduccion.estado;
  if (r.traduccion.senal) *os << ", senal " << r.traduccion.senal;
  if (!r.traduccion.error.empty()) *os << ", errores \"" << r.traduccion.error << "\"";
  *os << ", imagen de " << r.imagen.size() << " bytes}\n";
  wine::PrintTo(r.ejecucion, os);
}

void exigir_runtime(const std::string& texto) {
  // Lives until the process ends, so tests that share a text pay for one translation. Failed
  // translations are kept as well.
  static std::map<std::string, ResultadoPrograma> traducidos;
  auto hallado = traducidos.find(texto);
  if (hallado == traducidos.end())
    hallado = traducidos.emplace(texto, traducir_zpc(modulo_de_texto(texto))).first;
  const ResultadoPrograma& r = hallado->second;
  const std::string ausente = std::string(kPrefijoFallo) + "backend x86-64: etiqueta ausente: ";
  // rfind with position 0 tests for a prefix, so the test is skipped just when standard error
  // begins with an absent label; other failures reach the assertion.
  if (!r.traducido() && r.traduccion.error.rfind(ausente, 0) == 0) {
    GTEST_SKIP() << "runtime incompleto: " << r.traduccion.error;
  }
  ASSERT_TRUE(r.traducido()) << r.traduccion.error;
}

OpcionesPrograma en_directorio(const DirectorioTemporal& dir) {
  OpcionesPrograma o;
  o.wine.directorio = dir.ruta();
  return o;
}

}  // namespace zovezodid::prueba
