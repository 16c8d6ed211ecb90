// IPv4 sockets in real programs: modules translated by the built zovezodid
// and run under wine64, on the loopback address only. A program talks to
// itself (TCP and UDP), or to a peer of the test process, which checks what
// really went over the wire.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/zovezodid/generador/programa_e2e.h"

using namespace zovezodid::prueba;
using namespace std::string_literals;

namespace {

enum {
  kImprimir = 0, kLongitud = 1, kCerrar = 30, kAbrir = 48, kConectar = 49, kVincular = 50, kEscuchar = 51,
  kAceptar = 52, kEnviar = 53, kRecibir = 54, kEnviarA = 55, kRecibirDe = 56, kPuertoLocal = 57,
  kTiempo = 58,
};

constexpr int64_t kLoopback = 0x7F000001;  // 127.0.0.1
constexpr int64_t kTcp = 1, kUdp = 2;

// While a family of the runtime that socket programs carry is missing,
// nothing can be assembled and these tests have nothing to run.
void exigir_runtime() {
  static const ResultadoPrograma r = traducir_zpc(modulo_de_texto(
      "entero 1\nprincipal 0\n PUSH_CONST 0\n CALL_NATIVE 48 1\n POP\n PUSH_NULO\n RET\n"));
  const std::string ausente = std::string(kPrefijoFallo) + "backend x86-64: etiqueta ausente: ";
  if (!r.traducido() && r.traduccion.error.rfind(ausente, 0) == 0) {
    GTEST_SKIP() << "runtime incompleto: " << r.traduccion.error;
  }
  ASSERT_TRUE(r.traducido()) << r.traduccion.error;
}

class SocketsWine : public ::testing::Test {
 protected:
  void SetUp() override { exigir_runtime(); }
};

std::string literal(std::string_view bytes) {
  std::string r = "\"";
  static const char* const kHex = "0123456789ABCDEF";
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      r += static_cast<char>(c);
    } else {
      r += "\\x";
      r += kHex[c >> 4];
      r += kHex[c & 15];
    }
  }
  return r + "\"";
}

// The main function of a program in the builder's text form, written as a
// sequence of pushes and native calls.
class Programa {
 public:
  explicit Programa(int locales = 8) : locales_(locales) {}

  // Pushes.
  Programa& e(int64_t x) { return linea("PUSH_CONST " + constante("entero " + std::to_string(x))); }
  Programa& c(std::string_view bytes) { return linea("PUSH_CONST " + constante("cadena " + literal(bytes))); }
  Programa& l(int k) { return linea("LOAD_LOCAL " + std::to_string(k)); }
  Programa& nulo() { return linea("PUSH_NULO"); }
  Programa& real() { return linea("PUSH_CONST " + constante("real 1.5")); }

  // CALL_NATIVE n with the n arguments pushed before.
  Programa& n(int nativa, int argumentos) {
    return linea("CALL_NATIVE " + std::to_string(nativa) + " " + std::to_string(argumentos));
  }
  Programa& imprimir() { return linea("CALL_NATIVE 0 1\nPOP"); }
  Programa& guardar(int k) { return linea("STORE_LOCAL " + std::to_string(k) + "\nPOP"); }
  Programa& soltar() { return linea("POP"); }
  Programa& linea(std::string_view texto) {
    codigo_ += texto;
    codigo_ += "\n";
    return *this;
  }

  std::string texto() const {
    return constantes_ + "principal " + std::to_string(locales_) + "\n" + codigo_ + "PUSH_NULO\nRET\n";
  }

 private:
  std::string constante(const std::string& linea) {
    for (size_t k = 0; k < lista_.size(); ++k) {
      if (lista_[k] == linea) return std::to_string(k);
    }
    lista_.push_back(linea);
    constantes_ += linea + "\n";
    return std::to_string(lista_.size() - 1);
  }

  int locales_;
  std::vector<std::string> lista_;
  std::string constantes_;
  std::string codigo_;
};

