// Readiness, modes, reuse, shutdown and pending errors of sockets in real
// programs: modules translated by the built zovezodid and run under wine64,
// on the loopback interface only, every wait bounded.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/zovezodid/generador/programa_e2e.h"
#include "tests/zovezodid/runtime/programa_sockets.h"

using namespace zovezodid::prueba;
using prueba_sockets::ProgramaSockets;

namespace {

constexpr int64_t kLoopback = 0x7F000001;  // 127.0.0.1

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
  p.l(3).n(100).soltar(58, 2);
  p.l(3).n(10).imprimir(54, 2);                      // accepted in blocking mode: times out, -10060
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
      "0", "0", "0", "[0]", "[0]", "0", "-10035", "[1]", "-10060", "[4, 4]", "[0, 0]", "[0, 1]", "ho", "0", "la", "-10035",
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

// A refused connection is reported once; a new connect or a new socket on
// the same number reports again. Wine answers WSAPoll with POLLERR and
// POLLRDNORM at once where Windows 10 differs, so only the error bit is
// checked there.
TEST_F(SocketsModosWine, ConexionRechazadaSeInformaUnaVez) {
  ProgramaSockets p;
  // locals: 0 a socket whose port nobody listens on afterwards, 1 the port,
  // 2 the connecting socket
  p.n(1).nativa(48, 1).guardar(0);
  p.l(0).n(kLoopback).n(0).soltar(50, 3);
  p.l(0).nativa(57, 1).guardar(1);
  p.l(0).soltar(30, 1);
  for (int vuelta = 0; vuelta < 2; ++vuelta) {
    p.n(1).nativa(48, 1).guardar(2);
    p.l(2).op("CALL_NATIVE 0 1").op("POP");          // the same number both times
    p.l(2).n(1).soltar(60, 2);
    p.l(2).n(kLoopback).l(1).imprimir(49, 3);          // in progress: -10035
    p.l(2).arreglo(1).n(4).n(5000).nativa(59, 3).n(0).op("INDEX").n(8).op("BAND").op("CALL_NATIVE 0 1").op("POP");
    p.l(2).imprimir(63, 1);                            // -10061
    p.l(2).imprimir(63, 1);                            // already reported: 0
    p.l(2).imprimir(63, 1);
    if (vuelta == 0) {
      p.l(2).n(kLoopback).l(1).soltar(49, 3);          // a new connect clears the mark
      p.l(2).arreglo(1).n(4).n(5000).soltar(59, 3);
      p.l(2).imprimir(63, 1);                          // -10061
      p.l(2).imprimir(63, 1);                          // 0
    }
    p.l(2).imprimir(30, 1);                            // closing clears it too
  }
  const ResultadoPrograma r = correr(p, 3);
  esperar_programa(r,
                   "256\n-10035\n8\n-10061\n0\n0\n-10061\n0\n0\n"
                   "256\n-10035\n8\n-10061\n0\n0\n0\n");
}

// Pipes are probed without waiting; disk files are always ready; the
// standard descriptors of a program under wine are Unix pipes and devices.
TEST_F(SocketsModosWine, TuberiasArchivosYDescriptoresEstandar) {
  ProgramaSockets p;
  // locals: 0 the pipe, 1 its reading end, 2 its writing end, 3 a file,
  // 4 a listening socket
  p.nativa(46, 0).guardar(0);
  p.l(0).n(0).op("INDEX").guardar(1);
  p.l(0).n(1).op("INDEX").guardar(2);
  p.l(1).arreglo(1).n(1).n(0).imprimir(59, 3);         // empty: [0]
  p.l(2).c("abc").soltar(32, 2);
  p.l(1).arreglo(1).n(1).n(0).imprimir(59, 3);         // bytes waiting: [1]
  p.l(1).arreglo(1).n(1).n(100).imprimir(59, 3);       // with a time-out: -50
  p.l(1).arreglo(1).n(4).n(0).imprimir(59, 3);         // for writing: -50
  p.l(1).n(1).imprimir(60, 2);                         // no wait: 0
  p.l(1).n(10).imprimir(31, 2);                        // abc
  p.l(1).n(10).imprimir(31, 2);                        // nothing there, no wait: -232
  p.l(1).n(0).imprimir(60, 2);                         // wait again: 0
  p.l(2).imprimir(30, 1);
  p.l(1).arreglo(1).n(1).n(0).imprimir(59, 3);         // writer gone: [16]
  p.c("f.txt").n(1).nativa(29, 2).guardar(3);
  p.l(3).arreglo(1).n(5).n(0).imprimir(59, 3);         // [5]
  p.l(3).arreglo(1).n(4).n(-1).imprimir(59, 3);        // [4]
  p.l(3).n(1).imprimir(60, 2);                         // a disk file: 0
  p.n(1).nativa(48, 1).guardar(4);
  p.l(4).n(kLoopback).n(0).soltar(50, 3);
  p.l(4).n(1).soltar(51, 2);
  p.l(3).l(4).arreglo(2).n(1).n(-1).imprimir(59, 3);   // polled without waiting: [1, 0]
  p.l(3).imprimir(30, 1);
  p.l(3).arreglo(1).n(1).n(-1).imprimir(59, 3);        // closed: [32]
  p.l(3).n(1).imprimir(60, 2);                         // -6
  p.n(1).arreglo(1).n(1).n(0).imprimir(59, 3);         // standard output, a pipe: -50
  p.n(1).n(1).imprimir(60, 2);                         // -50
  p.l(4).n(1).arreglo(2).n(1).n(-1).imprimir(59, 3);   // the whole call: -50
  const ResultadoPrograma r = correr(p, 5);
  esperar_programa(r,
                   "[0]\n[1]\n-50\n-50\n0\nabc\n-232\n0\n0\n[16]\n"
                   "[5]\n[4]\n0\n[1, 0]\n0\n[32]\n-6\n-50\n-50\n-50\n");
}

// Broken contracts end the program with nothing done after the call.
TEST_F(SocketsModosWine, ContratosRotosTerminanElPrograma) {
  struct Caso {
    const char* nombre;
    std::function<void(ProgramaSockets&)> llamada;
  };
  const auto espera = [](std::function<void(ProgramaSockets&)> elementos, int64_t eventos, int64_t limite) {
    return [=](ProgramaSockets& p) {
      elementos(p);
      p.n(eventos).n(limite).soltar(59, 3);
    };
  };
  const auto uno = [](int64_t x) { return [=](ProgramaSockets& p) { p.n(x).arreglo(1); }; };
  const Caso casos[] = {
      {"arreglo vacio", espera([](ProgramaSockets& p) { p.arreglo(0); }, 1, 0)},
      {"257 elementos", espera([](ProgramaSockets& p) {
         for (int k = 0; k < 257; ++k) p.n(512);
         p.arreglo(257);
       }, 1, 0)},
      {"eventos 2", espera(uno(512), 2, 0)},
      {"eventos 3", espera(uno(512), 3, 0)},
      {"eventos 0", espera(uno(512), 0, 0)},
      {"limite -2", espera(uno(512), 1, -2)},
      {"limite 86400001", espera(uno(512), 1, 86400001)},
      {"elemento cadena", espera([](ProgramaSockets& p) { p.n(512).c("x").arreglo(2); }, 1, 0)},
      {"elemento -1", espera(uno(-1), 1, 0)},
      {"elemento 2147483648", espera(uno(2147483648LL), 1, 0)},
      {"no es arreglo", espera([](ProgramaSockets& p) { p.n(512); }, 1, 0)},
      {"modo 2", [](ProgramaSockets& p) { p.n(300).n(2).soltar(60, 2); }},
      {"modo en -1", [](ProgramaSockets& p) { p.n(-1).n(1).soltar(60, 2); }},
      {"reuso 2", [](ProgramaSockets& p) { p.n(300).n(2).soltar(61, 2); }},
      {"reuso en -1", [](ProgramaSockets& p) { p.n(-1).n(0).soltar(61, 2); }},
      {"cierre 3", [](ProgramaSockets& p) { p.n(300).n(3).soltar(62, 2); }},
      {"error de -1", [](ProgramaSockets& p) { p.n(-1).soltar(63, 1); }},
  };
  for (const Caso& c : casos) {
    ProgramaSockets p;
    p.c("antes").op("CALL_NATIVE 0 1").op("POP");
    c.llamada(p);
    p.c("despues").op("CALL_NATIVE 0 1").op("POP");
    SCOPED_TRACE(c.nombre);
    esperar_fatal(correr(p, 0), "antes\n");
  }
}
