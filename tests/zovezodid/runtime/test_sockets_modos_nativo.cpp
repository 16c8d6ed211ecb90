// The socket-mode routines on this machine against stand-ins for Winsock
// and KERNEL32 (arnes_modos.h): the arguments they pass, the flags and codes
// they build from the answers, their checks, and what wine answers
// differently from Windows (WSAPoll's events after a refused connect, the
// pipe functions on standard handles, error codes of 0).

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/zovezodid/runtime/arnes_modos.h"

using namespace prueba_modos;

namespace {

// Tag that banderas expects on the result before reading it as an array. The integers inside carry
// tag 2, and a failed call returns a plain integer, so the tag separates flags from an error code.
constexpr uint64_t kTagArreglo = 4;
constexpr uint64_t kSocketBase = 0x5000;  // SOCKET of number 256 + i: kSocketBase + i

// The table keeps the handle plus one, so a zero entry can mean "not open". Number 300 writes
// 0x502D at index 44. There is no range check here: numero must be between 256 and 511.
void abrir_socket(ArnesModos& h, int numero) { h.socket_table()[numero - 256] = kSocketBase + (numero - 256) + 1; }
uint64_t socket_de(int numero) { return kSocketBase + (numero - 256); }

// The flags of each element of a result of w110n_esperar_sockets.
std::vector<int64_t> banderas(const Resultado& r) {
  // The checks here do not stop the test. A result that is not an array yields an empty vector, so
  // the caller's comparison with the expected flags fails as well instead of reading a wrong
  // payload.
  std::vector<int64_t> f;
  EXPECT_EQ(r.fin, kValor);
  if (r.fin != kValor || r.valor.etiqueta != kTagArreglo) {
    ADD_FAILURE() << "not an arreglo";
    return f;
  }
  const ArnesModos::Arreglo a = ArnesModos::leer_arreglo(r.valor);
  // The routine knows the number of elements beforehand, so the array must be allocated at its
  // exact size, with no spare capacity.
  EXPECT_EQ(a.cuenta, a.capacidad);
  EXPECT_TRUE(a.datos_en_linea);
  for (const V& v : a.elementos) {
    EXPECT_EQ(v.etiqueta, 2u);
    f.push_back(static_cast<int64_t>(v.carga));
  }
  return f;
}

// A WSAPOLLFD as the routine built it.
struct EntradaPoll {
  // The order and widths must match what WSAPoll reads: 8 bytes of socket, 2 of requested events,
  // 2 of returned events, and 4 of padding that bring the entry to 16.
  uint64_t fd;
  int16_t eventos, devueltos;
  uint32_t relleno;
};
// Poll indexes the routine's buffer through this struct, so with another size every entry after
// the first would be read from the wrong place.
static_assert(sizeof(EntradaPoll) == 16);

// WSAPoll stand-in: records what it was given and answers revents per fd.
struct Poll {
  // Tests pass this object with std::ref. The calls are then recorded in the test's own copy, and
  // recibidas and limite can be inspected after the routine returns.
  std::vector<EntradaPoll> recibidas;
  int32_t limite = 0;
  // A socket missing from this list keeps revents at 0, so an empty list behaves like a wait that
  // timed out with nothing ready.
  std::vector<std::pair<uint64_t, int16_t>> respuestas;  // fd, revents
  uint64_t operator()(const Llamada& c) {
    auto* p = reinterpret_cast<EntradaPoll*>(c.a[0]);
    // The entries are copied before the answers are written into them, since the buffer belongs to
    // the routine and is gone once it returns. The count is a 32-bit parameter whose upper
    // register half is undefined in the Windows x64 convention, hence the cast.
    recibidas.assign(p, p + static_cast<uint32_t>(c.a[1]));
    limite = static_cast<int32_t>(c.a[2]);
    int listos = 0;
    for (uint32_t k = 0; k < static_cast<uint32_t>(c.a[1]); ++k) {
      // The routine must clear revents itself; leftover bits from the stack could otherwise pass
      // for events.
      EXPECT_EQ(p[k].devueltos, 0);
      for (auto [fd, rev] : respuestas) {
        if (fd == p[k].fd) {
          p[k].devueltos = rev;
          ++listos;
        }
      }
    }
    // Like WSAPoll, the result is the number of entries answered, not a set of flags. An answer
    // listed with revents 0 is counted too, which the row {0, 0} of EventosDevueltosAFlags makes
    // use of.
    return static_cast<uint64_t>(listos);
  }
};

}  // namespace

// ---------------------------------------------------------------------------
// w110n_esperar_sockets

