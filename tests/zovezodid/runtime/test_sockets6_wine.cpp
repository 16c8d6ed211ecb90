// IPv6 sockets in real programs: modules translated by the built zovezodid
// and run under wine64, on the loopback address ::1 only. Each program makes
// several checks and prints one line per check; the test process plays the
// other end where a peer outside the program is needed (a listener, a port
// that nobody listens on).

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/zovezodid/generador/programa_e2e.h"

using namespace zovezodid::prueba;

namespace {

void exigir_runtime() {
  static const ResultadoPrograma r = traducir_zpc(modulo_de_texto("principal 0\n PUSH_NULO\n RET\n"));
  const std::string ausente = std::string(kPrefijoFallo) + "backend x86-64: etiqueta ausente: ";
  if (!r.traducido() && r.traduccion.error.rfind(ausente, 0) == 0) {
    GTEST_SKIP() << "runtime incompleto: " << r.traduccion.error;
  }
  ASSERT_TRUE(r.traducido()) << r.traduccion.error;
}

class Sockets6Wine : public ::testing::Test {
 protected:
  void SetUp() override { exigir_runtime(); }
};

// Natives.
enum {
  kImprimir = 0, kLongitud = 1, kCerrar = 30, kAbrir4 = 48, kVincular4 = 50, kEscuchar = 51, kAceptar = 52,
  kEnviarA4 = 55, kPuertoLocal4 = 57, kErrorSocket = 63, kAbrir6 = 64, kConectar6 = 65, kVincular6 = 66,
  kEnviar6 = 67, kRecibir6 = 68, kPuerto6 = 69,
};

constexpr int64_t kLoopback4 = 0x7F000001;
const std::string kLoopback6 = std::string(15, '\0') + "\x01";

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

// The main function of a module in the builder's text form: constants are
// pushed by value, locals by number.
class Programa {
 public:
  Programa& cadena(std::string_view bytes) { return empujar("cadena " + literal(bytes)); }
  Programa& entero(int64_t x) { return empujar("entero " + std::to_string(x)); }
  Programa& local(int k) { return linea("LOAD_LOCAL " + std::to_string(k)); }
  // STORE_LOCAL keeps the value on the stack.
  Programa& guardar(int k) { return linea("STORE_LOCAL " + std::to_string(k)); }
  Programa& nativa(int n, int aridad) {
    return linea("CALL_NATIVE " + std::to_string(n) + " " + std::to_string(aridad));
  }
  Programa& imprimir() { return nativa(kImprimir, 1).linea("POP"); }
  // The element i of the arreglo in local k.
  Programa& elemento(int k, int64_t i) { return local(k).entero(i).linea("INDEX"); }
  Programa& linea(std::string_view texto) {
    codigo_ += texto;
    codigo_ += "\n";
    return *this;
  }

  std::string texto(int locales) const {
    return constantes_ + "principal " + std::to_string(locales) + "\n" + codigo_ + "PUSH_NULO\nRET\n";
  }

 private:
  Programa& empujar(const std::string& constante) {
    auto hallada = std::find(lista_.begin(), lista_.end(), constante);
    size_t k = static_cast<size_t>(hallada - lista_.begin());
    if (hallada == lista_.end()) {
      lista_.push_back(constante);
      constantes_ += constante + "\n";
    }
    return linea("PUSH_CONST " + std::to_string(k));
  }

  std::vector<std::string> lista_;
  std::string constantes_;
  std::string codigo_;
};

// A Linux socket on ::1 of the test process.
class Socket6 {
 public:
  explicit Socket6(int tipo) : fd_(socket(AF_INET6, tipo, 0)) {
    EXPECT_GE(fd_, 0);
    sockaddr_in6 sa{};
    sa.sin6_family = AF_INET6;
    sa.sin6_addr = in6addr_loopback;
    EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
  }
  ~Socket6() { cerrar(); }
  Socket6(const Socket6&) = delete;
  Socket6& operator=(const Socket6&) = delete;

