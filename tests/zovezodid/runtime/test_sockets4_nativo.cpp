// The IPv4 socket routines run on this machine against stand-ins for the
// Winsock functions (arnes_sistema.h): the arguments they pass, the table
// updates, the order of their checks and the failure codes that a real
// Winsock hardly gives (a start-up failure, another version, an error code
// of 0, a receive that reports more than was asked for).

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/zovezodid/runtime/arnes_sistema.h"
#include "zovezodid/runtime/descriptores.h"
#include "zovezodid/runtime/sockets.h"

using namespace prueba_sistema;
using namespace zovezodid;

namespace {

// Tags of the two heap values that the receive routines return: w19c_recibir gives a cadena,
// w110a_recibir_de an arreglo.
constexpr uint64_t kTagCadena = 3, kTagArreglo = 4;
constexpr uint64_t kInvalido = ~uint64_t{0};  // INVALID_SOCKET
// The upper 32 bits are zero, as when an int result is left in a 64-bit register. A routine that
// compared the full register with -1 would miss the failure, while kInvalido above has all 64 bits
// set because a SOCKET is pointer-sized.
constexpr uint64_t kErrorSocket = 0xFFFFFFFF;  // SOCKET_ERROR as an int

// Looks in the label table that tabla_buffer selects for this label. The harness setup uses it to
// avoid defining a routine twice in one buffer.
bool definida(BufferCodigo& b, std::string_view etiqueta) {
  return tabla_buffer(b, tabla_etiquetas, etiqueta).contains(etiqueta);
}

// Every socket routine in one harness, with the descriptor routines that
// w18a_cerrar hands numbers below 256 to.
std::unique_ptr<ArnesSistema> arnes(bool superpuesto = false) {
  // The flag is captured by value, so the emitting function does not depend on the lifetime of
  // this call's parameter. All the routines share one buffer, so the jump from w18a_cerrar to
  // w15b_cerrar can be bound inside it.
  return std::make_unique<ArnesSistema>([superpuesto](BufferCodigo& b) {
    // The buffer may already hold the descriptor routines when this function runs, and a second
    // emission would repeat their labels.
    if (!definida(b, "w15b_abrir")) emitir_w15b_abrir(b);
    emitir_w18a_sockets(b, superpuesto);
    emitir_w18_direccion4(b, "w18b_conectar", "iat_connect");
    emitir_w18_direccion4(b, "w18c_vincular", "iat_bind");
    emitir_w18d_escuchar(b);
    emitir_w19a_aceptar(b);
    emitir_w19b_enviar(b);
    emitir_w19c_recibir(b);
    emitir_w19d_enviar_a(b);
    emitir_w110a_recibir_de(b);
    emitir_w110b_puerto_local(b);
    emitir_w110b_tiempo_socket(b);
  });
}

// A working Winsock: version 2.2, sockets from 0x1000 on, the error of the
// last failure in `error`.
struct Winsock {
  // Installs the default handlers. They capture this, so the object must stay where it is and
  // outlive the calls made through the harness. A test that needs other behaviour registers the
  // same import again after building this object, and the later handler takes over.
  explicit Winsock(ArnesSistema& h) : h(h) {
    h.en("iat_wsastartup", [this](const Llamada& c) -> uint64_t {
      ++arranques;
      EXPECT_EQ(static_cast<uint16_t>(c.a[0]), 0x0202);
      // Writes just the leading version word of the WSADATA block, the part these tests vary.
      // Setting version to 0x0101 plays a Winsock that starts successfully but offers 1.1 instead
      // of the requested 2.2.
      const uint16_t v = version;
      std::memcpy(reinterpret_cast<void*>(c.a[1]), &v, 2);
      return retorno_arranque;
    });
    h.en("iat_wsacleanup", [this](const Llamada&) -> uint64_t {
      ++limpiezas;
      return 0;
    });
    h.en("iat_wsasocket", [this](const Llamada&) -> uint64_t { return siguiente++; });
    h.en("iat_wsageterror", [this](const Llamada&) -> uint64_t { return error; });
  }

  // Socket number n open with the SOCKET s.
  void abierto(int64_t n, uint64_t s) {
    // Entries are indexed from number 256 and hold the SOCKET plus one, so that zero can mean
    // free. For example, abierto(300, 0x777) stores 0x778 in entry 44. The start-up flag is set
    // too, since an open socket implies a started Winsock.
    h.socket_table()[n - 256] = s + 1;
    *h.socket_init() = 1;
  }

  ArnesSistema& h;
  uint16_t version = 0x0202;
  // What WSAStartup returns. A nonzero value is the error itself, so it does not pass through the
  // error field.
  uint64_t retorno_arranque = 0;
  // The next SOCKET to hand out. It moves on with a call to the default creation handler, so a
  // failed start-up consumes no value.
  uint64_t siguiente = 0x1000;
  // What WSAGetLastError reports. Tests set it to 0 to reach the case where a call fails without
  // leaving a code.
  uint32_t error = 0;
  int arranques = 0, limpiezas = 0;
};

// The 16 bytes of a sockaddr_in.
std::string sockaddr(uint64_t direccion) { return std::string(reinterpret_cast<const char*>(direccion), 16); }

// Builds the expected bytes by hand: family 2 in the low byte, then port and address with the high
// byte first, then eight zeros. For 0x7F000001 and port 80 that is 02 00 00 50 7F 00 00 01 and the
// padding.
std::string sockaddr4(uint32_t ip, uint16_t puerto) {
  std::string s(16, '\0');
  s[0] = 2;
  s[2] = static_cast<char>(puerto >> 8);
  s[3] = static_cast<char>(puerto);
  for (int i = 0; i < 4; ++i) s[4 + i] = static_cast<char>(ip >> (24 - 8 * i));
  return s;
}

// A cadena record whose length word says n, with no bytes behind it.
V cadena_larga(std::vector<std::string>& dueno, uint64_t n) {
  // The record lives in dueno, which must outlive the returned value because that value holds a
  // bare address. The 16 bytes are the length word and eight more, so a routine has to refuse n
  // from the length word without reading the text.
  dueno.emplace_back(16, '\0');
  std::memcpy(dueno.back().data(), &n, 8);
  return V{reinterpret_cast<uint64_t>(dueno.back().data()), 3};
}

// The bits of the double 1.0, used as an argument with a tag other than integer.
const V kReal = real_bits(0x3FF0000000000000);

}  // namespace

// ---------------------------------------------------------------------------
// Opening sockets (native 48).