TEST(EsperarSockets, ContratosRotosNoLlamanANada) {
  // Each row breaks one rule while the other arguments stay valid, so a fatal end can be traced to
  // that rule. Socket 256 is open, which means that nothing but the contract check keeps these
  // calls from reaching WSAPoll.
  ArnesModos h;
  abrir_socket(h, 256);
  // One more than the 256 elements accepted at the end of this test.
  std::vector<V> muchos(257, entero(256));
  struct Caso {
    const char* nombre;
    V elementos, eventos, limite;
  } casos[] = {
      {"vacio", h.arreglo({}), entero(1), entero(0)},
      {"257", h.arreglo(muchos), entero(1), entero(0)},
      {"eventos 0", h.arreglo({entero(256)}), entero(0), entero(0)},
      {"eventos 2", h.arreglo({entero(256)}), entero(2), entero(0)},
      {"eventos 3", h.arreglo({entero(256)}), entero(3), entero(0)},
      {"eventos 6", h.arreglo({entero(256)}), entero(6), entero(0)},
      {"eventos -1", h.arreglo({entero(256)}), entero(-1), entero(0)},
      {"limite -2", h.arreglo({entero(256)}), entero(1), entero(-2)},
      {"limite 86400001", h.arreglo({entero(256)}), entero(1), entero(86400001)},
      {"limite real", h.arreglo({entero(256)}), entero(1), V{0, 5}},
      {"eventos booleano", h.arreglo({entero(256)}), V{1, 1}, entero(0)},
      {"no arreglo", entero(256), entero(1), entero(0)},
      {"mapa", V{h.arreglo({}).carga, 6}, entero(1), entero(0)},
      // Every element is checked before any is looked at.
      {"cadena tras un socket", h.arreglo({entero(256), V{0, 3}}), entero(1), entero(0)},
      {"-1 tras un descriptor", h.arreglo({entero(5), entero(-1)}), entero(1), entero(0)},
      {"2147483648", h.arreglo({entero(256), entero(2147483648LL)}), entero(1), entero(0)},
  };
  for (const Caso& c : casos) {
    const Resultado r = h.llamar("w110n_esperar_sockets", {c.elementos, c.eventos, c.limite});
    EXPECT_EQ(r.fin, kFatal) << c.nombre;
    // Calling front() on an empty list is no problem here, because gtest evaluates the streamed
    // message only when the check has failed.
    EXPECT_TRUE(h.llamadas.empty()) << c.nombre << ": " << h.llamadas.front().iat;
  }
  // The limits themselves are accepted.
  Poll poll;
  h.en("iat_wsapoll", std::ref(poll));
  // These are the two ends of the accepted range and zero: -1 is one above the rejected -2, and
  // 86400000 one below the rejected 86400001. The element 2147483647 is likewise the largest
  // accepted; it names nothing open, so its flag is 32.
  for (int64_t limite : {int64_t{-1}, int64_t{0}, int64_t{86400000}}) {
    const Resultado r = h.llamar("w110n_esperar_sockets", {h.arreglo({entero(2147483647)}), entero(5), entero(limite)});
    EXPECT_EQ(banderas(r), std::vector<int64_t>{32}) << limite;
  }
  // The same socket 256 times is allowed: repeated elements are not merged, and each gets its own
  // poll entry and its own flags.
  const Resultado r = h.llamar("w110n_esperar_sockets", {h.arreglo(std::vector<V>(256, entero(256))), entero(4), entero(7)});
  EXPECT_EQ(banderas(r), std::vector<int64_t>(256, 0));
  // The size follows the same rule as for three elements below: 16 bytes per element, 32 for the
  // array, and 32 more counted by the allocation. Here 4096 + 64 = 4160, there 48 + 64 = 112.
  EXPECT_EQ(r.asignado, 16u * 256 + 64);
  EXPECT_EQ(poll.recibidas.size(), 256u);
  esperar_limpia(h, r);
}

// Number 512 is neither a descriptor nor a socket, so the call succeeds with flag 32 without any
// handle being set up. A fatal end in the last step can then come only from the stack limit.
TEST(EsperarSockets, PocaPilaTerminaElPrograma) {
  ArnesModos h;
  const V elementos = h.arreglo({entero(512)});
  Resultado r = h.llamar("w110n_esperar_sockets", {elementos, entero(1), entero(0)});
  EXPECT_EQ(banderas(r), std::vector<int64_t>{32});
  // The entry stack pointer minus 8704 may reach the limit, not go below it.
  h.limite_pila = h.pila_entrada - 8704;
  r = h.llamar("w110n_esperar_sockets", {elementos, entero(1), entero(0)});
  EXPECT_EQ(banderas(r), std::vector<int64_t>{32});
  // One byte above the last accepted limit. The check has to come before any outside call, as the
  // empty call list shows.
  h.limite_pila = h.pila_entrada - 8704 + 1;
  r = h.llamar("w110n_esperar_sockets", {elementos, entero(1), entero(0)});
  EXPECT_EQ(r.fin, kFatal);
  EXPECT_TRUE(h.llamadas.empty());
}

// Event 1 asks for POLLRDNORM and POLLRDBAND (0x0100 + 0x0200), event 4 for POLLWRNORM (0x0010),
// and 5 for both, 0x0310.
TEST(EsperarSockets, SocketsEnUnSoloPollConLosEventosPedidos) {
  const struct {
    int64_t eventos;
    int16_t pedidos;
  } filas[] = {{1, 0x0300}, {4, 0x0010}, {5, 0x0310}};
  for (const auto& f : filas) {
    ArnesModos h;
    abrir_socket(h, 256);
    abrir_socket(h, 300);
    abrir_socket(h, 511);
    Poll poll;
    h.en("iat_wsapoll", std::ref(poll));
    // The numbers are out of order so that a routine that sorted them or walked the socket table
    // would be noticed. The entries must follow the array: handles 0x502C, 0x50FF, 0x5000.
    const Resultado r = h.llamar("w110n_esperar_sockets",
                                 {h.arreglo({entero(300), entero(511), entero(256)}), entero(f.eventos), entero(1234)});
    EXPECT_EQ(banderas(r), (std::vector<int64_t>{0, 0, 0}));
    EXPECT_EQ(r.asignado, 112u);  // xh_alloc(16 * 3 + 32): the result only
    ASSERT_EQ(poll.recibidas.size(), 3u);
    EXPECT_EQ(poll.recibidas[0].fd, socket_de(300));
    EXPECT_EQ(poll.recibidas[1].fd, socket_de(511));
    EXPECT_EQ(poll.recibidas[2].fd, socket_de(256));
    for (const EntradaPoll& e : poll.recibidas) EXPECT_EQ(e.eventos, f.pedidos);
    EXPECT_EQ(poll.limite, 1234);
    // A single WSAPoll covers the whole array. Polling one socket after another would make the
    // time-outs add up.
    EXPECT_EQ(h.secuencia(), std::vector<std::string>{"iat_wsapoll"});
    esperar_limpia(h, r);
  }
}