OpcionesPrograma acotado() {
  OpcionesPrograma o;
  o.wine.segundos_limite = 30;
  return o;
}

// A Linux socket of the test bound to 127.0.0.1 on a port the system picks.
struct Par {
  explicit Par(int tipo) {
    fd = socket(AF_INET, tipo, 0);
    EXPECT_GE(fd, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t n = sizeof a;
    EXPECT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n), 0);
    puerto = ntohs(a.sin_port);
    if (tipo == SOCK_STREAM) {
      EXPECT_EQ(listen(fd, 4), 0);
    }
  }
  ~Par() { close(fd); }
  Par(const Par&) = delete;
  Par& operator=(const Par&) = delete;

  // Waits at most 20 s for fd to become readable.
  static bool legible(int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 20000) == 1;
  }

  int fd = -1;
  int puerto = 0;
};

}  // namespace

// ---------------------------------------------------------------------------
// TCP inside one program: bind, listen, local port, connect, accept, send,
// receive, close and the reuse of numbers.

TEST_F(SocketsWine, ConexionTcpDentroDeUnPrograma) {
  // Locals: 0 listener, 1 its port, 2 client, 3 accepted, 4 UDP socket.
  Programa p;
  p.e(kTcp).n(kAbrir, 1).linea("DUP").imprimir().guardar(0);
  p.l(0).e(kLoopback).e(0).n(kVincular, 3).imprimir();
  p.l(0).e(4).n(kEscuchar, 2).imprimir();
  p.l(0).n(kPuertoLocal, 1).guardar(1);
  p.l(1).e(0).linea("GT").imprimir();
  p.e(kTcp).n(kAbrir, 1).linea("DUP").imprimir().guardar(2);
  p.l(2).e(kLoopback).l(1).n(kConectar, 3).imprimir();
  p.l(0).n(kAceptar, 1).linea("DUP").imprimir().guardar(3);
  p.l(2).c(std::string("hola\0\xFF", 6)).n(kEnviar, 2).imprimir();
  p.l(3).e(100).n(kRecibir, 2).linea("DUP").n(kLongitud, 1).imprimir().imprimir();
  p.l(3).c("").n(kEnviar, 2).imprimir();
  p.l(3).c("respuesta").n(kEnviar, 2).imprimir();
  p.l(2).e(4).n(kRecibir, 2).imprimir();
  p.l(2).e(100).n(kRecibir, 2).imprimir();
  // The client closes: the accepted side reads the empty cadena.
  p.l(2).n(kCerrar, 1).imprimir();
  p.l(3).e(10).n(kRecibir, 2).n(kLongitud, 1).imprimir();
  p.l(2).n(kCerrar, 1).imprimir();
  // The freed number 257 is the next one taken.
  p.e(kUdp).n(kAbrir, 1).linea("DUP").imprimir().guardar(4);
  p.l(4).n(kCerrar, 1).imprimir();
  p.l(3).n(kCerrar, 1).imprimir();
  p.l(0).n(kCerrar, 1).imprimir();
  // Numbers that name no open socket, and a descriptor.
  for (int64_t k : {256, 511, 512, 5, 2147483647}) p.e(k).n(kCerrar, 1).imprimir();
  p.e(300).e(kLoopback).e(80).n(kConectar, 3).imprimir();
  p.e(255).e(1).n(kRecibir, 2).imprimir();
  p.e(1000).e(1).n(kEscuchar, 2).imprimir();
  esperar_programa(ejecutar_texto(p.texto(), acotado()),
                   "256\n0\n0\nverdadero\n257\n0\n258\n6\n"
                   "6\nhola\0\xFF\n0\n9\nresp\nuesta\n0\n0\n-6\n257\n0\n0\n0\n"
                   "-6\n-6\n-6\n-6\n-6\n-6\n-6\n-6\n"s);
}

// ---------------------------------------------------------------------------
// UDP inside one program: datagrams with addresses, short receives.