  int fd() const { return fd_; }
  int puerto() const {
    sockaddr_in6 sa{};
    socklen_t n = sizeof sa;
    EXPECT_EQ(getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &n), 0);
    return ntohs(sa.sin6_port);
  }
  void cerrar() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

std::vector<std::string> lineas_de(const std::string& texto) {
  std::vector<std::string> r;
  for (size_t desde = 0, fin; (fin = texto.find('\n', desde)) != std::string::npos; desde = fin + 1) {
    r.push_back(texto.substr(desde, fin - desde));
  }
  return r;
}

std::string lineas(std::initializer_list<std::string> ls) {
  std::string r;
  for (const std::string& l : ls) r += l + "\n";
  return r;
}

}  // namespace

// Native 64 and the shared table, then a datagram to itself through bind,
// the local port, send and receive; the address that comes back, followed
// by its scope, is a 20-byte address argument again.
TEST_F(Sockets6Wine, DatagramasEnLoopback) {
  Programa p;
  p.entero(2).nativa(kAbrir6, 1).guardar(0).imprimir();       // 256
  p.entero(1).nativa(kAbrir6, 1).imprimir();                  // 257
  p.entero(257).nativa(kCerrar, 1).imprimir();                // 0
  p.entero(2).nativa(kAbrir4, 1).guardar(3).imprimir();       // 257 again, IPv4
  p.local(0).cadena(kLoopback6).entero(0).nativa(kVincular6, 3).imprimir();
  p.local(0).nativa(kPuerto6, 1).guardar(1).entero(0).linea("GT").imprimir();
  p.local(0).cadena("hola6").cadena(kLoopback6).local(1).nativa(kEnviar6, 4).imprimir();
  p.local(0).entero(3).nativa(kRecibir6, 2).guardar(2).linea("POP");
  p.elemento(2, 0).imprimir();                                         // hol
  p.elemento(2, 1).cadena(kLoopback6).linea("EQ").imprimir();          // verdadero
  p.elemento(2, 2).local(1).linea("EQ").imprimir();                    // verdadero
  p.elemento(2, 3).imprimir();                                         // 0
  p.local(0).cadena("segundo").elemento(2, 1).cadena(std::string(4, '\0')).linea("ADD").local(1);
  p.nativa(kEnviar6, 4).imprimir();                                    // 7
  p.local(0).entero(0).nativa(kRecibir6, 2).guardar(2).linea("POP");
  p.elemento(2, 0).nativa(kLongitud, 1).imprimir();                    // 0
  p.elemento(2, 1).cadena(kLoopback6).linea("EQ").imprimir();          // verdadero
  p.elemento(2, 2).local(1).linea("EQ").imprimir();                    // verdadero
  // An IPv4 socket given to natives 69 and 68.
  p.local(3).entero(kLoopback4).entero(0).nativa(kVincular4, 3).imprimir();  // 0
  p.local(3).nativa(kPuerto6, 1).imprimir();                                 // -10047
  p.local(3).cadena("x").entero(kLoopback4).local(3).nativa(kPuertoLocal4, 1).nativa(kEnviarA4, 4).imprimir();
  p.local(3).entero(10).nativa(kRecibir6, 2).imprimir();                     // -10047
  esperar_programa(ejecutar_texto(p.texto(4)),
                   lineas({"256", "257", "0", "257", "0", "verdadero", "5", "hol", "verdadero", "verdadero", "0",
                           "7", "0", "verdadero", "verdadero", "0", "-10047", "1", "-10047"}));
}