// Both read bits give flag 1, POLLWRNORM gives 4, POLLERR 8, POLLHUP 16 and POLLNVAL 32. So 0x0313
// holds 0x0300, 0x0010, 0x0002 and 0x0001, which makes 1 + 4 + 16 + 8 = 29.
TEST(EsperarSockets, EventosDevueltosAFlags) {
  const struct {
    int16_t devueltos;
    int64_t flags;
  } filas[] = {
      {0, 0},          {0x0100, 1},  {0x0200, 1},  {0x0300, 1}, {0x0010, 4},
      {0x0001, 8},     {0x0002, 16}, {0x0004, 32}, {0x0313, 29},
      // wine after a refused non-blocking connect: POLLERR | POLLRDNORM
      {0x0101, 9},
      // Windows 10 after a refused connect: POLLERR | POLLWRNORM, or with POLLHUP
      {0x0011, 12},    {0x0013, 28},
      // bits with no flag of their own (POLLPRI, POLLWRBAND) add nothing
      {0x0400, 0},     {0x0020, 0},
  };
  for (const auto& f : filas) {
    ArnesModos h;
    abrir_socket(h, 257);
    abrir_socket(h, 258);
    Poll poll;
    // Only the second socket is answered, so flags written to the wrong position of the result
    // would show up in the first element.
    poll.respuestas = {{socket_de(258), f.devueltos}};
    h.en("iat_wsapoll", std::ref(poll));
    const Resultado r = h.llamar("w110n_esperar_sockets", {h.arreglo({entero(257), entero(258)}), entero(5), entero(-1)});
    EXPECT_EQ(banderas(r), (std::vector<int64_t>{0, f.flags})) << f.devueltos;
    EXPECT_EQ(poll.limite, -1);
  }
}

// An element that is not open already has its answer, flag 32. The call therefore must not wait
// although its limit is -1: the open socket is still polled, but with a time-out of 0.
TEST(EsperarSockets, ElementosInvalidosNoEsperan) {
  ArnesModos h;
  abrir_socket(h, 256);
  // Descriptor entries also hold the handle plus one, so 1 stands for handle 0, a closed
  // descriptor. On a standard descriptor this differs from entry 0, which sends the routine to
  // GetStdHandle.
  h.fd_table()[1] = 1;  // standard output closed
  Poll poll;
  h.en("iat_wsapoll", std::ref(poll));
  h.en("iat_get", [](const Llamada& c) -> uint64_t {
    if (static_cast<int32_t>(c.a[0]) == -10) return 0;           // no standard input
    if (static_cast<int32_t>(c.a[0]) == -12) return ~uint64_t{0};  // invalid standard error
    // Reached if the routine asks for -11, standard output. Its table entry already says closed,
    // so Windows must not be asked about it.
    ADD_FAILURE() << "GetStdHandle " << static_cast<int32_t>(c.a[0]);
    return 0;
  });
  const Resultado r =
      h.llamar("w110n_esperar_sockets", {h.arreglo({entero(512), entero(300), entero(256), entero(5), entero(1),
                                                    entero(0), entero(2), entero(2147483647)}),
                                         entero(1), entero(-1)});
  EXPECT_EQ(banderas(r), (std::vector<int64_t>{32, 32, 0, 32, 32, 32, 32, 32}));
  EXPECT_EQ(poll.limite, 0);
  // One entry is sent for eight elements, so the routine has to carry the poll's answer back to
  // position 2 of the result, where number 256 stands.
  ASSERT_EQ(poll.recibidas.size(), 1u);
  EXPECT_EQ(h.secuencia(), (std::vector<std::string>{"iat_get", "iat_get", "iat_wsapoll"}));
  esperar_limpia(h, r);
}

// A disk file is ready for whatever was asked, so its flags equal the requested events. A type
// that cannot be waited for ends the whole call with -50, even with a valid socket before it.
TEST(EsperarSockets, TiposDeArchivo) {
  // Descriptor 5 (handle 0x77) of each file type, with a socket beside it.
  const struct {
    const char* nombre;
    uint32_t tipo;
    int64_t eventos, limite;
    int64_t esperado;        // flags of the descriptor, or the code of the call
    bool arreglo;
    // The -2 is written into poll.limite before the call. No accepted time-out has that value, so
    // finding it afterwards proves that WSAPoll did not run.
    int32_t limite_poll;     // -2: no poll
  } filas[] = {
      {"disco 5", 1, 5, -1, 5, true, 0},
      {"disco 1", 1, 1, 100, 1, true, 0},
      {"disco 4", 1, 4, 0, 4, true, 0},
      {"desconocido", 0, 1, 100, 32, true, 0},
      {"consola", 2, 1, 0, -50, false, -2},
      {"remoto", 0x8000, 1, 0, -50, false, -2},
      {"tuberia con limite", 3, 1, 100, -50, false, -2},
      {"tuberia para escribir", 3, 4, 0, -50, false, -2},
      {"tuberia para ambos", 3, 5, 0, -50, false, -2},
  };
  for (const auto& f : filas) {
    ArnesModos h;
    abrir_socket(h, 256);
    // Handle 0x77 plus one, the table's form.
    h.fd_table()[5] = 0x78;
    Poll poll;
    h.en("iat_wsapoll", std::ref(poll));
    poll.limite = -2;
    h.en("iat_filetype", [&](const Llamada& c) {
      EXPECT_EQ(c.a[0], 0x77u);
      return uint64_t{f.tipo};
    });
    const Resultado r =
        h.llamar("w110n_esperar_sockets",
                 {h.arreglo({entero(256), entero(5), entero(6)}), entero(f.eventos), entero(f.limite)});
    if (f.arreglo) {
      // Number 6 has no table entry and gets 32. The socket comes first but keeps 0, so the three
      // answers come from three different paths and must stay in place.
      EXPECT_EQ(banderas(r), (std::vector<int64_t>{0, f.esperado, 32})) << f.nombre;
    } else {
      EXPECT_EQ(r.valor, entero(f.esperado)) << f.nombre;
      // The remaining elements are not looked at and nothing is polled.
      EXPECT_EQ(h.secuencia(), std::vector<std::string>{"iat_filetype"}) << f.nombre;
    }
    EXPECT_EQ(poll.limite, f.limite_poll) << f.nombre;
    esperar_limpia(h, r, f.nombre);
  }
}