TEST_F(SocketsWine, DatagramasDentroDeUnPrograma) {
  const std::string cien = [] {
    std::string s;
    for (int i = 0; i < 100; ++i) s += static_cast<char>('a' + i % 26);
    return s;
  }();
  // Locals: 0 A, 1 A's port, 2 B, 3 B's port, 4 the triple.
  Programa p;
  p.e(kUdp).n(kAbrir, 1).guardar(0);
  p.l(0).e(kLoopback).e(0).n(kVincular, 3).imprimir();
  p.l(0).n(kPuertoLocal, 1).guardar(1);
  p.e(kUdp).n(kAbrir, 1).guardar(2);
  p.l(2).e(kLoopback).e(0).n(kVincular, 3).imprimir();
  p.l(2).n(kPuertoLocal, 1).guardar(3);
  // 100 bytes, received with the sender and a maximum of 10.
  p.l(2).c(cien).e(kLoopback).l(1).n(kEnviarA, 4).imprimir();
  p.l(0).e(10).n(kRecibirDe, 2).guardar(4);
  p.l(4).n(kLongitud, 1).imprimir();
  p.l(4).e(0).linea("INDEX").imprimir();
  p.l(4).e(1).linea("INDEX").imprimir();
  p.l(4).e(2).linea("INDEX").l(3).linea("EQ").imprimir();
  // The same through native 54: the first 10 bytes.
  p.l(2).c(cien).e(kLoopback).l(1).n(kEnviarA, 4).imprimir();
  p.l(0).e(10).n(kRecibir, 2).imprimir();
  // The other way, with the largest maximum, and an empty datagram.
  p.l(0).c("x").e(kLoopback).l(3).n(kEnviarA, 4).imprimir();
  p.l(2).e(1048576).n(kRecibir, 2).imprimir();
  p.l(0).c("").e(kLoopback).l(3).n(kEnviarA, 4).imprimir();
  p.l(2).e(5).n(kRecibirDe, 2).e(0).linea("INDEX").n(kLongitud, 1).imprimir();
  esperar_programa(ejecutar_texto(p.texto(), acotado()),
                   "0\n0\n100\n3\n" + cien.substr(0, 10) + "\n2130706433\nverdadero\n100\n" + cien.substr(0, 10) +
                       "\n1\nx\n0\n0\n");
}

// ---------------------------------------------------------------------------
// A peer of the test process sees the address, the port and the bytes.

TEST_F(SocketsWine, ConexionConUnParDelProcesoDePrueba) {
  Par servidor(SOCK_STREAM);
  std::string recibido;
  std::thread hilo([&] {
    if (!Par::legible(servidor.fd)) return;
    const int c = accept(servidor.fd, nullptr, nullptr);
    if (c < 0) return;
    char buf[256];
    while (recibido.size() < 10 && Par::legible(c)) {
      const ssize_t n = read(c, buf, sizeof buf);
      if (n <= 0) break;
      recibido.append(buf, static_cast<size_t>(n));
    }
    EXPECT_EQ(write(c, "desde linux", 11), 11);
    shutdown(c, SHUT_WR);
    Par::legible(c);  // until the program closes
    close(c);
  });
  Programa p;
  p.e(kTcp).n(kAbrir, 1).guardar(0);
  p.l(0).e(kLoopback).e(servidor.puerto).n(kConectar, 3).imprimir();
  p.l(0).c("desde wine").n(kEnviar, 2).imprimir();
  p.l(0).e(11).n(kRecibir, 2).imprimir();
  p.l(0).e(11).n(kRecibir, 2).n(kLongitud, 1).imprimir();
  p.l(0).n(kCerrar, 1).imprimir();
  const ResultadoPrograma r = ejecutar_texto(p.texto(), acotado());
  hilo.join();
  esperar_programa(r, "0\n10\ndesde linux\n0\n0\n");
  EXPECT_EQ(recibido, "desde wine");
}