// A listener of the program and one of the test process: connect, accept,
// the local ports of both ends.
TEST_F(Sockets6Wine, ConexionesTcp) {
  Socket6 oyente(SOCK_STREAM);
  ASSERT_EQ(listen(oyente.fd(), 4), 0);
  Programa p;
  p.entero(1).nativa(kAbrir6, 1).guardar(0).imprimir();                             // 256
  p.local(0).cadena(kLoopback6).entero(0).nativa(kVincular6, 3).imprimir();         // 0
  p.local(0).entero(4).nativa(kEscuchar, 2).imprimir();                             // 0
  p.local(0).nativa(kPuerto6, 1).guardar(1).linea("POP");
  p.entero(1).nativa(kAbrir6, 1).guardar(2).imprimir();                             // 257
  p.local(2).cadena(kLoopback6).local(1).nativa(kConectar6, 3).imprimir();          // 0
  p.local(0).nativa(kAceptar, 1).guardar(3).imprimir();                             // 258
  p.local(3).nativa(kPuerto6, 1).local(1).linea("EQ").imprimir();                   // verdadero
  p.local(2).nativa(kPuerto6, 1).local(1).linea("EQ").imprimir();                   // falso
  // The 20-byte form with scope 0 reaches the same listener.
  p.entero(1).nativa(kAbrir6, 1).guardar(2).imprimir();                             // 259
  p.local(2).cadena(kLoopback6 + std::string(4, '\0')).entero(oyente.puerto()).nativa(kConectar6, 3).imprimir();
  p.local(2).nativa(kPuerto6, 1).imprimir();                                        // the client's port
  const ResultadoPrograma r = ejecutar_texto(p.texto(4));
  ASSERT_TRUE(r.traducido()) << r.traduccion.error;
  EXPECT_EQ(r.estado(), 0) << r.errores();
  const std::vector<std::string> ls = lineas_de(r.salida());
  ASSERT_EQ(ls.size(), 11u) << r.salida();
  EXPECT_EQ(std::vector<std::string>(ls.begin(), ls.begin() + 10),
            (std::vector<std::string>{"256", "0", "0", "257", "0", "258", "verdadero", "falso", "259", "0"}));

  // The queued connection came from the port the program reported.
  pollfd pf{oyente.fd(), POLLIN, 0};
  ASSERT_EQ(poll(&pf, 1, 5000), 1);
  sockaddr_in6 par{};
  socklen_t n = sizeof par;
  const int c = accept(oyente.fd(), reinterpret_cast<sockaddr*>(&par), &n);
  ASSERT_GE(c, 0);
  close(c);
  EXPECT_EQ(std::to_string(ntohs(par.sin6_port)), ls[10]);
  EXPECT_EQ(std::memcmp(&par.sin6_addr, &in6addr_loopback, 16), 0);
}

// A port nobody listens on: the refused connect, reported by native 63 once,
// and again after the next connect.
TEST_F(Sockets6Wine, ConexionRechazada) {
  Socket6 libre(SOCK_STREAM);
  const int puerto = libre.puerto();
  libre.cerrar();
  Programa p;
  p.entero(1).nativa(kAbrir6, 1).guardar(0).imprimir();
  for (int vuelta = 0; vuelta < 2; ++vuelta) {
    p.local(0).cadena(kLoopback6).entero(puerto).nativa(kConectar6, 3).imprimir();  // -10061
    p.local(0).nativa(kErrorSocket, 1).imprimir();                                  // -10061
    p.local(0).nativa(kErrorSocket, 1).imprimir();                                  // 0
  }
  const ResultadoPrograma r = ejecutar_texto(p.texto(1));
  ASSERT_TRUE(r.traducido()) << r.traduccion.error;
  EXPECT_EQ(r.estado(), 0);
  EXPECT_EQ(r.errores(), "");
  std::vector<std::string> ls = lineas_de(r.salida());
  ASSERT_EQ(ls.size(), 7u) << r.salida();
  // A second connect on a socket whose first one was refused: wine answers
  // WSAECONNABORTED where Windows tries again; the mark is cleared either way.
  EXPECT_TRUE(ls[4] == "-10061" || ls[4] == "-10053") << ls[4];
  ls[4] = "-10061";
  EXPECT_EQ(ls, (std::vector<std::string>{"256", "-10061", "-10061", "0", "-10061", "-10061", "0"}));
}