// With an empty table entry, descriptors 0, 1 and 2 are looked up with GetStdHandle as -10, -11
// and -12. The last row is the one that differs from other descriptors: a pipe gives -50 even for
// event 1 and limit 0.
TEST(EsperarSockets, DescriptoresEstandar) {
  // GetFileType of the standard handle: a pipe on 0..2 is not probed.
  const struct {
    uint32_t tipo;
    int64_t esperado;
    bool arreglo;
  } filas[] = {{1, 1, true}, {0, 32, true}, {2, -50, false}, {3, -50, false}};
  for (const auto& f : filas) {
    for (int d = 0; d < 3; ++d) {
      ArnesModos h;
      h.en("iat_get", [&](const Llamada& c) {
        EXPECT_EQ(static_cast<int32_t>(c.a[0]), -10 - d);
        return uint64_t{0x40};
      });
      h.en("iat_filetype", [&](const Llamada& c) {
        EXPECT_EQ(c.a[0], 0x40u);
        return uint64_t{f.tipo};
      });
      const Resultado r = h.llamar("w110n_esperar_sockets", {h.arreglo({entero(d)}), entero(1), entero(0)});
      if (f.arreglo) {
        EXPECT_EQ(banderas(r), std::vector<int64_t>{f.esperado});
      } else {
        EXPECT_EQ(r.valor, entero(f.esperado));
      }
      esperar_limpia(h, r);
    }
  }
}

// Two failures are answers about the pipe and become flags: 109 (ERROR_BROKEN_PIPE) is a hang-up,
// 16, and 6 (ERROR_INVALID_HANDLE) is 32. Other errors end the call with the negated code, and an
// error of 0 becomes -1 so that it cannot pass for success.
TEST(EsperarSockets, TuberiaSondeada) {
  // PeekNamedPipe's answer: success and bytes available, or the last error.
  const struct {
    const char* nombre;
    bool exito;
    uint32_t disponibles, error;
    int64_t esperado;
    bool arreglo;
  } filas[] = {
      {"bytes", true, 7, 0, 1, true},          {"vacia", true, 0, 0, 0, true},
      {"rota", false, 0, 109, 16, true},       {"handle invalido", false, 0, 6, 32, true},
      {"acceso denegado", false, 0, 5, -5, false}, {"error 0", false, 0, 0, -1, false},
  };
  for (const auto& f : filas) {
    ArnesModos h;
    abrir_socket(h, 256);
    h.fd_table()[3] = 0x91;
    h.ultimo_error = f.error;
    Poll poll;
    poll.limite = -2;
    h.en("iat_wsapoll", std::ref(poll));
    h.en("iat_filetype", [](const Llamada&) { return uint64_t{3}; });
    h.en("iat_peekpipe", [&](const Llamada& c) -> uint64_t {
      EXPECT_EQ(c.a[0], 0x90u);
      // With no buffer and size 0, PeekNamedPipe only reports how many bytes wait and takes
      // nothing out of the pipe.
      EXPECT_EQ(c.a[1], 0u);  // no buffer
      EXPECT_EQ(static_cast<uint32_t>(c.a[2]), 0u);
      EXPECT_EQ(c.a[3], 0u);
      EXPECT_EQ(c.a[5], 0u);
      auto* disponibles = reinterpret_cast<uint32_t*>(c.a[4]);
      EXPECT_EQ(*disponibles, 0u);
      if (f.exito) *disponibles = f.disponibles;
      return f.exito ? 1 : 0;
    });
    const Resultado r =
        h.llamar("w110n_esperar_sockets", {h.arreglo({entero(3), entero(256)}), entero(1), entero(0)});
    if (f.arreglo) {
      EXPECT_EQ(banderas(r), (std::vector<int64_t>{f.esperado, 0})) << f.nombre;
      EXPECT_EQ(poll.limite, 0) << f.nombre;
    } else {
      EXPECT_EQ(r.valor, entero(f.esperado)) << f.nombre;
      EXPECT_EQ(poll.limite, -2) << f.nombre;  // the call ends before the poll
    }
    esperar_limpia(h, r, f.nombre);
  }
}

// If WSAPoll fails without leaving an error code, the routine substitutes 10022 (WSAEINVAL);
// negating 0 would look like a result without error.
TEST(EsperarSockets, FalloDeWsaPoll) {
  for (auto [error, codigo] : {std::pair<uint32_t, int64_t>{10022, -10022}, {10050, -10050}, {0, -10022}}) {
    ArnesModos h;
    abrir_socket(h, 256);
    h.ultimo_wsa = error;
    // SOCKET_ERROR as a 32-bit -1 with the upper half of the register clear. A routine that
    // compared all 64 bits with -1 would miss the failure.
    h.en("iat_wsapoll", [](const Llamada&) { return uint64_t{0xFFFFFFFF}; });
    const Resultado r = h.llamar("w110n_esperar_sockets", {h.arreglo({entero(256)}), entero(1), entero(10)});
    EXPECT_EQ(r.valor, entero(codigo));
    esperar_limpia(h, r);
  }
}

// ---------------------------------------------------------------------------
// w110n_modo_no_bloqueante and w110d_modo_no_bloqueante

