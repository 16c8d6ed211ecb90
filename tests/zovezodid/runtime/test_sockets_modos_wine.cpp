// Readiness, modes, reuse, shutdown and pending errors of sockets in real
// programs: modules translated by the built zovezodid and run under wine64,
// on the loopback interface only, every wait bounded.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/zovezodid/generador/programa_e2e.h"
#include "tests/zovezodid/runtime/programa_sockets.h"

using namespace zovezodid::prueba;
using prueba_sockets::ProgramaSockets;

namespace {

constexpr int64_t kLoopback = 0x7F000001;  // 127.0.0.1

void exigir_runtime() {
  static const ResultadoPrograma r = traducir_zpc(modulo_de_texto("principal 0\n PUSH_NULO\n RET\n"));
  const std::string ausente = std::string(kPrefijoFallo) + "backend x86-64: etiqueta ausente: ";
  if (!r.traducido() && r.traduccion.error.rfind(ausente, 0) == 0) {
    GTEST_SKIP() << "runtime incompleto: " << r.traduccion.error;
  }
  ASSERT_TRUE(r.traducido()) << r.traduccion.error;
}

class SocketsModosWine : public ::testing::Test {
 protected:
  void SetUp() override { exigir_runtime(); }
};

std::vector<std::string> lineas(const std::string& s) {
  std::vector<std::string> r;
  size_t desde = 0;
  for (size_t p; (p = s.find('\n', desde)) != std::string::npos; desde = p + 1) r.push_back(s.substr(desde, p - desde));
  if (desde < s.size()) r.push_back(s.substr(desde));
  return r;
}

ResultadoPrograma correr(const ProgramaSockets& p, int locales) {
  OpcionesPrograma o;
  o.wine.segundos_limite = 30;
  return ejecutar_texto(p.texto(locales), o);
}

}  // namespace

// A listening socket and a connected pair: readiness before and after a
// connection, data and a shutdown; reuse, non-blocking accept and receive;
// invalid elements that make the call return at once.
TEST_F(SocketsModosWine, EsperaYModosDeUnaConexion) {
  ProgramaSockets p;
  // locals: 0 listening, 1 its port, 2 client, 3 accepted
  p.n(1).nativa(48, 1).guardar(0);
  p.l(0).n(1).imprimir(61, 2);                       // reuse on: 0
  p.l(0).n(0).imprimir(61, 2);                       // reuse off: 0
  p.l(0).n(1).imprimir(61, 2);
  p.l(0).n(kLoopback).n(0).soltar(50, 3);
  p.l(0).n(4).soltar(51, 2);
  p.l(0).nativa(57, 1).guardar(1);
  p.l(0).arreglo(1).n(1).n(0).imprimir(59, 3);       // no connection yet: [0]
  p.l(0).arreglo(1).n(1).n(50).imprimir(59, 3);      // the time-out runs out: [0]
  p.l(0).n(1).imprimir(60, 2);                       // non-blocking: 0
  p.l(0).imprimir(52, 1);                            // nothing to accept: -10035
  p.n(1).nativa(48, 1).guardar(2);
  p.l(2).n(kLoopback).l(1).soltar(49, 3);
  p.l(0).arreglo(1).n(5).n(5000).imprimir(59, 3);    // a connection waits: [1]
  p.l(0).nativa(52, 1).guardar(3);
  p.l(2).l(3).arreglo(2).n(5).n(5000).imprimir(59, 3);  // both writable: [4, 4]
  p.l(2).l(3).arreglo(2).n(1).n(0).imprimir(59, 3);     // nothing to read: [0, 0]
  p.l(2).c("hola").soltar(53, 2);
  p.l(2).l(3).arreglo(2).n(1).n(5000).imprimir(59, 3);  // [0, 1]
  p.l(3).n(2).imprimir(54, 2);                       // the accepted socket blocks: ho
  p.l(3).n(1).imprimir(60, 2);
  p.l(3).n(10).imprimir(54, 2);                      // la
  p.l(3).n(10).imprimir(54, 2);                      // nothing left: -10035
  p.l(3).n(0).imprimir(60, 2);                       // blocking again: 0
  p.l(2).n(1).imprimir(62, 2);                       // no more sending: 0
  p.l(3).arreglo(1).n(1).n(5000).imprimir(59, 3);    // hang-up (and readable)
  p.l(3).n(10).imprimir(54, 2);                      // end of data: empty
  p.l(2).c("x").imprimir(53, 2);                     // send after shutdown: -10058
  p.l(2).n(2).imprimir(62, 2);
  p.l(2).imprimir(63, 1);                            // nothing pending: 0
  p.l(0).n(512).n(300).n(7).arreglo(4).n(1).n(-1).imprimir(59, 3);  // no wait
  p.n(512).n(1).imprimir(61, 2);
  p.n(300).n(1).imprimir(62, 2);
  p.n(511).imprimir(63, 1);
  p.n(300).n(1).imprimir(60, 2);
  p.l(2).imprimir(30, 1);                            // still open after shutdown: 0
  p.l(2).n(1).imprimir(62, 2);                       // closed: -6
  p.l(2).imprimir(63, 1);
  const ResultadoPrograma r = correr(p, 4);
  ASSERT_TRUE(r.traducido()) << r.traduccion.error;
  const std::vector<std::string> l = lineas(r.salida());
  const std::vector<std::string> esperadas = {
      "0", "0", "0", "[0]", "[0]", "0", "-10035", "[1]", "[4, 4]", "[0, 0]", "[0, 1]", "ho", "0", "la", "-10035",
      "0", "0", "*", "", "-10058", "0", "0", "[0, 32, 32, 32]", "-6", "-6", "-6", "-6", "0", "-6", "-6"};
  ASSERT_EQ(l.size(), esperadas.size()) << r.salida();
  for (size_t k = 0; k < l.size(); ++k) {
    if (esperadas[k] == "*") {
      // Hang-up; Windows may add readable.
      EXPECT_TRUE(l[k] == "[16]" || l[k] == "[17]") << l[k];
    } else {
      EXPECT_EQ(l[k], esperadas[k]) << "line " << k << "\n" << r.salida();
    }
  }
  EXPECT_EQ(r.estado(), 0);
  EXPECT_EQ(r.errores(), "");
}