TEST(AbrirSocket, PrimeraAperturaArrancaWinsockYTomaLaEntradaMasBaja) {
  auto h = arnes();
  Winsock ws(*h);
  std::vector<Llamada> creaciones;
  // Replaces the default creation handler to keep the arguments, while still drawing numbers from
  // ws so the table values stay predictable.
  h->en("iat_wsasocket", [&](const Llamada& c) -> uint64_t {
    creaciones.push_back(c);
    return ws.siguiente++;
  });
  Resultado r = h->llamar("w18a_abrir", {entero(1)});
  EXPECT_EQ(r.valor, entero(256));
  EXPECT_EQ(h->secuencia(), (std::vector<std::string>{"iat_wsastartup", "iat_wsasocket"}));
  esperar_limpia(*h, r, "tcp");
  r = h->llamar("w18a_abrir", {entero(2)}, true);
  EXPECT_EQ(r.valor, entero(257));
  // The log covers the latest call alone, so the missing iat_wsastartup shows that the second
  // opening relied on the start-up flag.
  EXPECT_EQ(h->secuencia(), (std::vector<std::string>{"iat_wsasocket"}));
  esperar_limpia(*h, r, "udp");
  EXPECT_EQ(ws.arranques, 1);
  EXPECT_EQ(*h->socket_init(), 1u);
  // SOCKET 0x1000 is stored as 0x1001 and the next one as 0x1002, the plus-one form that keeps
  // zero for free entries.
  EXPECT_EQ(h->socket_table()[0], 0x1001u);
  EXPECT_EQ(h->socket_table()[1], 0x1002u);
  ASSERT_EQ(creaciones.size(), 2u);
  // AF_INET, the kind, TCP or UDP, no protocol information, group 0,
  // WSA_FLAG_NO_HANDLE_INHERIT.
  const uint64_t esperado[2][6] = {{2, 1, 6, 0, 0, 0x80}, {2, 2, 17, 0, 0, 0x80}};
  for (int k = 0; k < 2; ++k) {
    for (int i = 0; i < 6; ++i) {
      // Argument 3 is a pointer and must be null in all 64 bits. The others are 32-bit parameters,
      // whose upper halves the Windows x64 calling convention leaves undefined, so they are cut to
      // 32 bits before the comparison.
      const uint64_t visto = i == 3 ? creaciones[k].a[i] : static_cast<uint32_t>(creaciones[k].a[i]);
      EXPECT_EQ(visto, esperado[k][i]) << "creacion " << k << " argumento " << i;
    }
  }
}

TEST(AbrirSocket, ConTiemposDeEsperaElSocketEsSuperpuesto) {
  auto h = arnes(true);
  Winsock ws(*h);
  uint32_t banderas = 0;
  h->en("iat_wsasocket", [&](const Llamada& c) -> uint64_t {
    banderas = static_cast<uint32_t>(c.a[5]);
    return 0x40;
  });
  EXPECT_EQ(h->llamar("w18a_abrir", {entero(1)}).valor, entero(256));
  // 0x81 is WSA_FLAG_OVERLAPPED (0x01) together with the no-inherit flag 0x80 that the plain
  // variant passes alone.
  EXPECT_EQ(banderas, 0x81u);
}

TEST(AbrirSocket, SocketsNumeradosHasta511YLuegoTablaLlena) {
  auto h = arnes();
  Winsock ws(*h);
  // Recording is off while the 256 entries are filled and is turned on again for the call whose
  // log matters. The kinds alternate, because TCP and UDP sockets share one table.
  h->registrar = false;
  for (int64_t n = 256; n < 512; ++n) ASSERT_EQ(h->llamar("w18a_abrir", {entero(1 + n % 2)}).valor, entero(n));
  h->registrar = true;
  Resultado r = h->llamar("w18a_abrir", {entero(1)});
  // 10024 is WSAEMFILE. The empty log shows that the full table is noticed before a socket is
  // created, so there is no SOCKET left over to close.
  EXPECT_EQ(r.valor, entero(-10024));
  EXPECT_TRUE(h->llamadas.empty());
  esperar_limpia(*h, r, "llena");
  // The freed entry is the next one taken.
  h->socket_table()[44] = 0;
  // Entry 44 is the sole free one, and 256 + 44 = 300.
  EXPECT_EQ(h->llamar("w18a_abrir", {entero(2)}).valor, entero(300));
}

TEST(AbrirSocket, TablaLlenaNoArrancaWinsock) {
  auto h = arnes();
  Winsock ws(*h);
  // Any nonzero entry counts as taken, so the values themselves do not matter. The start-up flag
  // stays 0 on purpose: the search for a free entry has to come before WSAStartup, or a refused
  // opening would leave Winsock started.
  for (int i = 0; i < 256; ++i) h->socket_table()[i] = 0x10 + i;
  EXPECT_EQ(h->llamar("w18a_abrir", {entero(1)}).valor, entero(-10024));
  EXPECT_EQ(ws.arranques, 0);
  EXPECT_EQ(*h->socket_init(), 0u);
}

TEST(AbrirSocket, FallosDelArranque) {
  auto h = arnes();
  Winsock ws(*h);
  // WSAStartup's own return, negated; the next creation tries again.
  ws.retorno_arranque = 10091;
  Resultado r = h->llamar("w18a_abrir", {entero(1)});
  EXPECT_EQ(r.valor, entero(-10091));
  // No iat_wsageterror follows, because WSAStartup returns its error directly and WSAGetLastError
  // cannot be relied on before a successful start.
  EXPECT_EQ(h->secuencia(), (std::vector<std::string>{"iat_wsastartup"}));
  EXPECT_EQ(*h->socket_init(), 0u);
  esperar_limpia(*h, r, "retorno");
  // Another version: undone with WSACleanup.
  ws.retorno_arranque = 0;
  ws.version = 0x0101;
  r = h->llamar("w18a_abrir", {entero(1)});
  // 10092 is WSAVERNOTSUPPORTED. The start-up itself succeeded here, so it has to be balanced by
  // one WSACleanup, and the flag must stay 0 for the next opening to try again.
  EXPECT_EQ(r.valor, entero(-10092));
  EXPECT_EQ(h->secuencia(), (std::vector<std::string>{"iat_wsastartup", "iat_wsacleanup"}));
  EXPECT_EQ(*h->socket_init(), 0u);
  EXPECT_EQ(ws.limpiezas, 1);
  esperar_limpia(*h, r, "version");
  ws.version = 0x0202;
  EXPECT_EQ(h->llamar("w18a_abrir", {entero(1)}).valor, entero(256));
  // Two refused attempts and the one that worked. The loop below checks that the refused ones left
  // no table entry: entry 0 holds the first SOCKET and the rest are zero.
  EXPECT_EQ(ws.arranques, 3);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(h->socket_table()[i], i == 0 ? 0x1001u : 0u);
}