TEST(ModoNoBloqueante, Sockets) {
  for (int64_t on : {0, 1}) {
    ArnesModos h;
    abrir_socket(h, 300);
    h.en("iat_ioctlsocket", [&](const Llamada& c) {
      EXPECT_EQ(c.a[0], socket_de(300));
      EXPECT_EQ(static_cast<uint32_t>(c.a[1]), 0x8004667Eu);
      EXPECT_EQ(*reinterpret_cast<const uint32_t*>(c.a[2]), static_cast<uint32_t>(on));
      return uint64_t{0};
    });
    for (const char* rutina : {"w110n_modo_no_bloqueante", "w110d_modo_no_bloqueante"}) {
      const Resultado r = h.llamar(rutina, {entero(300), entero(on)});
      EXPECT_EQ(r.valor, entero(0)) << rutina;
      EXPECT_EQ(h.secuencia(), std::vector<std::string>{"iat_ioctlsocket"});
      esperar_limpia(h, r, rutina);
    }
  }
  ArnesModos h;
  abrir_socket(h, 300);
  h.en("iat_ioctlsocket", [](const Llamada&) { return uint64_t{0xFFFFFFFF}; });
  h.ultimo_wsa = 10038;
  EXPECT_EQ(h.llamar("w110n_modo_no_bloqueante", {entero(300), entero(1)}).valor, entero(-10038));
  h.ultimo_wsa = 0;
  EXPECT_EQ(h.llamar("w110n_modo_no_bloqueante", {entero(300), entero(1)}).valor, entero(-10022));
  // Number 301 has an empty entry and the other two lie beyond the socket table. All give -6
  // before any Winsock call.
  for (int64_t n : {301, 512, 2147483647}) {
    EXPECT_EQ(h.llamar("w110n_modo_no_bloqueante", {entero(n), entero(1)}).valor, entero(-6)) << n;
    EXPECT_TRUE(h.llamadas.empty());
  }
}

// The call lists fix the path as well as the result. Descriptor 7 is first tested for being a
// pipe, and its type is asked for again when it is not; standard output is asked once, since its
// mode is not changed even when it is a pipe.
TEST(ModoNoBloqueante, Descriptores) {
  // Descriptor 7 (handle 0x70) or standard output, by file type.
  const struct {
    const char* nombre;
    int64_t descriptor;
    uint32_t tipo;
    int64_t esperado;
    std::vector<std::string> llamadas;
  } filas[] = {
      {"tuberia", 7, 3, 0, {"iat_filetype", "iat_setpipestate"}},
      {"disco", 7, 1, 0, {"iat_filetype", "iat_filetype"}},
      {"consola", 7, 2, -50, {"iat_filetype", "iat_filetype"}},
      {"desconocido", 7, 0, -6, {"iat_filetype", "iat_filetype"}},
      {"salida tuberia", 1, 3, -50, {"iat_get", "iat_filetype"}},
      {"salida disco", 1, 1, 0, {"iat_get", "iat_filetype"}},
      {"salida consola", 1, 2, -50, {"iat_get", "iat_filetype"}},
  };
  for (const auto& f : filas) {
    for (int64_t on : {0, 1}) {
      ArnesModos h;
      h.fd_table()[7] = 0x71;
      h.en("iat_get", [](const Llamada& c) {
        EXPECT_EQ(static_cast<int32_t>(c.a[0]), -11);
        return uint64_t{0x70};
      });
      h.en("iat_filetype", [&](const Llamada& c) {
        EXPECT_EQ(c.a[0], 0x70u);
        return uint64_t{f.tipo};
      });
      // The value behind the pointer is 1 for PIPE_NOWAIT and 0 for PIPE_WAIT. The two null
      // pointers leave the pipe's other settings as they are.
      h.en("iat_setpipestate", [&](const Llamada& c) {
        EXPECT_EQ(c.a[0], 0x70u);
        EXPECT_EQ(*reinterpret_cast<const uint32_t*>(c.a[1]), static_cast<uint32_t>(on));
        EXPECT_EQ(c.a[2], 0u);
        EXPECT_EQ(c.a[3], 0u);
        return uint64_t{1};
      });
      const Resultado r = h.llamar("w110n_modo_no_bloqueante", {entero(f.descriptor), entero(on)});
      EXPECT_EQ(r.valor, entero(f.esperado)) << f.nombre;
      EXPECT_EQ(h.secuencia(), f.llamadas) << f.nombre;
      esperar_limpia(h, r, f.nombre);
    }
  }
}

// Three ways of not being open, all answered with -6: GetStdHandle returning 0 or the invalid
// handle, a standard descriptor marked closed, and an empty entry. Only the first needs a call to
// Windows.
TEST(ModoNoBloqueante, DescriptoresNoAbiertos) {
  ArnesModos h;
  h.fd_table()[2] = 1;  // standard error closed
  uint64_t estandar = 0;
  // Captured by reference, so each assignment to estandar in the loop below changes the next
  // answer.
  h.en("iat_get", [&](const Llamada&) { return estandar; });
  for (uint64_t handle : {uint64_t{0}, ~uint64_t{0}}) {
    estandar = handle;
    for (int64_t d : {0, 1}) {
      EXPECT_EQ(h.llamar("w110n_modo_no_bloqueante", {entero(d), entero(1)}).valor, entero(-6));
      EXPECT_EQ(h.secuencia(), std::vector<std::string>{"iat_get"});
    }
  }
  for (int64_t d : {2, 3, 200, 255}) {
    const Resultado r = h.llamar("w110n_modo_no_bloqueante", {entero(d), entero(1)});
    EXPECT_EQ(r.valor, entero(-6)) << d;
    EXPECT_TRUE(h.llamadas.empty()) << d;
    esperar_limpia(h, r);
  }
}