// Numbers that name no open socket, and a full table.
TEST_F(Sockets6Wine, NumerosSinSocketYTablaLlena) {
  Programa p;
  p.entero(300).cadena(kLoopback6).entero(80).nativa(kConectar6, 3).imprimir();          // -6
  p.entero(255).cadena(kLoopback6).entero(80).nativa(kVincular6, 3).imprimir();          // -6
  p.entero(512).cadena("x").cadena(kLoopback6).entero(80).nativa(kEnviar6, 4).imprimir();  // -6
  p.entero(256).entero(1).nativa(kRecibir6, 2).imprimir();                               // -6
  p.entero(511).nativa(kPuerto6, 1).imprimir();                                          // -6
  // 256 sockets, the next one finds no entry; closing 300 frees its number.
  p.entero(0).guardar(0).linea("POP");
  p.linea("@bucle:").local(0).entero(256).linea("LT").linea("JMP_FALSO @lleno");
  p.entero(2).nativa(kAbrir6, 1).linea("POP");
  p.local(0).entero(1).linea("ADD").guardar(0).linea("POP").linea("JMP @bucle");
  p.linea("@lleno:");
  p.entero(2).nativa(kAbrir6, 1).imprimir();   // -10024
  p.entero(1).nativa(kAbrir4, 1).imprimir();   // -10024
  p.entero(300).nativa(kCerrar, 1).imprimir();  // 0
  p.entero(1).nativa(kAbrir6, 1).imprimir();   // 300
  esperar_programa(ejecutar_texto(p.texto(1)),
                   lineas({"-6", "-6", "-6", "-6", "-6", "-10024", "-10024", "0", "300"}));
}

// Broken contracts end the program at the call: what was printed before it
// stays, nothing follows.
TEST_F(Sockets6Wine, ContratosRotos) {
  const std::string dir = kLoopback6;
  struct Caso {
    const char* nombre;
    std::function<void(Programa&)> llamada;
  } casos[] = {
      {"tipo 0", [](Programa& p) { p.entero(0).nativa(kAbrir6, 1); }},
      {"tipo 3", [](Programa& p) { p.entero(3).nativa(kAbrir6, 1); }},
      {"direccion de 15 bytes",
       [](Programa& p) { p.local(0).cadena(std::string(15, '\0')).entero(80).nativa(kConectar6, 3); }},
      {"direccion de 17 bytes",
       [&](Programa& p) { p.local(0).cadena(dir + "\x01").entero(80).nativa(kConectar6, 3); }},
      {"direccion de 21 bytes",
       [&](Programa& p) { p.local(0).cadena(dir + "abcde").entero(80).nativa(kVincular6, 3); }},
      {"direccion entera", [](Programa& p) { p.local(0).entero(1).entero(80).nativa(kVincular6, 3); }},
      {"puerto 65536", [&](Programa& p) { p.local(0).cadena(dir).entero(65536).nativa(kConectar6, 3); }},
      {"socket -1", [&](Programa& p) { p.entero(-1).cadena("x").cadena(dir).entero(1).nativa(kEnviar6, 4); }},
      {"maximo 1048577", [](Programa& p) { p.local(0).entero(1048577).nativa(kRecibir6, 2); }},
      {"puerto de un no entero", [](Programa& p) { p.cadena("256").nativa(kPuerto6, 1); }},
  };
  for (const Caso& c : casos) {
    Programa p;
    p.entero(2).nativa(kAbrir6, 1).guardar(0).imprimir();
    c.llamada(p);
    p.imprimir();
    SCOPED_TRACE(c.nombre);
    esperar_fatal(ejecutar_texto(p.texto(1)), "256\n");
  }
}