TEST(AbrirSocket, CreacionFallidaDejaLaEntradaLibreYWinsockArrancado) {
  struct Caso {
    uint32_t error;
    int64_t codigo;
  } casos[] = {{10047, -10047}, {10055, -10055}, {0, -10022}};
  for (const Caso& c : casos) {
    auto h = arnes();
    Winsock ws(*h);
    ws.error = c.error;
    h->en("iat_wsasocket", [](const Llamada&) { return kInvalido; });
    Resultado r = h->llamar("w18a_abrir", {entero(2)});
    EXPECT_EQ(r.valor, entero(c.codigo)) << c.error;
    EXPECT_EQ(h->secuencia(), (std::vector<std::string>{"iat_wsastartup", "iat_wsasocket", "iat_wsageterror"}));
    EXPECT_EQ(h->socket_table()[0], 0u);
    // A failed creation does not undo the start-up, so a later opening can go straight to
    // WSASocket.
    EXPECT_EQ(*h->socket_init(), 1u);
    esperar_limpia(*h, r, "creacion");
  }
}

TEST(AbrirSocket, ClaseFueraDeContratoEsFatal) {
  // Kinds 1 and 2 are the valid ones, so 0 and 3 are the nearest values outside. The last three
  // have tags other than integer. A broken contract ends in fatal, not in a negative code, and has
  // to be found before any import is called.
  for (V clase : {entero(0), entero(3), entero(-1), booleano(true), nulo(), kReal}) {
    auto h = arnes();
    Winsock ws(*h);
    Resultado r = h->llamar("w18a_abrir", {clase});
    EXPECT_EQ(r.fin, kFatal) << clase.carga;
    EXPECT_TRUE(h->llamadas.empty());
  }
}

// ---------------------------------------------------------------------------
// Closing (native 30 with sockets).

TEST(CerrarSocket, CierraYLiberaLaEntrada) {
  auto h = arnes();
  Winsock ws(*h);
  ws.abierto(300, 0x777);
  uint64_t cerrado = 0;
  h->en("iat_closesocket", [&](const Llamada& c) -> uint64_t {
    cerrado = c.a[0];
    return 0;
  });
  Resultado r = h->llamar("w18a_cerrar", {entero(300)});
  EXPECT_EQ(r.valor, entero(0));
  // Entry 44 held 0x778, and the routine has to take the one off again before it calls
  // closesocket.
  EXPECT_EQ(cerrado, 0x777u);
  EXPECT_EQ(h->socket_table()[44], 0u);
  esperar_limpia(*h, r, "cierre");
  // Sets the mark by hand so that the second close has something it could wrongly clear.
  h->socket_refused()[44] = 1;
  // A closed number is not open any more; the refusal mark is not touched.
  r = h->llamar("w18a_cerrar", {entero(300)}, true);
  EXPECT_EQ(r.valor, entero(-6));
  EXPECT_TRUE(h->llamadas.empty());
  EXPECT_EQ(h->socket_refused()[44], 1u);
  esperar_limpia(*h, r, "otra vez");
}

TEST(CerrarSocket, CierreFallidoDejaLaEntrada) {
  for (uint32_t error : {10038u, 0u}) {
    auto h = arnes();
    Winsock ws(*h);
    ws.abierto(511, 0x50);
    ws.error = error;
    h->en("iat_closesocket", [](const Llamada&) { return kErrorSocket; });
    Resultado r = h->llamar("w18a_cerrar", {entero(511)});
    EXPECT_EQ(r.valor, entero(error ? -static_cast<int64_t>(error) : -10022));
    // The entry still holds 0x50 + 1, so the number stays valid and the program can try the close
    // again. Freeing it here would lose a SOCKET that Winsock has not closed.
    EXPECT_EQ(h->socket_table()[255], 0x51u);
    esperar_limpia(*h, r, "fallo");
  }
}

TEST(CerrarSocket, NumerosQueNoSonSocketsAbiertos) {
  auto h = arnes();
  Winsock ws(*h);
  ws.abierto(256, 0x10);
  // 257, 300 and 511 name free entries, while 512 and above lie past the table. The routine must
  // check the upper bound before it indexes, and it answers -6 up to 2147483647, the largest
  // number the contract allows.
  for (int64_t n : {257, 300, 511, 512, 100000, 2147483647}) {
    Resultado r = h->llamar("w18a_cerrar", {entero(n)});
    EXPECT_EQ(r.valor, entero(-6)) << n;
    EXPECT_TRUE(h->llamadas.empty()) << n;
  }
  EXPECT_EQ(h->socket_table()[0], 0x11u);
}

TEST(CerrarSocket, ContratoRoto) {
  // The accepted range is 0 to 2147483647, so -1 and 2147483648 sit just outside it. No Winsock
  // handlers are installed, since no import should be reached.
  for (V v : {entero(-1), entero(2147483648), entero(INT64_MIN), booleano(false), nulo(), kReal}) {
    auto h = arnes();
    Resultado r = h->llamar("w18a_cerrar", {v});
    EXPECT_EQ(r.fin, kFatal) << v.carga;
    EXPECT_TRUE(h->llamadas.empty());
  }
}

// Numbers below 256 go to the descriptor close with the same argument, and
// its result is the result.
TEST(CerrarSocket, DescriptoresVanAlCierreDeDescriptores) {
  for (int64_t d : {0, 1, 2, 5, 255}) {
    Resultado directo, socket;
    std::vector<std::string> llamadas_directo, llamadas_socket;
    for (const char* rutina : {"w15b_cerrar", "w18a_cerrar"}) {
      // A fresh harness per routine gives both the same starting state. With a shared one, the
      // first close could change the descriptor table that the second one sees.
      auto h = arnes();
      h->fd_table()[5] = 0x1235;
      h->en("iat_close", [](const Llamada&) { return 1; });
      h->en("iat_get", [](const Llamada&) { return 0x99; });
      Resultado r = h->llamar(rutina, {entero(d)});
      (std::string(rutina) == "w15b_cerrar" ? directo : socket) = r;
      (std::string(rutina) == "w15b_cerrar" ? llamadas_directo : llamadas_socket) = h->secuencia();
    }
    EXPECT_EQ(socket.fin, kValor) << d;
    EXPECT_EQ(socket.valor, directo.valor) << d;
    // 255 has no descriptor behind it and gives -6, while the other numbers close with 0. This
    // fixed value keeps the test from passing when both routines are wrong in the same way.
    EXPECT_EQ(socket.valor, entero(d == 255 ? -6 : 0)) << d;
    EXPECT_EQ(llamadas_socket, llamadas_directo) << d;
  }
}