// An error of 0 becomes -1, the same value that a real error 1 gives, so the caller cannot tell
// these two apart.
TEST(ModoNoBloqueante, FalloDeSetNamedPipeHandleState) {
  for (auto [error, codigo] : {std::pair<uint32_t, int64_t>{5, -5}, {0, -1}, {1, -1}}) {
    ArnesModos h;
    h.fd_table()[4] = 0x11;
    h.ultimo_error = error;
    h.en("iat_filetype", [](const Llamada&) { return uint64_t{3}; });
    h.en("iat_setpipestate", [](const Llamada&) { return uint64_t{0}; });
    const Resultado r = h.llamar("w110n_modo_no_bloqueante", {entero(4), entero(1)});
    EXPECT_EQ(r.valor, entero(codigo));
    esperar_limpia(h, r);
  }
}

// Socket 256 and descriptor 3 are both usable here, so the fatal end must come from the argument
// checks and not from a failed lookup, which would give -6.
TEST(ModoNoBloqueante, ContratosRotos) {
  ArnesModos h;
  abrir_socket(h, 256);
  h.fd_table()[3] = 0x11;
  h.en("iat_filetype", [](const Llamada&) { return uint64_t{3}; });
  const struct {
    V descriptor, on;
  } filas[] = {
      {entero(256), entero(2)},  {entero(3), entero(2)},         {entero(3), entero(-1)},
      {entero(-1), entero(1)},   {entero(2147483648LL), entero(0)}, {V{3, 3}, entero(1)},
      {entero(3), V{1, 1}},      {entero(256), V{0, 0}},
  };
  for (const char* rutina : {"w110n_modo_no_bloqueante", "w110d_modo_no_bloqueante"}) {
    for (const auto& f : filas) {
      const Resultado r = h.llamar(rutina, {f.descriptor, f.on});
      EXPECT_EQ(r.fin, kFatal) << rutina << " " << static_cast<int64_t>(f.descriptor.carga);
      EXPECT_TRUE(h.llamadas.empty());
    }
  }
}

// ---------------------------------------------------------------------------
// w110d_aceptar

TEST(AceptarBloqueante, ElNuevoSocketBloquea) {
  ArnesModos h;
  abrir_socket(h, 256);
  h.en("w19a_aceptar", [&](const Llamada& c) {
    EXPECT_EQ(c.valores, std::vector<V>{entero(256)});
    abrir_socket(h, 257);
    return uint64_t{257};
  });
  h.en("iat_ioctlsocket", [](const Llamada& c) {
    EXPECT_EQ(c.a[0], socket_de(257));
    EXPECT_EQ(*reinterpret_cast<const uint32_t*>(c.a[2]), 0u);
    return uint64_t{0};
  });
  const Resultado r = h.llamar("w110d_aceptar", {entero(256)});
  EXPECT_EQ(r.valor, entero(257));
  EXPECT_EQ(h.secuencia(), (std::vector<std::string>{"w19a_aceptar", "iat_ioctlsocket"}));
  esperar_limpia(h, r);
}

// A negative result is not a socket number, so it must be returned before any attempt to look it
// up or change its mode.
TEST(AceptarBloqueante, FalloDelAceptarEsElResultado) {
  ArnesModos h;
  h.en("w19a_aceptar", [](const Llamada&) { return static_cast<uint64_t>(-10035); });
  const Resultado r = h.llamar("w110d_aceptar", {entero(256)});
  EXPECT_EQ(r.valor, entero(-10035));
  EXPECT_EQ(h.secuencia(), std::vector<std::string>{"w19a_aceptar"});
  esperar_limpia(h, r);
}

// A socket whose mode could not be set must not stay open, because the caller receives only the
// error and would have no number to close.
TEST(AceptarBloqueante, FalloDelModoCierraElSocket) {
  for (uint64_t cierre : {uint64_t{0}, static_cast<uint64_t>(-10038)}) {
    ArnesModos h;
    h.en("w19a_aceptar", [&](const Llamada&) {
      abrir_socket(h, 260);
      return uint64_t{260};
    });
    h.ultimo_wsa = 10093;
    h.en("iat_ioctlsocket", [](const Llamada&) { return uint64_t{0xFFFFFFFF}; });
    h.en("w18a_cerrar", [&](const Llamada& c) {
      EXPECT_EQ(c.valores, std::vector<V>{entero(260)});
      return cierre;  // ignored
    });
    const Resultado r = h.llamar("w110d_aceptar", {entero(256)});
    // The result is the mode's error for both close results, 0 and -10038.
    EXPECT_EQ(r.valor, entero(-10093));
    // The error is read before the close. Closing makes Winsock calls of its own in a real program
    // and could replace the last error.
    EXPECT_EQ(h.secuencia(), (std::vector<std::string>{"w19a_aceptar", "iat_ioctlsocket", "iat_wsageterror",
                                                       "w18a_cerrar"}));
    esperar_limpia(h, r);
  }
}

// ---------------------------------------------------------------------------
// w110e_reutilizar_socket and w110f_cerrar_conexion