// With native 57 the program carries every IPv4 routine; without it only
// those of its natives (sendto brings the receive routines).
TEST_F(SocketsWine, DatagramaConUnParDelProcesoDePrueba) {
  for (bool puerto_local : {true, false}) {
    SCOPED_TRACE(puerto_local ? "con puerto local" : "sin puerto local");
    Par par(SOCK_DGRAM);
    int puerto_programa = -1;
    std::string recibido;
    std::thread hilo([&] {
      if (!Par::legible(par.fd)) return;
      char buf[256];
      sockaddr_in de{};
      socklen_t n = sizeof de;
      const ssize_t k = recvfrom(par.fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&de), &n);
      if (k < 0) return;
      recibido.assign(buf, static_cast<size_t>(k));
      EXPECT_EQ(ntohl(de.sin_addr.s_addr), 0x7F000001u);
      puerto_programa = ntohs(de.sin_port);
      EXPECT_EQ(sendto(par.fd, "pong", 4, 0, reinterpret_cast<sockaddr*>(&de), n), 4);
    });
    Programa p;
    p.e(kUdp).n(kAbrir, 1).guardar(0);
    p.l(0).c("ping").e(kLoopback).e(par.puerto).n(kEnviarA, 4).imprimir();
    if (puerto_local) p.l(0).n(kPuertoLocal, 1).imprimir();
    p.l(0).e(100).n(kRecibirDe, 2).guardar(1);
    p.l(1).e(0).linea("INDEX").imprimir();
    p.l(1).e(1).linea("INDEX").imprimir();
    p.l(1).e(2).linea("INDEX").imprimir();
    const ResultadoPrograma r = ejecutar_texto(p.texto(), acotado());
    hilo.join();
    EXPECT_EQ(recibido, "ping");
    ASSERT_GT(puerto_programa, 0);
    const std::string puerto = puerto_local ? std::to_string(puerto_programa) + "\n" : "";
    esperar_programa(r, "4\n" + puerto + "pong\n" + std::to_string(kLoopback) + "\n" + std::to_string(par.puerto) +
                            "\n");
  }
}

// ---------------------------------------------------------------------------
// Failures that Winsock reports.

TEST_F(SocketsWine, CodigosDeWinsock) {
  Programa p;
  // A port that was just free: the connection is refused.
  p.e(kTcp).n(kAbrir, 1).guardar(0);
  p.l(0).e(kLoopback).e(0).n(kVincular, 3).soltar();
  p.l(0).n(kPuertoLocal, 1).guardar(1);
  p.l(0).n(kCerrar, 1).imprimir();
  p.e(kTcp).n(kAbrir, 1).guardar(2);
  p.l(2).e(kLoopback).l(1).n(kConectar, 3).imprimir();
  // A socket that was never bound has no local address; one that is not
  // listening accepts nothing; a bound one cannot be bound again.
  p.e(kTcp).n(kAbrir, 1).guardar(3);
  p.l(3).n(kPuertoLocal, 1).imprimir();
  p.l(3).n(kAceptar, 1).imprimir();
  p.l(3).e(kLoopback).e(0).n(kVincular, 3).imprimir();
  p.l(3).e(kLoopback).e(0).n(kVincular, 3).imprimir();
  // Receiving on a stream that is not connected (wine answers a send there
  // with 10054 where Windows gives 10057).
  p.l(3).e(10).n(kRecibir, 2).imprimir();
  esperar_programa(ejecutar_texto(p.texto(), acotado()), "0\n-10061\n-10022\n-10022\n0\n-10022\n-10057\n");
}

TEST_F(SocketsWine, TiempoDeEsperaDeRecepcion) {
  Programa p;
  p.e(kUdp).n(kAbrir, 1).guardar(0);
  p.l(0).e(kLoopback).e(0).n(kVincular, 3).imprimir();
  p.l(0).e(0).n(kTiempo, 2).imprimir();
  p.l(0).e(86400000).n(kTiempo, 2).imprimir();
  p.l(0).e(300).n(kTiempo, 2).imprimir();
  p.l(0).e(10).n(kRecibir, 2).imprimir();
  p.l(0).e(10).n(kRecibirDe, 2).imprimir();
  p.e(400).e(300).n(kTiempo, 2).imprimir();
  esperar_programa(ejecutar_texto(p.texto(), acotado()), "0\n0\n0\n0\n-10060\n-10060\n-6\n");
}