// ---------------------------------------------------------------------------
// Connecting and binding (natives 49 and 50): one template, two imports.

TEST(DireccionIPv4, EstructuraEntregadaAWinsock) {
  struct Caso {
    uint64_t ip;
    uint64_t puerto;
  } casos[] = {{0x7F000001, 80}, {0, 0}, {4294967295, 65535}, {0xC0A80102, 0x1234}};
  for (const char* etiqueta : {"w18b_conectar", "w18c_vincular"}) {
    const std::string iat = std::string(etiqueta) == "w18b_conectar" ? "iat_connect" : "iat_bind";
    for (const Caso& c : casos) {
      auto h = arnes();
      Winsock ws(*h);
      ws.abierto(257, 0x4242);
      std::string visto;
      uint64_t s = 0, largo = 0;
      h->en(iat, [&](const Llamada& l) -> uint64_t {
        s = l.a[0];
        // The structure is copied during the call, because its memory belongs to the running
        // routine and may be reused once that returns.
        visto = sockaddr(l.a[1]);
        largo = static_cast<uint32_t>(l.a[2]);
        return 0;
      });
      Resultado r = h->llamar(etiqueta, {entero(257), entero(static_cast<int64_t>(c.ip)), entero(c.puerto)});
      EXPECT_EQ(r.valor, entero(0));
      EXPECT_EQ(h->secuencia(), std::vector<std::string>{iat});
      EXPECT_EQ(s, 0x4242u);
      EXPECT_EQ(visto, sockaddr4(static_cast<uint32_t>(c.ip), static_cast<uint16_t>(c.puerto))) << etiqueta;
      EXPECT_EQ(largo, 16u);
      esperar_limpia(*h, r, etiqueta);
    }
  }
}

TEST(DireccionIPv4, LoopbackPuerto80) {
  auto h = arnes();
  Winsock ws(*h);
  ws.abierto(256, 1);
  std::string visto;
  h->en("iat_connect", [&](const Llamada& l) -> uint64_t {
    visto = sockaddr(l.a[1]);
    return 0;
  });
  h->llamar("w18b_conectar", {entero(256), entero(0x7F000001), entero(80)});
  // Spelled out byte by byte instead of built with sockaddr4, so a mistake shared by the helper
  // and the routine cannot hide. The explicit length 16 is needed because the literal contains
  // zero bytes.
  EXPECT_EQ(visto, std::string("\x02\x00\x00\x50\x7F\x00\x00\x01\0\0\0\0\0\0\0\0", 16));
}

TEST(DireccionIPv4, FallosYNumerosNoAbiertos) {
  auto h = arnes();
  Winsock ws(*h);
  ws.abierto(300, 9);
  // Connect is used for the failures and bind for the numbers that are not open. Both labels come
  // from the same template, so together they cover its two paths.
  h->en("iat_connect", [](const Llamada&) { return kErrorSocket; });
  for (uint32_t error : {10061u, 10060u, 0u}) {
    ws.error = error;
    Resultado r = h->llamar("w18b_conectar", {entero(300), entero(0x7F000001), entero(1)});
    EXPECT_EQ(r.valor, entero(error ? -static_cast<int64_t>(error) : -10022));
    EXPECT_EQ(h->secuencia(), (std::vector<std::string>{"iat_connect", "iat_wsageterror"}));
    esperar_limpia(*h, r, "connect");
  }
  // 0 and 255 are descriptor numbers, which an address routine does not hand on as w18a_cerrar
  // does. 301 is a free entry and 512 is past the table. All four give -6 with no import called.
  for (int64_t n : {0, 255, 301, 512}) {
    Resultado r = h->llamar("w18c_vincular", {entero(n), entero(0), entero(0)});
    EXPECT_EQ(r.valor, entero(-6)) << n;
    EXPECT_TRUE(h->llamadas.empty());
  }
}

TEST(DireccionIPv4, ContratoRotoAntesDeMirarLaTabla) {
  const V ip = entero(0x7F000001), puerto = entero(80);
  // Socket 600 names no entry: the contract decides first.
  const std::vector<std::vector<V>> casos = {
      {entero(300), ip, entero(65536)},  {entero(300), ip, entero(-1)},   {entero(600), ip, entero(65536)},
      {entero(300), entero(4294967296), puerto}, {entero(300), entero(-1), puerto},
      {entero(-1), ip, puerto},          {entero(2147483648), ip, puerto}, {booleano(true), ip, puerto},
      {entero(300), kReal, puerto},      {entero(300), ip, nulo()},
  };
  for (const char* etiqueta : {"w18b_conectar", "w18c_vincular"}) {
    for (size_t i = 0; i < casos.size(); ++i) {
      auto h = arnes();
      Winsock ws(*h);
      // Socket 300 is open, so the rows that use it can fail for no reason other than the bad
      // argument. Address 4294967296 and port 65536 are one above their limits.
      ws.abierto(300, 9);
      Resultado r = h->llamar(etiqueta, casos[i]);
      EXPECT_EQ(r.fin, kFatal) << etiqueta << " caso " << i;
      EXPECT_TRUE(h->llamadas.empty());
    }
  }
}

// ---------------------------------------------------------------------------
// Listening (51) and accepting (52).

TEST(Escuchar, ColaDeEsperaYCodigos) {
  auto h = arnes();
  Winsock ws(*h);
  ws.abierto(258, 0x31);
  uint64_t s = 0, cola = 0;
  // The handler reads this by reference, so setting it to kErrorSocket later turns the same
  // handler into a failing listen.
  uint64_t retorno = 0;
  h->en("iat_listen", [&](const Llamada& c) -> uint64_t {
    s = c.a[0];
    cola = static_cast<uint32_t>(c.a[1]);
    return retorno;
  });
  // Both ends of the accepted range and a usual value. The backlog is passed to Winsock unchanged
  // and not clamped by the routine.
  for (int64_t n : {0, 5, 2147483647}) {
    Resultado r = h->llamar("w18d_escuchar", {entero(258), entero(n)});
    EXPECT_EQ(r.valor, entero(0));
    EXPECT_EQ(s, 0x31u);
    EXPECT_EQ(cola, static_cast<uint64_t>(n));
    esperar_limpia(*h, r, "listen");
  }
  retorno = kErrorSocket;
  ws.error = 10045;
  EXPECT_EQ(h->llamar("w18d_escuchar", {entero(258), entero(1)}).valor, entero(-10045));
  EXPECT_EQ(h->llamar("w18d_escuchar", {entero(259), entero(1)}).valor, entero(-6));
  for (V cola_mala : {entero(-1), entero(2147483648), nulo()}) {
    // 259 is not open and gave -6 above with a valid backlog. A bad backlog on the same number is
    // fatal, so the arguments are checked before the table is read.
    Resultado r = h->llamar("w18d_escuchar", {entero(259), cola_mala});
    EXPECT_EQ(r.fin, kFatal);
  }
  EXPECT_EQ(h->llamar("w18d_escuchar", {entero(-5), entero(1)}).fin, kFatal);
}