TEST(Reutilizar, OpcionYCodigos) {
  for (int64_t on : {0, 1}) {
    ArnesModos h;
    abrir_socket(h, 400);
    h.en("iat_setsockopt", [&](const Llamada& c) {
      EXPECT_EQ(c.a[0], socket_de(400));
      EXPECT_EQ(static_cast<uint32_t>(c.a[1]), 0xFFFFu);
      EXPECT_EQ(static_cast<uint32_t>(c.a[2]), 4u);
      EXPECT_EQ(*reinterpret_cast<const uint32_t*>(c.a[3]), static_cast<uint32_t>(on));
      EXPECT_EQ(static_cast<uint32_t>(c.a[4]), 4u);
      return uint64_t{0};
    });
    const Resultado r = h.llamar("w110e_reutilizar_socket", {entero(400), entero(on)});
    EXPECT_EQ(r.valor, entero(0));
    esperar_limpia(h, r);
  }
  ArnesModos h;
  abrir_socket(h, 400);
  h.en("iat_setsockopt", [](const Llamada&) { return uint64_t{0xFFFFFFFF}; });
  h.ultimo_wsa = 10042;
  EXPECT_EQ(h.llamar("w110e_reutilizar_socket", {entero(400), entero(1)}).valor, entero(-10042));
  h.ultimo_wsa = 0;
  EXPECT_EQ(h.llamar("w110e_reutilizar_socket", {entero(400), entero(1)}).valor, entero(-10022));
  // Numbers 0 and 255 fall in the descriptor range, 401 is an unopened socket and 512 lies past
  // the table. These are well-formed arguments, so they return -6 instead of ending the program.
  for (int64_t n : {0, 255, 401, 512}) EXPECT_EQ(h.llamar("w110e_reutilizar_socket", {entero(n), entero(1)}).valor, entero(-6));
  for (auto [s, on] : {std::pair<V, V>{entero(400), entero(2)}, {entero(400), entero(-1)}, {entero(-1), entero(1)},
                       {entero(2147483648LL), entero(0)}, {V{400, 3}, entero(1)}, {entero(400), V{1, 1}}}) {
    EXPECT_EQ(h.llamar("w110e_reutilizar_socket", {s, on}).fin, kFatal);
    EXPECT_TRUE(h.llamadas.empty());
  }
}

// The values 0, 1 and 2 reach shutdown unchanged, as SD_RECEIVE, SD_SEND and SD_BOTH. The table
// entry has to survive even a shutdown of both directions, since the number still needs a close.
TEST(CerrarConexion, SentidosYCodigos) {
  for (int64_t como : {0, 1, 2}) {
    ArnesModos h;
    abrir_socket(h, 256);
    h.en("iat_shutdown", [&](const Llamada& c) {
      EXPECT_EQ(c.a[0], socket_de(256));
      EXPECT_EQ(static_cast<uint32_t>(c.a[1]), static_cast<uint32_t>(como));
      return uint64_t{0};
    });
    const Resultado r = h.llamar("w110f_cerrar_conexion", {entero(256), entero(como)});
    EXPECT_EQ(r.valor, entero(0));
    EXPECT_EQ(h.socket_table()[0], socket_de(256) + 1);  // still open
    esperar_limpia(h, r);
  }
  ArnesModos h;
  abrir_socket(h, 256);
  h.en("iat_shutdown", [](const Llamada&) { return uint64_t{0xFFFFFFFF}; });
  h.ultimo_wsa = 10057;
  EXPECT_EQ(h.llamar("w110f_cerrar_conexion", {entero(256), entero(2)}).valor, entero(-10057));
  EXPECT_EQ(h.llamar("w110f_cerrar_conexion", {entero(257), entero(2)}).valor, entero(-6));
  for (auto [s, como] : {std::pair<V, V>{entero(256), entero(3)}, {entero(256), entero(-1)}, {entero(-1), entero(0)},
                         {V{256, 5}, entero(0)}, {entero(256), V{0, 0}}}) {
    EXPECT_EQ(h.llamar("w110f_cerrar_conexion", {s, como}).fin, kFatal);
    EXPECT_TRUE(h.llamadas.empty());
  }
}

// ---------------------------------------------------------------------------
// w110g_error_socket, w110g_connect_reset, w110g_close_reset

namespace {

struct ErrorPendiente {
  bool exito = true;
  // largo is the length reported back; anything other than 4 imitates an answer that the routine
  // must not take as an error code.
  uint32_t error = 0, largo = 4;
  uint64_t operator()(const Llamada& c) const {
    EXPECT_EQ(static_cast<uint32_t>(c.a[1]), 0xFFFFu);
    EXPECT_EQ(static_cast<uint32_t>(c.a[2]), 0x1007u);
    auto* valor = reinterpret_cast<uint32_t*>(c.a[3]);
    auto* largo_p = reinterpret_cast<uint32_t*>(c.a[4]);
    EXPECT_EQ(*valor, 0u);
    EXPECT_EQ(*largo_p, 4u);
    if (!exito) return 0xFFFFFFFF;
    *valor = error;
    *largo_p = largo;
    return 0;
  }
};

}  // namespace

TEST(ErrorSocket, RechazoInformadoUnaVez) {
  ArnesModos h;
  abrir_socket(h, 299);
  ErrorPendiente e;
  e.error = 10061;
  // Passed by reference, so the later assignments to e.error change what the next call answers.
  h.en("iat_getsockopt", std::ref(e));
  EXPECT_EQ(h.llamar("w110g_error_socket", {entero(299)}).valor, entero(-10061));
  EXPECT_EQ(h.socket_refused()[43], 1);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(h.llamar("w110g_error_socket", {entero(299)}).valor, entero(0));
  // Another error clears the mark and is reported as it comes.
  e.error = 10054;
  EXPECT_EQ(h.llamar("w110g_error_socket", {entero(299)}).valor, entero(-10054));
  EXPECT_EQ(h.socket_refused()[43], 0);
  // The 10054 in between cleared the mark, so the same refusal code counts as new and is reported
  // again.
  e.error = 10061;
  EXPECT_EQ(h.llamar("w110g_error_socket", {entero(299)}).valor, entero(-10061));
  e.error = 0;
  const Resultado r = h.llamar("w110g_error_socket", {entero(299)});
  EXPECT_EQ(r.valor, entero(0));
  EXPECT_EQ(h.socket_refused()[43], 0);
  esperar_limpia(h, r);
  // Only this socket's mark moves.
  for (int k = 0; k < 256; ++k) EXPECT_EQ(h.socket_refused()[k], 0) << k;
}