// 256 sockets take the numbers 256 to 511; with the table full neither a
// creation nor an accept takes an entry, and a closed number is reused.
TEST_F(SocketsWine, TablaDeSocketsLlena) {
  Programa p(3);
  // Locals: 0 counter, 1 the listener's port, 2 the last socket.
  p.e(kTcp).n(kAbrir, 1).imprimir();
  p.e(256).e(kLoopback).e(0).n(kVincular, 3).soltar();
  p.e(256).e(8).n(kEscuchar, 2).soltar();
  p.e(256).n(kPuertoLocal, 1).guardar(1);
  p.e(0).guardar(0);
  p.linea("@bucle:").l(0).e(254).linea("LT\nJMP_FALSO @fin");
  p.e(kUdp).n(kAbrir, 1).guardar(2);
  p.l(0).e(1).linea("ADD").guardar(0);
  p.linea("JMP @bucle\n@fin:");
  p.l(2).imprimir();
  p.e(kTcp).n(kAbrir, 1).imprimir();
  p.e(511).e(kLoopback).l(1).n(kConectar, 3).imprimir();
  p.e(kUdp).n(kAbrir, 1).imprimir();
  p.e(256).n(kAceptar, 1).imprimir();
  p.e(300).n(kCerrar, 1).imprimir();
  p.e(256).n(kAceptar, 1).imprimir();
  p.e(256).n(kAceptar, 1).imprimir();
  p.e(301).n(kCerrar, 1).imprimir();
  p.e(kTcp).n(kAbrir, 1).imprimir();
  esperar_programa(ejecutar_texto(p.texto(), acotado()),
                   "256\n510\n511\n0\n-10024\n-10024\n0\n300\n-10024\n0\n301\n");
}

// ---------------------------------------------------------------------------
// Contract violations end the program with nothing more written.

TEST_F(SocketsWine, ContratoRotoTerminaElPrograma) {
  using Llamada = void (*)(Programa&);
  const Llamada casos[] = {
      [](Programa& p) { p.e(0).n(kAbrir, 1); },
      [](Programa& p) { p.e(3).n(kAbrir, 1); },
      [](Programa& p) { p.c("1").n(kAbrir, 1); },
      [](Programa& p) { p.e(-1).n(kCerrar, 1); },
      [](Programa& p) { p.e(256).e(kLoopback).e(65536).n(kConectar, 3); },
      [](Programa& p) { p.e(256).e(kLoopback).e(-1).n(kConectar, 3); },
      [](Programa& p) { p.e(256).e(4294967296).e(80).n(kVincular, 3); },
      [](Programa& p) { p.e(-256).e(kLoopback).e(80).n(kConectar, 3); },
      [](Programa& p) { p.e(256).e(1048577).n(kRecibir, 2); },
      [](Programa& p) { p.e(256).e(86400001).n(kTiempo, 2); },
      [](Programa& p) { p.e(256).e(-1).n(kTiempo, 2); },
      [](Programa& p) { p.e(256).e(5).n(kEnviar, 2); },
      [](Programa& p) { p.e(256).real().n(kEscuchar, 2); },
      [](Programa& p) { p.nulo().c("x").e(kLoopback).e(1).n(kEnviarA, 4); },
  };
  for (size_t k = 0; k < std::size(casos); ++k) {
    SCOPED_TRACE("caso " + std::to_string(k));
    Programa p;
    p.e(kTcp).n(kAbrir, 1).imprimir();
    casos[k](p);
    p.imprimir();
    esperar_fatal(ejecutar_texto(p.texto(), acotado()), "256\n");
  }
}