TEST(Aceptar, ConexionNuevaEnLaEntradaLibreMasBaja) {
  auto h = arnes();
  Winsock ws(*h);
  ws.abierto(256, 0x20);
  // Entries 0 and 2 are taken, which leaves a hole at entry 1. The new connection must land there
  // as number 257, not after the last used entry.
  ws.abierto(258, 0x21);
  Llamada vista;
  h->en("iat_accept", [&](const Llamada& c) -> uint64_t {
    vista = c;
    return 0x99;
  });
  Resultado r = h->llamar("w19a_aceptar", {entero(256)});
  EXPECT_EQ(r.valor, entero(257));
  EXPECT_EQ(vista.a[0], 0x20u);
  // The peer's address is not asked for: both the address pointer and the length pointer are null.
  EXPECT_EQ(vista.a[1], 0u);
  EXPECT_EQ(vista.a[2], 0u);
  EXPECT_EQ(h->socket_table()[1], 0x9Au);
  esperar_limpia(*h, r, "accept");
  // Numbers 256 to 258 are in use by now, so the next lowest free entry is 3.
  EXPECT_EQ(h->llamar("w19a_aceptar", {entero(256)}, true).valor, entero(259));
}

TEST(Aceptar, FallosSinTomarEntrada) {
  auto h = arnes();
  Winsock ws(*h);
  ws.abierto(256, 0x20);
  h->en("iat_accept", [](const Llamada&) { return kInvalido; });
  ws.error = 10035;
  Resultado r = h->llamar("w19a_aceptar", {entero(256)});
  EXPECT_EQ(r.valor, entero(-10035));
  // A failed accept must not leave its INVALID_SOCKET in the table. Stored with one added it would
  // wrap around to zero.
  EXPECT_EQ(h->socket_table()[1], 0u);
  esperar_limpia(*h, r, "accept");
  // No free entry: accept is not called.
  for (int i = 1; i < 256; ++i) h->socket_table()[i] = 7;
  r = h->llamar("w19a_aceptar", {entero(256)});
  // The free entry is looked for before accept is called. In the other order a connection could be
  // taken from the queue with no number to give it.
  EXPECT_EQ(r.valor, entero(-10024));
  EXPECT_TRUE(h->llamadas.empty());
  EXPECT_EQ(h->llamar("w19a_aceptar", {entero(5)}).valor, entero(-6));
  EXPECT_EQ(h->llamar("w19a_aceptar", {entero(-5)}).fin, kFatal);
  // The text is not converted to a number: a cadena as socket argument breaks the contract.
  EXPECT_EQ(h->llamar("w19a_aceptar", {h->cadena("256")}).fin, kFatal);
}

// ---------------------------------------------------------------------------
// Sending (53) and sending to an address (55).

TEST(Enviar, UnaLlamadaConLosBytesDeLaCadena) {
  auto h = arnes();
  Winsock ws(*h);
  ws.abierto(260, 0x60);
  Llamada vista;
  uint64_t cuenta = 0;
  h->en("iat_send", [&](const Llamada& c) -> uint64_t {
    vista = c;
    return cuenta;
  });
  const V datos = h->cadena("hola mundo");
  cuenta = 4;  // a short send is returned as it is
  Resultado r = h->llamar("w19b_enviar", {entero(260), datos});
  EXPECT_EQ(r.valor, entero(4));
  EXPECT_EQ(vista.a[0], 0x60u);
  // A cadena is an 8-byte length word followed by its bytes, so the data starts at carga + 8 and
  // is sent from there without a copy.
  EXPECT_EQ(vista.a[1], datos.carga + 8);
  EXPECT_EQ(static_cast<uint32_t>(vista.a[2]), 10u);
  EXPECT_EQ(static_cast<uint32_t>(vista.a[3]), 0u);
  EXPECT_EQ(h->secuencia(), std::vector<std::string>{"iat_send"});
  esperar_limpia(*h, r, "send");
  cuenta = 0;
  r = h->llamar("w19b_enviar", {entero(260), h->cadena("")});
  EXPECT_EQ(r.valor, entero(0));
  // The previous call left 10 here, so the 0 shows that an empty cadena still reaches send with
  // length 0 and is not answered early.
  EXPECT_EQ(static_cast<uint32_t>(vista.a[2]), 0u);
  cuenta = kErrorSocket;
  ws.error = 10054;
  EXPECT_EQ(h->llamar("w19b_enviar", {entero(260), datos}).valor, entero(-10054));
  EXPECT_EQ(h->llamar("w19b_enviar", {entero(261), datos}).valor, entero(-6));
}

TEST(Enviar, ContratoRoto) {
  std::vector<std::string> dueno;
  auto h = arnes();
  Winsock ws(*h);
  ws.abierto(260, 0x60);
  // 2147483648 is one more than the int length parameter of send can hold. With socket 600 the
  // same value is fatal instead of -6, so the length is checked before the lookup.
  const V largo = cadena_larga(dueno, 2147483648);
  const std::vector<std::vector<V>> casos = {
      {entero(260), entero(5)}, {entero(260), largo}, {entero(600), largo},
      {entero(-1), h->cadena("x")}, {nulo(), h->cadena("x")},
  };
  for (size_t i = 0; i < casos.size(); ++i) {
    Resultado r = h->llamar("w19b_enviar", casos[i]);
    EXPECT_EQ(r.fin, kFatal) << i;
    EXPECT_TRUE(h->llamadas.empty()) << i;
  }
}

