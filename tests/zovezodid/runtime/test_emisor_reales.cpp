// The block that emitir_reales_texto appends, in-process: its labels in
// order and what it refers to outside itself.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "zovezodid/runtime/reales.h"
#include "zovezodid/x64/buffer.h"
#include "zovezodid/x64/valores.h"

using namespace zovezodid;

namespace {

// The order matters as well as the names: the first test walks the list and requires growing
// positions.
const std::vector<std::string> kTodas = {"xreal_bin",      "xreal_cmp",    "xreal_neg",
                                         "xreal_truth",    "xreal_from_int", "xreal_to_int",
                                         "xreal_print",    "xtext_real",   "xtext_text",
                                         "xtext_int",      "xtext_join"};

int64_t posicion(BufferCodigo& b, const std::string& e) {
  // Gives -1 for a label that is not defined, a value no defined position can have.
  auto& t = tabla_buffer(b, tabla_etiquetas, e);
  return t.count(e) ? t.at(e) : -1;
}

TEST(EmisorReales, EtiquetasEnOrdenYNadaMas) {
  BufferCodigo b = nuevo_buffer_codigo_disperso();
  x64_emitir(b, "\x90");  // the block starts wherever the buffer is
  emitir_reales_texto(b);
  // The byte emitted above puts the first label at 1, so the strict comparison with 0 holds for it
  // too.
  int64_t anterior = 0;
  for (const auto& e : kTodas) {
    const int64_t p = posicion(b, e);
    EXPECT_GT(p, anterior) << e;
    anterior = p;
  }
  EXPECT_EQ(posicion(b, "xreal_bin"), 1);
  // Adds up the labels of all the tables. Since the eleven were already found, an equal total
  // means the block defines no others.
  size_t definidas = 0;
  for (const auto& t : b.etiquetas) definidas += t.size();
  EXPECT_EQ(definidas, kTodas.size());
}

TEST(EmisorReales, ReferenciasFueraDelBloque) {
  BufferCodigo b = nuevo_buffer_codigo_disperso();
  emitir_reales_texto(b);
  std::set<std::string> fuera;
  for (const auto& p : parches_buffer(b)) {
    // References to data are left out, as they do not name code labels.
    if (p.etiqueta.rfind("dato:", 0) == 0) continue;
    if (posicion(b, p.etiqueta) < 0) fuera.insert(p.etiqueta);
  }
  EXPECT_EQ(fuera, (std::set<std::string>{"fatal", "truth", "write", "xh_alloc"}));
}

TEST(EmisorReales, TextosFijosComoCadenasConSaltoDeLinea) {
  BufferCodigo b = nuevo_buffer_codigo_disperso();
  emitir_reales_texto(b);
  std::set<std::string> datos;
  // Gathers the data by content, so the order in which the block adds it does not matter.
  for (const auto& d : b.lista_datos) datos.insert(d.bytes);
  for (const char* t : {"verdadero", "falso", "nulo", "<arreglo>", "<mapa>"})
    EXPECT_TRUE(datos.count(registro_literal(t))) << t;
}

TEST(EmisorReales, SeEnsamblaConLasRutinasDeLasQueDepende) {
  BufferCodigo b = nuevo_buffer_codigo_disperso();
  // Each needed routine is reduced to a return instruction, enough for the references to resolve.
  for (const char* e : {"fatal", "truth", "write", "xh_alloc"}) {
    x64_etiqueta(b, e);
    x64_emitir(b, "\xC3");
  }
  emitir_reales_texto(b);
  const std::string codigo = x64_ensamblar(b);
  EXPECT_GT(codigo.size(), 500u);
}

TEST(EmisorReales, DosVecesEsEtiquetaDuplicada) {
  // The failure ends the process, so it runs in a child. The message names xreal_bin because it is
  // the first label repeated.
  EXPECT_EXIT(
      {
        BufferCodigo b = nuevo_buffer_codigo_disperso();
        emitir_reales_texto(b);
        emitir_reales_texto(b);
      },
      ::testing::ExitedWithCode(1),
      ::testing::StrEq("Quivrena: error de ejecucion: backend x86-64: etiqueta duplicada: xreal_bin\n"));
}

}  // namespace