// The mark starts at 1 to show which answers may touch it. A failed call, a wrong length or a
// value that is negative as 32 bits gives an error and leaves it alone. The largest positive value
// is an ordinary error, so it is reported and clears the mark.
TEST(ErrorSocket, RespuestasRarasDeGetsockopt) {
  const struct {
    const char* nombre;
    ErrorPendiente e;
    uint32_t wsa;
    int64_t esperado;
    uint8_t marca;  // the mark afterwards, starting from 1
  } filas[] = {
      {"falla", {false, 0, 4}, 10093, -10093, 1},
      {"falla sin codigo", {false, 0, 4}, 0, -10022, 1},
      {"largo 8", {true, 10061, 8}, 0, -10022, 1},
      {"largo 0", {true, 0, 0}, 0, -10022, 1},
      {"negativo", {true, 0x80000000u, 4}, 0, -10022, 1},
      {"-1", {true, 0xFFFFFFFFu, 4}, 0, -10022, 1},
      {"grande", {true, 0x7FFFFFFFu, 4}, 0, -2147483647, 0},
  };
  for (const auto& f : filas) {
    ArnesModos h;
    // The last socket number, whose mark is at index 255, the end of the table.
    abrir_socket(h, 511);
    h.socket_refused()[255] = 1;
    h.ultimo_wsa = f.wsa;
    h.en("iat_getsockopt", f.e);
    const Resultado r = h.llamar("w110g_error_socket", {entero(511)});
    EXPECT_EQ(r.valor, entero(f.esperado)) << f.nombre;
    EXPECT_EQ(h.socket_refused()[255], f.marca) << f.nombre;
    esperar_limpia(h, r, f.nombre);
  }
}

// An integer between 0 and 2147483647 that names no open socket gives -6. A negative, larger or
// non-integer argument ends the program.
TEST(ErrorSocket, NoAbiertoYContratos) {
  ArnesModos h;
  for (int64_t n : {0, 255, 256, 511, 512, 2147483647}) {
    EXPECT_EQ(h.llamar("w110g_error_socket", {entero(n)}).valor, entero(-6));
    EXPECT_TRUE(h.llamadas.empty());
  }
  for (V v : {entero(-1), entero(2147483648LL), V{256, 3}, V{256, 0}}) {
    EXPECT_EQ(h.llamar("w110g_error_socket", {v}).fin, kFatal);
  }
}

TEST(ErrorSocket, ConectarBorraLaMarcaYSigue) {
  ArnesModos h;
  // All the marks are set, so clearing one too many is as visible as clearing none.
  std::memset(h.socket_refused(), 1, 256);
  const V direccion = entero(0x7F000001), puerto = entero(80);
  h.en("w18b_conectar", [](const Llamada&) { return static_cast<uint64_t>(-10035); });
  // Whether or not the socket is open; the arguments reach the connect as given.
  for (int64_t n : {256, 300, 511}) {
    const Resultado r = h.llamar("w110g_connect_reset", {entero(n), direccion, puerto});
    EXPECT_EQ(r.valor, entero(-10035));
    EXPECT_EQ(h.socket_refused()[n - 256], 0) << n;
    ASSERT_EQ(h.llamadas.size(), 1u);
    EXPECT_EQ(h.llamadas[0].valores, (std::vector<V>{entero(n), direccion, puerto}));
    esperar_limpia(h, r);
  }
  // Other arguments go to the connect untouched, with no mark changed.
  int cambiadas = 0;
  // The neighbours of the range, 255 and 512, and values that could be mistaken for a socket: 300
  // under another tag, and 44, which is the index of socket 300 but not its number.
  for (V v : {entero(255), entero(512), entero(-1), V{300, 3}, V{44, 2}}) {
    h.llamar("w110g_connect_reset", {v, V{7, 5}, puerto});
    ASSERT_EQ(h.llamadas.size(), 1u);
    EXPECT_EQ(h.llamadas[0].valores, (std::vector<V>{v, V{7, 5}, puerto}));
  }
  for (int k = 0; k < 256; ++k) cambiadas += h.socket_refused()[k] == 0;
  // Three marks, those of 256, 300 and 511. The five calls with other arguments added none.
  EXPECT_EQ(cambiadas, 3);
}

// The mark goes only when the close returns 0; after a failure the socket may still be in use and
// its refusal must stay reported. Number 44 checks that a descriptor is not taken for an index,
// and 512 that the index does not wrap round to 0.
TEST(ErrorSocket, CerrarBorraLaMarcaSoloAlCerrar) {
  const struct {
    V numero;
    uint64_t cierre;
    int indice;    // the mark looked at
    uint8_t marca;
  } filas[] = {
      {entero(300), 0, 44, 0},
      {entero(300), static_cast<uint64_t>(-10038), 44, 1},
      {entero(300), static_cast<uint64_t>(-6), 44, 1},
      {entero(511), 0, 255, 0},
      {entero(44), 0, 44, 1},    // a descriptor: no mark
      {entero(512), 0, 0, 1},
  };
  for (const auto& f : filas) {
    ArnesModos h;
    std::memset(h.socket_refused(), 1, 256);
    h.en("w18a_cerrar", [&](const Llamada& c) {
      EXPECT_EQ(c.valores, std::vector<V>{f.numero});
      return f.cierre;
    });
    const Resultado r = h.llamar("w110g_close_reset", {f.numero});
    // The close's own result is returned unchanged, failures included.
    EXPECT_EQ(r.valor, entero(static_cast<int64_t>(f.cierre)));
    EXPECT_EQ(h.socket_refused()[f.indice], f.marca) << static_cast<int64_t>(f.numero.carga);
    int borradas = 0;
    for (int k = 0; k < 256; ++k) borradas += h.socket_refused()[k] == 0;
    // Counting over the whole table also catches a mark cleared at an index other than the one in
    // the row.
    EXPECT_EQ(borradas, f.marca == 0 ? 1 : 0);
    esperar_limpia(h, r);
  }
}