TEST(EnviarA, DatagramaConDireccion) {
  auto h = arnes();
  Winsock ws(*h);
  ws.abierto(300, 0x61);
  Llamada vista;
  std::string direccion;
  uint64_t retorno = 3;
  h->en("iat_sendto", [&](const Llamada& c) -> uint64_t {
    vista = c;
    // Argument 4 points to the address structure and argument 5 gives its size. Its contents are
    // read while the routine is still running.
    direccion = sockaddr(c.a[4]);
    return retorno;
  });
  const V datos = h->cadena("abc");
  Resultado r = h->llamar("w19d_enviar_a", {entero(300), datos, entero(0x7F000001), entero(9999)});
  EXPECT_EQ(r.valor, entero(3));
  EXPECT_EQ(vista.a[0], 0x61u);
  EXPECT_EQ(vista.a[1], datos.carga + 8);
  EXPECT_EQ(static_cast<uint32_t>(vista.a[2]), 3u);
  EXPECT_EQ(static_cast<uint32_t>(vista.a[3]), 0u);
  EXPECT_EQ(direccion, sockaddr4(0x7F000001, 9999));
  EXPECT_EQ(static_cast<uint32_t>(vista.a[5]), 16u);
  esperar_limpia(*h, r, "sendto");
  retorno = kErrorSocket;
  ws.error = 10040;
  EXPECT_EQ(h->llamar("w19d_enviar_a", {entero(300), datos, entero(1), entero(2)}).valor, entero(-10040));
  EXPECT_EQ(h->llamar("w19d_enviar_a", {entero(301), datos, entero(1), entero(2)}).valor, entero(-6));
}

TEST(EnviarA, ContratoRoto) {
  std::vector<std::string> dueno;
  auto h = arnes();
  Winsock ws(*h);
  ws.abierto(300, 0x61);
  const V d = h->cadena("x"), ip = entero(1), p = entero(2);
  const std::vector<std::vector<V>> casos = {
      {entero(300), d, ip, entero(65536)},     {entero(300), d, entero(4294967296), p},
      {entero(300), entero(1), ip, p},         {entero(-1), d, ip, p},
      {entero(300), cadena_larga(dueno, 2147483648), ip, p}, {entero(700), d, ip, entero(-1)},
  };
  for (size_t i = 0; i < casos.size(); ++i) {
    Resultado r = h->llamar("w19d_enviar_a", casos[i]);
    EXPECT_EQ(r.fin, kFatal) << i;
    EXPECT_TRUE(h->llamadas.empty()) << i;
  }
}

// ---------------------------------------------------------------------------
// Receiving (54).

TEST(Recibir, BytesRecibidosEnLaCadenaNueva) {
  auto h = arnes();
  Winsock ws(*h);
  ws.abierto(256, 0x70);
  Llamada vista;
  std::string llegada = "datos";
  h->en("iat_recv", [&](const Llamada& c) -> uint64_t {
    vista = c;
    std::memcpy(reinterpret_cast<void*>(c.a[1]), llegada.data(), llegada.size());
    return llegada.size();
  });
  Resultado r = h->llamar("w19c_recibir", {entero(256), entero(100)});
  ASSERT_EQ(r.valor.etiqueta, kTagCadena);
  EXPECT_EQ(ArnesSistema::texto(r.valor), "datos");
  // The newline follows the five received bytes, not the hundredth byte of the buffer. The routine
  // has to place it after recv, when the length is known.
  EXPECT_EQ(ArnesSistema::byte_tras(r.valor), '\n');
  EXPECT_EQ(vista.a[0], 0x70u);
  EXPECT_EQ(vista.a[1], r.valor.carga + 8);
  EXPECT_EQ(static_cast<uint32_t>(vista.a[2]), 100u);
  EXPECT_EQ(static_cast<uint32_t>(vista.a[3]), 0u);
  // The 109 are the length word (8), the 100 bytes asked for and the closing newline (1). The
  // block is sized by the maximum, even though five bytes arrived.
  EXPECT_EQ(r.asignado, 144u);  // 109 bytes and the header, rounded up
  esperar_limpia(*h, r, "recv");
  // The peer closed: the empty cadena.
  llegada = "";
  // 1048576 is the largest maximum the contract allows. The test below shows that one more is
  // fatal.
  r = h->llamar("w19c_recibir", {entero(256), entero(1048576)});
  ASSERT_EQ(r.valor.etiqueta, kTagCadena);
  EXPECT_EQ(ArnesSistema::texto(r.valor), "");
  EXPECT_EQ(ArnesSistema::byte_tras(r.valor), '\n');
  EXPECT_EQ(static_cast<uint32_t>(vista.a[2]), 1048576u);
}

TEST(Recibir, CuentaMayorQueElMaximoEsFatal) {
  auto h = arnes();
  Winsock ws(*h);
  ws.abierto(256, 0x70);
  // One byte more than the maximum of 10. Taking this count as the length would make the cadena
  // reach past the space requested for it, so the routine stops instead.
  h->en("iat_recv", [](const Llamada&) -> uint64_t { return 11; });
  EXPECT_EQ(h->llamar("w19c_recibir", {entero(256), entero(10)}).fin, kFatal);
}

TEST(Recibir, CodigosDeError) {
  // Error 10040 (WSAEMSGSIZE) means the buffer was filled and the rest dropped, so the full cadena
  // is returned. Error 10022 with maximum 0 is ambiguous, and getpeername settles it: a connected
  // socket gives the empty cadena, an unconnected one the error. The last row shows that the
  // -10022 made from error 0 does not trigger that question.
  struct Caso {
    const char* nombre;
    uint32_t error;
    int64_t maximo;
    int peername;  // -1 not called, 0 success, 1 failure
    int64_t codigo;  // 1: the cadena of `maximo` bytes, 0: the empty cadena
  } casos[] = {
      {"datagrama largo", 10040, 10, -1, 1},
      {"conexion sin bytes pedidos", 10022, 0, 0, 0},
      {"no conectado", 10022, 0, 1, -10022},
      {"invalido con maximo", 10022, 5, -1, -10022},
      {"reinicio", 10054, 5, -1, -10054},
      {"tiempo agotado", 10060, 5, -1, -10060},
      {"sin error", 0, 5, -1, -10022},
      {"sin error con maximo 0", 0, 0, -1, -10022},
  };
  for (const Caso& c : casos) {
    auto h = arnes();
    Winsock ws(*h);
    ws.abierto(256, 0x70);
    ws.error = c.error;
    h->en("iat_recv", [](const Llamada& l) -> uint64_t {
      // Fills exactly the length requested, so a truncated datagram of maximum 10 must come back
      // as ten z bytes.
      std::memset(reinterpret_cast<void*>(l.a[1]), 'z', static_cast<uint32_t>(l.a[2]));
      return kErrorSocket;
    });
    Llamada par;
    h->en("iat_getpeername", [&](const Llamada& l) -> uint64_t {
      par = l;
      // The length is both input and output for getpeername, so the routine has to set it to the
      // structure size before the call.
      EXPECT_EQ(*reinterpret_cast<const int32_t*>(l.a[2]), 16);
      return c.peername == 0 ? 0 : kErrorSocket;
    });
    Resultado r = h->llamar("w19c_recibir", {entero(256), entero(c.maximo)});
    std::vector<std::string> esperada = {"iat_recv", "iat_wsageterror"};
    if (c.peername >= 0) esperada.push_back("iat_getpeername");
    EXPECT_EQ(h->secuencia(), esperada) << c.nombre;
    if (c.peername >= 0) {
      EXPECT_EQ(par.a[0], 0x70u) << c.nombre;
    }
    if (c.codigo >= 0) {
      ASSERT_EQ(r.valor.etiqueta, kTagCadena) << c.nombre;
      // Code 1 expects maximo bytes and code 0 expects none. Negative codes take the other branch
      // and are compared as integers.
      EXPECT_EQ(ArnesSistema::texto(r.valor), std::string(c.codigo ? c.maximo : 0, 'z')) << c.nombre;
      EXPECT_EQ(ArnesSistema::byte_tras(r.valor), '\n');
    } else {
      EXPECT_EQ(r.valor, entero(c.codigo)) << c.nombre;
    }
    esperar_limpia(*h, r, c.nombre);
  }
}

TEST(Recibir, ContratoRotoYNumerosNoAbiertos) {
  auto h = arnes();
  Winsock ws(*h);
  ws.abierto(256, 0x70);
  for (V maximo : {entero(1048577), entero(-1), h->cadena("5")}) {
    EXPECT_EQ(h->llamar("w19c_recibir", {entero(256), maximo}).fin, kFatal);
    // Socket 600 is past the table, yet the bad maximum still decides. In contrast, 257 with a
    // valid maximum gives -6 below.
    EXPECT_EQ(h->llamar("w19c_recibir", {entero(600), maximo}).fin, kFatal);
  }
  EXPECT_EQ(h->llamar("w19c_recibir", {entero(-256), entero(5)}).fin, kFatal);
  Resultado r = h->llamar("w19c_recibir", {entero(257), entero(5)});
  EXPECT_EQ(r.valor, entero(-6));
  EXPECT_EQ(r.asignado, 0u);  // nothing allocated before the lookup
  EXPECT_TRUE(h->llamadas.empty());
}

// ---------------------------------------------------------------------------
// Receiving with the sender (56).

TEST(RecibirDe, TripleDeBytesDireccionYPuerto) {
  auto h = arnes();
  Winsock ws(*h);
  ws.abierto(256, 0x80);
  Llamada vista;
  std::string emisor_previo;
  h->en("iat_recvfrom", [&](const Llamada& c) -> uint64_t {
    vista = c;
    // Saves the sender buffer as it was before the call. It must be zeroed, so that a recvfrom
    // which leaves it untouched is not mistaken for one that reported family 2.
    emisor_previo = sockaddr(c.a[4]);
    EXPECT_EQ(*reinterpret_cast<int32_t*>(c.a[5]), 16);
    const std::string s = sockaddr4(0xC0A80001, 0xBEEF);
    std::memcpy(reinterpret_cast<void*>(c.a[4]), s.data(), 16);
    // Ten bytes are written whatever the program's maximum was. That fits because the routine asks
    // Winsock for 65536 and applies the maximum afterwards.
    std::memcpy(reinterpret_cast<void*>(c.a[1]), "0123456789", 10);
    return 10;
  });
  for (int64_t maximo : {int64_t{1048576}, int64_t{10}, int64_t{4}, int64_t{0}}) {
    Resultado r = h->llamar("w110a_recibir_de", {entero(256), entero(maximo)});
    ASSERT_EQ(r.valor.etiqueta, kTagArreglo);
    EXPECT_EQ(vista.a[0], 0x80u);
    EXPECT_EQ(static_cast<uint32_t>(vista.a[2]), 65536u);
    EXPECT_EQ(static_cast<uint32_t>(vista.a[3]), 0u);
    EXPECT_EQ(emisor_previo, std::string(16, '\0'));
    const auto arr = ArnesSistema::leer_arreglo(r.valor);
    EXPECT_EQ(arr.cuenta, 3u);
    EXPECT_EQ(arr.capacidad, 3u);
    EXPECT_TRUE(arr.datos_en_linea);
    ASSERT_EQ(arr.elementos.size(), 3u);
    ASSERT_EQ(arr.elementos[0].etiqueta, kTagCadena);
    // The cadena in the result is the receive buffer itself, shortened by its length word, and not
    // a copy.
    EXPECT_EQ(vista.a[1], arr.elementos[0].carga + 8);
    // With maximum 4 the text is 0123 and with 0 it is empty. A datagram longer than the maximum
    // is cut silently and not reported as an error.
    EXPECT_EQ(ArnesSistema::texto(arr.elementos[0]), std::string("0123456789").substr(0, maximo));
    EXPECT_EQ(ArnesSistema::byte_tras(arr.elementos[0]), '\n');
    EXPECT_EQ(arr.elementos[1], entero(0xC0A80001));
    // Port and address come back in host order: the stored bytes BE EF become 0xBEEF.
    EXPECT_EQ(arr.elementos[2], entero(0xBEEF));
    // The 65545-byte block whatever the maximum, then the arreglo.
    EXPECT_EQ(r.asignado, 65584u + 112u);
    esperar_limpia(*h, r, "recvfrom");
  }
}

TEST(RecibirDe, EmisorQueNoEsIPv4) {
  struct Caso {
    const char* nombre;
    uint16_t familia;
    int32_t largo;
  } casos[] = {{"buffer intacto", 0, 16}, {"IPv6", 23, 16}, {"largo 28", 2, 28}, {"largo 8", 2, 8}};
  for (const Caso& c : casos) {
    auto h = arnes();
    Winsock ws(*h);
    ws.abierto(256, 0x80);
    h->en("iat_recvfrom", [&](const Llamada& l) -> uint64_t {
      std::memcpy(reinterpret_cast<void*>(l.a[4]), &c.familia, 2);
      std::memcpy(reinterpret_cast<void*>(l.a[5]), &c.largo, 4);
      return 3;
    });
    Resultado r = h->llamar("w110a_recibir_de", {entero(256), entero(10)});
    EXPECT_EQ(r.valor, entero(-10047)) << c.nombre;
    esperar_limpia(*h, r, c.nombre);
  }
}

TEST(RecibirDe, FallosYContrato) {
  auto h = arnes();
  Winsock ws(*h);
  ws.abierto(256, 0x80);
  uint64_t retorno = kErrorSocket;
  h->en("iat_recvfrom", [&](const Llamada&) { return retorno; });
  // Here 10040 is passed on as -10040, unlike in w19c_recibir, which turns it into a full cadena.
  for (uint32_t error : {10040u, 10060u, 0u}) {
    ws.error = error;
    EXPECT_EQ(h->llamar("w110a_recibir_de", {entero(256), entero(10)}).valor,
              entero(error ? -static_cast<int64_t>(error) : -10022));
  }
  // One more than the 65536 bytes requested, so the count cannot be a valid length for the block.
  retorno = 65537;
  EXPECT_EQ(h->llamar("w110a_recibir_de", {entero(256), entero(10)}).fin, kFatal);
  EXPECT_EQ(h->llamar("w110a_recibir_de", {entero(256), entero(1048577)}).fin, kFatal);
  EXPECT_EQ(h->llamar("w110a_recibir_de", {entero(2147483648), entero(1)}).fin, kFatal);
  EXPECT_EQ(h->llamar("w110a_recibir_de", {entero(256), nulo()}).fin, kFatal);
  Resultado r = h->llamar("w110a_recibir_de", {entero(257), entero(1)});
  EXPECT_EQ(r.valor, entero(-6));
  // The lookup comes before the allocation, so a number that is not open costs no heap.
  EXPECT_EQ(r.asignado, 0u);
}

// ---------------------------------------------------------------------------
// Local port (57) and time-outs (58).

TEST(PuertoLocal, PuertoDeLaDireccionLocal) {
  auto h = arnes();
  Winsock ws(*h);
  ws.abierto(256, 0x90);
  std::string familia_puerto;
  int32_t largo = 16;
  uint64_t retorno = 0;
  std::string previo;
  h->en("iat_getsockname", [&](const Llamada& c) -> uint64_t {
    EXPECT_EQ(c.a[0], 0x90u);
    previo = sockaddr(c.a[1]);
    EXPECT_EQ(*reinterpret_cast<int32_t*>(c.a[2]), 16);
    // Copies as many bytes as the test supplies, so a two-byte string changes the family and
    // leaves the rest of the buffer as the routine prepared it.
    std::memcpy(reinterpret_cast<void*>(c.a[1]), familia_puerto.data(), familia_puerto.size());
    std::memcpy(reinterpret_cast<void*>(c.a[2]), &largo, 4);
    return retorno;
  });
  familia_puerto = sockaddr4(0x7F000001, 54321);
  Resultado r = h->llamar("w110b_puerto_local", {entero(256)});
  EXPECT_EQ(r.valor, entero(54321));
  EXPECT_EQ(previo, std::string(16, '\0'));
  esperar_limpia(*h, r, "puerto");
  familia_puerto = sockaddr4(0, 0);
  // Port 0 is a normal result and not a failure.
  EXPECT_EQ(h->llamar("w110b_puerto_local", {entero(256)}).valor, entero(0));
  // Family 23 with the length still 16: the family alone is enough for -10047. The case after it
  // keeps family 2 and fails through the length 28.
  familia_puerto = std::string("\x17\x00", 2);
  EXPECT_EQ(h->llamar("w110b_puerto_local", {entero(256)}).valor, entero(-10047));
  familia_puerto = sockaddr4(1, 2);
  largo = 28;
  EXPECT_EQ(h->llamar("w110b_puerto_local", {entero(256)}).valor, entero(-10047));
  retorno = kErrorSocket;
  ws.error = 10022;
  EXPECT_EQ(h->llamar("w110b_puerto_local", {entero(256)}).valor, entero(-10022));
  EXPECT_EQ(h->llamar("w110b_puerto_local", {entero(257)}).valor, entero(-6));
  EXPECT_EQ(h->llamar("w110b_puerto_local", {entero(-1)}).fin, kFatal);
}

TEST(TiempoSocket, RecepcionYLuegoEnvio) {
  auto h = arnes();
  Winsock ws(*h);
  ws.abierto(256, 0xA0);
  std::vector<std::vector<uint64_t>> vistas;
  // Index of the setsockopt call that should fail, counted from 0 since vistas was last cleared.
  // With -1 no call fails.
  int fallar_en = -1;
  h->en("iat_setsockopt", [&](const Llamada& c) -> uint64_t {
    vistas.push_back({c.a[0], static_cast<uint32_t>(c.a[1]), static_cast<uint32_t>(c.a[2]),
                      *reinterpret_cast<const uint32_t*>(c.a[3]), static_cast<uint32_t>(c.a[4])});
    // The call has already been added to vistas, so its own index is the size minus one.
    return static_cast<int>(vistas.size()) - 1 == fallar_en ? kErrorSocket : 0;
  });
  // The upper limit is one day: 24 * 60 * 60 * 1000 = 86400000 milliseconds. One more is fatal
  // below.
  for (int64_t ms : {int64_t{0}, int64_t{1500}, int64_t{86400000}}) {
    vistas.clear();
    Resultado r = h->llamar("w110b_tiempo_socket", {entero(256), entero(ms)});
    EXPECT_EQ(r.valor, entero(0));
    const auto v = static_cast<uint64_t>(ms);
    // Level 0xFFFF is SOL_SOCKET, 0x1006 is SO_RCVTIMEO and 0x1005 is SO_SNDTIMEO. On Windows each
    // takes a 4-byte count of milliseconds, so the value is passed on without conversion.
    EXPECT_EQ(vistas, (std::vector<std::vector<uint64_t>>{{0xA0, 0xFFFF, 0x1006, v, 4},
                                                          {0xA0, 0xFFFF, 0x1005, v, 4}}));
    esperar_limpia(*h, r, "tiempo");
  }
  // The send time-out fails: its code, the receive time-out stays set.
  ws.error = 10042;
  for (int k : {0, 1}) {
    vistas.clear();
    fallar_en = k;
    EXPECT_EQ(h->llamar("w110b_tiempo_socket", {entero(256), entero(5)}).valor, entero(-10042));
    // When the first call fails (k = 0) the routine stops after one call. When the second fails (k
    // = 1) both were made, and the receive time-out is not rolled back.
    EXPECT_EQ(vistas.size(), static_cast<size_t>(k + 1));
  }
  EXPECT_EQ(h->llamar("w110b_tiempo_socket", {entero(300), entero(5)}).valor, entero(-6));
  for (V ms : {entero(86400001), entero(-1), nulo()}) {
    EXPECT_EQ(h->llamar("w110b_tiempo_socket", {entero(256), ms}).fin, kFatal);
  }
  EXPECT_EQ(h->llamar("w110b_tiempo_socket", {entero(-256), entero(1)}).fin, kFatal);
}
