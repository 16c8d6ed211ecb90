// The IPv6 socket routines run on this machine against stand-ins for the
// Winsock functions (arnes_sistema.h): the arguments they hand to Winsock,
// the sockaddr_in6 they build and read, the table entries they take, their
// checks and failure codes, and answers a real stack rarely gives (an error
// code of 0, a foreign sender address, an oversized count).

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/zovezodid/runtime/arnes_sistema.h"
#include "zovezodid/runtime/sockets6.h"

using namespace prueba_sistema;

namespace {

// Calls the generated IPv6 routines directly, with a C++ handler in place of each Winsock import.
// A test sets up the socket table and the last error, registers handlers that check their
// arguments and choose the answer, calls one routine by its label, and then checks the value, the
// order of the imports called and the state left behind. Bad argument types or ranges must end in
// kFatal, a number without an open socket gives -6, and a Winsock failure gives its code negated.
constexpr uint64_t kTagCadena = 3, kTagArreglo = 4;
constexpr uint64_t kSocketFalso = 0x5A5A0;  // the SOCKET the stand-in hands out

// All six go into one buffer, so a test can reach any of them by label through the same harness.
void emitir_familia(zovezodid::BufferCodigo& b) {
  zovezodid::emitir_w110h_abrir6(b);
  zovezodid::emitir_w110i_conectar6(b);
  zovezodid::emitir_w110j_vincular6(b);
  zovezodid::emitir_w110k_enviar6(b);
  zovezodid::emitir_w110l_recibir6(b);
  zovezodid::emitir_w110m_puerto6(b);
}

// A harness with the IPv6 routines; WSAGetLastError answers ultimo_error.
struct Arnes6 : ArnesSistema {
  Arnes6() : ArnesSistema(emitir_familia) {
    // The handler reads ultimo_error when it is called, not when it is registered, so a test or
    // another handler can still change the code afterwards.
    en("iat_wsageterror", [this](const Llamada&) { return uint64_t{ultimo_error}; });
  }
  // Socket number 256 + indice open with the given SOCKET.
  V abierto(int indice, uint64_t socket = kSocketFalso) {
    // An entry holds the SOCKET plus one, which leaves 0 to mean free. With indice 3 the default
    // socket is stored as 0x5A5A1 and the program's number is 259.
    socket_table()[indice] = socket + 1;
    return entero(256 + indice);
  }
};

std::string bytes_en(uint64_t direccion, size_t n) { return std::string(reinterpret_cast<const char*>(direccion), n); }

// ::1, and an address whose every byte differs.
const std::string kLoopback = std::string(15, '\0') + "\x01";
const std::string kDistinta = "\x20\x01\x0d\xb8\x11\x22\x33\x44\x55\x66\x77\x88\x99\xaa\xbb\xcc";

// The sockaddr_in6 that Winsock should see.
std::string sockaddr6(const std::string& dir, uint16_t puerto, uint32_t ambito) {
  // The 28 bytes are the family at 0, the port at 2 with its high byte first, the flow information
  // at 4 left zero, the address at 8 and the scope at 24 in the machine's own order. Port 0x1234
  // is therefore stored as 0x12, 0x34.
  std::string s(28, '\0');
  s[0] = 23;
  s[2] = static_cast<char>(puerto >> 8);
  s[3] = static_cast<char>(puerto & 0xFF);
  std::memcpy(s.data() + 8, dir.data(), 16);
  std::memcpy(s.data() + 24, &ambito, 4);
  return s;
}

}  // namespace

// ---------------------------------------------------------------------------
// Native 64: open.

TEST(Abrir6, PrimeraAperturaIniciaWinsockYFijaSoloIpv6) {
  // Both socket types take the same path and differ only in the type and protocol passed on: 1
  // goes with protocol 6 and 2 with 17.
  for (int tipo : {1, 2}) {
    Arnes6 h;
    // The handler must fill in the version like the real WSAStartup, because the routine reads it
    // back and gives up on a version it did not ask for.
    h.en("iat_wsastartup", [](const Llamada& c) {
      EXPECT_EQ(c.a[0], 0x202u);
      auto* wsadata = reinterpret_cast<uint16_t*>(c.a[1]);
      wsadata[0] = 0x202;
      wsadata[1] = 0x202;
      return 0;
    });
    h.en("iat_wsasocket", [tipo](const Llamada& c) {
      EXPECT_EQ(c.a[0], 23u);
      EXPECT_EQ(c.a[1], static_cast<uint64_t>(tipo));
      EXPECT_EQ(c.a[2], tipo == 1 ? 6u : 17u);
      EXPECT_EQ(c.a[3], 0u);
      // These arguments are compared as 32 bits because the Windows x64 calling convention does
      // not define the upper half of a register or stack slot that carries a narrower value.
      EXPECT_EQ(static_cast<uint32_t>(c.a[4]), 0u);
      EXPECT_EQ(static_cast<uint32_t>(c.a[5]), 0x81u);
      return kSocketFalso;
    });
    h.en("iat_setsockopt", [](const Llamada& c) {
      EXPECT_EQ(c.a[0], kSocketFalso);
      EXPECT_EQ(static_cast<uint32_t>(c.a[1]), 41u);
      EXPECT_EQ(static_cast<uint32_t>(c.a[2]), 27u);
      // The option value is passed by pointer, so it has to be read here, while the routine's
      // memory is still in use.
      EXPECT_EQ(*reinterpret_cast<const uint32_t*>(c.a[3]), 1u);
      EXPECT_EQ(static_cast<uint32_t>(c.a[4]), 4u);
      return 0;
    });
    const Resultado r = h.llamar("w110h_abrir6", {entero(tipo)});
    ASSERT_EQ(r.fin, kValor);
    EXPECT_EQ(r.valor, entero(256));
    EXPECT_EQ(h.socket_table()[0], kSocketFalso + 1);
    EXPECT_EQ(*h.socket_init(), 1u);
    // The order matters: Winsock is started before a socket is asked for, and the option is set on
    // a socket that already exists.
    EXPECT_EQ(h.secuencia(), (std::vector<std::string>{"iat_wsastartup", "iat_wsasocket", "iat_setsockopt"}));
    EXPECT_EQ(r.asignado, 0u);
    esperar_limpia(h, r, "tipo " + std::to_string(tipo));

    // Started once: the next one goes straight to the socket, lowest free entry.
    h.socket_table()[1] = 77;
    // Entry 0 still holds the first socket and entry 1 was filled by hand, so the lowest free
    // entry is 2 and the number is 256 + 2 = 258.
    const Resultado s = h.llamar("w110h_abrir6", {entero(tipo)}, true);
    EXPECT_EQ(s.valor, entero(258));
    EXPECT_EQ(h.secuencia(), (std::vector<std::string>{"iat_wsasocket", "iat_setsockopt"}));
    esperar_limpia(h, s, "segunda");
  }
}

TEST(Abrir6, TipoFueraDeContratoTerminaSinLlamarANada) {
  // The boolean and the null show that the type tag is checked as well as the range of the
  // integer.
  for (V tipo : {entero(0), entero(3), entero(-1), booleano(true), nulo()}) {
    Arnes6 h;
    const Resultado r = h.llamar("w110h_abrir6", {tipo});
    EXPECT_EQ(r.fin, kFatal);
    EXPECT_TRUE(h.llamadas.empty());
  }
}

TEST(Abrir6, TablaLlenaNoIniciaWinsock) {
  Arnes6 h;
  // Any value other than 0 marks an entry as taken, so these 256 values leave no free number.
  for (int i = 0; i < 256; ++i) h.socket_table()[i] = 1000 + i;
  const Resultado r = h.llamar("w110h_abrir6", {entero(1)});
  // The free entry is looked for first. A full table therefore fails before Winsock is started,
  // and there is no socket to close again.
  EXPECT_EQ(r.valor, entero(-10024));
  EXPECT_TRUE(h.llamadas.empty());
  EXPECT_EQ(*h.socket_init(), 0u);
  esperar_limpia(h, r, "llena");
}

TEST(Abrir6, FallosDelInicio) {
  {
    Arnes6 h;
    // WSAStartup returns its error code directly, so the routine negates that result and does not
    // ask WSAGetLastError.
    h.en("iat_wsastartup", [](const Llamada&) { return 10091; });
    const Resultado r = h.llamar("w110h_abrir6", {entero(2)});
    EXPECT_EQ(r.valor, entero(-10091));
    EXPECT_EQ(*h.socket_init(), 0u);
    EXPECT_EQ(h.secuencia(), std::vector<std::string>{"iat_wsastartup"});
    esperar_limpia(h, r, "WSAStartup");
  }
  {
    Arnes6 h;
    h.en("iat_wsastartup", [](const Llamada& c) {
      // Startup succeeds here but offers another version. The routine has to undo it with
      // WSACleanup, answers the fixed code -10092 and leaves socket_init at 0, so Winsock does not
      // count as started.
      reinterpret_cast<uint16_t*>(c.a[1])[0] = 0x101;
      return 0;
    });
    h.en("iat_wsacleanup", [](const Llamada&) { return 0; });
    const Resultado r = h.llamar("w110h_abrir6", {entero(2)});
    EXPECT_EQ(r.valor, entero(-10092));
    EXPECT_EQ(*h.socket_init(), 0u);
    EXPECT_EQ(h.secuencia(), (std::vector<std::string>{"iat_wsastartup", "iat_wsacleanup"}));
    esperar_limpia(h, r, "version");
  }
}

TEST(Abrir6, FallosDelSocketYDeLaOpcion) {
  // Each of the two steps fails once with a code and once with code 0. A failure without a code
  // must not come out as 0, so it is reported as -10022.
  struct Caso {
    const char* nombre;
    bool falla_socket;
    uint32_t error;
    int64_t esperado;
  } casos[] = {
      {"WSASocketW", true, 10047, -10047},
      {"WSASocketW sin codigo", true, 0, -10022},
      {"IPV6_V6ONLY", false, 10042, -10042},
      {"IPV6_V6ONLY sin codigo", false, 0, -10022},
  };
  for (const Caso& c : casos) {
    Arnes6 h;
    *h.socket_init() = 1;
    h.ultimo_error = c.error;
    // A failed WSASocketW is all ones in 64 bits, while setsockopt returns a 32-bit -1 whose upper
    // half is zero here. The routine has to compare each one at its own width.
    h.en("iat_wsasocket", [&](const Llamada&) { return c.falla_socket ? ~uint64_t{0} : kSocketFalso; });
    h.en("iat_setsockopt", [](const Llamada&) { return 0xFFFFFFFFu; });
    // No case uses the code 1, so the comparison at the end also fails if closesocket was never
    // called.
    uint32_t error_al_cerrar = 1;
    h.en("iat_closesocket", [&](const Llamada& l) {
      EXPECT_EQ(l.a[0], kSocketFalso);
      error_al_cerrar = h.ultimo_error;
      h.ultimo_error = 10093;  // the code is taken before the close
      return 0;
    });
    const Resultado r = h.llamar("w110h_abrir6", {entero(1)});
    EXPECT_EQ(r.valor, entero(c.esperado)) << c.nombre;
    // A failed open leaves its entry at 0, so the number stays available.
    EXPECT_EQ(h.socket_table()[0], 0u) << c.nombre;
    if (c.falla_socket) {
      EXPECT_EQ(h.secuencia(), (std::vector<std::string>{"iat_wsasocket", "iat_wsageterror"})) << c.nombre;
    } else {
      // The error is read between the failed option and the close. Reading it after the close
      // would give -10093 here.
      EXPECT_EQ(h.secuencia(), (std::vector<std::string>{"iat_wsasocket", "iat_setsockopt", "iat_wsageterror",
                                                         "iat_closesocket"}))
          << c.nombre;
      EXPECT_EQ(error_al_cerrar, c.error);
    }
    esperar_limpia(h, r, c.nombre);
  }
}

// ---------------------------------------------------------------------------
// Natives 65 and 66: connect and bind.

TEST(Direccion6, ElSockaddrIn6QueVeWinsock) {
  // An address is 16 bytes, with scope 0, or 20 bytes, where the last four are the scope with its
  // high byte first. The bytes 01 02 03 04 thus become the value 0x01020304.
  struct Caso {
    const char* nombre;
    std::string direccion;
    int64_t puerto;
    std::string esperado;
  } casos[] = {
      {"16 bytes, ambito 0", kLoopback, 80, sockaddr6(kLoopback, 80, 0)},
      {"20 bytes, ambito 5", kLoopback + std::string("\0\0\0\x05", 4), 80, sockaddr6(kLoopback, 80, 5)},
      {"ambito de cuatro bytes", kDistinta + "\x01\x02\x03\x04", 0x1234, sockaddr6(kDistinta, 0x1234, 0x01020304)},
      {"puerto 0", kDistinta, 0, sockaddr6(kDistinta, 0, 0)},
      {"puerto 65535, ambito maximo", kDistinta + "\xFF\xFF\xFF\xFF", 65535,
       sockaddr6(kDistinta, 65535, 0xFFFFFFFF)},
  };
  for (const char* rutina : {"w110i_conectar6", "w110j_vincular6"}) {
    // Connect and bind take the same arguments and build the same structure, so one table serves
    // both and only the expected import changes.
    const std::string iat = std::string(rutina) == "w110i_conectar6" ? "iat_connect" : "iat_bind";
    for (const Caso& c : casos) {
      Arnes6 h;
      std::string visto;
      h.en(iat, [&](const Llamada& l) {
        EXPECT_EQ(l.a[0], kSocketFalso);
        EXPECT_EQ(static_cast<uint32_t>(l.a[2]), 28u);
        // The bytes are copied during the call, since the routine's structure need not outlive it.
        visto = bytes_en(l.a[1], 28);
        return 0;
      });
      const Resultado r = h.llamar(rutina, {h.abierto(3), h.cadena(c.direccion), entero(c.puerto)});
      ASSERT_EQ(r.fin, kValor) << c.nombre;
      EXPECT_EQ(r.valor, entero(0)) << c.nombre;
      EXPECT_EQ(visto, c.esperado) << rutina << ": " << c.nombre;
      EXPECT_EQ(h.secuencia(), std::vector<std::string>{iat});
      esperar_limpia(h, r, c.nombre);
    }
  }
}

TEST(Direccion6, ArgumentosQueTerminanElPrograma) {
  // The cadenas of the table belong to h0, which has to live through the whole test because
  // routines of other harnesses read them.
  Arnes6 h0;
  const V buena = h0.cadena(kLoopback);
  // Each row breaks one rule and keeps the rest valid. The lengths sit just beside the allowed 16
  // and 20, the ports just outside 0 to 65535, and 2147483648 is the first socket number above the
  // accepted range.
  struct Caso {
    const char* nombre;
    V socket, direccion, puerto;
  } casos[] = {
      {"direccion de 15 bytes", entero(256), h0.cadena(std::string(15, '\0')), entero(1)},
      {"direccion de 17 bytes", entero(256), h0.cadena(std::string(17, '\0')), entero(1)},
      {"direccion de 21 bytes", entero(256), h0.cadena(std::string(21, '\0')), entero(1)},
      {"direccion vacia", entero(256), h0.cadena(""), entero(1)},
      {"direccion entera", entero(256), entero(1), entero(1)},
      {"puerto 65536", entero(256), buena, entero(65536)},
      {"puerto -1", entero(256), buena, entero(-1)},
      {"puerto cadena", entero(256), buena, h0.cadena("80")},
      {"socket -1", entero(-1), buena, entero(1)},
      {"socket 2147483648", entero(2147483648), buena, entero(1)},
      {"socket booleano", booleano(true), buena, entero(1)},
  };
  for (const char* rutina : {"w110i_conectar6", "w110j_vincular6"}) {
    for (const Caso& c : casos) {
      Arnes6 h;
      // Number 256 is open, so the bad argument is the only reason for the call to stop.
      h.abierto(0);
      const Resultado r = h.llamar(rutina, {c.socket, c.direccion, c.puerto});
      EXPECT_EQ(r.fin, kFatal) << rutina << ": " << c.nombre;
      EXPECT_TRUE(h.llamadas.empty()) << c.nombre;
    }
  }
}

TEST(Direccion6, NumerosSinSocketAbierto) {
  for (const char* rutina : {"w110i_conectar6", "w110j_vincular6"}) {
    // These are well-formed numbers without an open socket: below the table, a free entry inside
    // it (300 is entry 44), the first number past it and the largest one accepted. They give -6
    // and do not end the program.
    for (int64_t n : {0, 5, 255, 300, 512, 2147483647}) {
      Arnes6 h;
      h.abierto(0);
      h.socket_refused()[44] = 1;
      const Resultado r = h.llamar(rutina, {entero(n), h.cadena(kLoopback), entero(80)});
      EXPECT_EQ(r.valor, entero(-6)) << rutina << " " << n;
      EXPECT_TRUE(h.llamadas.empty());
      // Entry 44 belongs to number 300. Its mark must survive, because the check for an open
      // socket comes before the mark is cleared.
      EXPECT_EQ(h.socket_refused()[44], 1);
      esperar_limpia(h, r, rutina);
    }
  }
}

TEST(Direccion6, ConectarBorraLaMarcaDeRechazoAntesDeLlamar) {
  for (bool falla : {false, true}) {
    Arnes6 h;
    h.socket_refused()[7] = 1;
    h.socket_refused()[8] = 1;
    int marca_al_llamar = -1;
    h.en("iat_connect", [&](const Llamada&) -> uint64_t {
      // The mark is sampled inside the connect handler, which proves that it was cleared before
      // the call and not after the result was known.
      marca_al_llamar = h.socket_refused()[7];
      h.ultimo_error = 10061;
      return falla ? 0xFFFFFFFFu : 0;
    });
    const Resultado r = h.llamar("w110i_conectar6", {h.abierto(7), h.cadena(kLoopback), entero(9)});
    // On success the pending code 10061 must be ignored, since the return value alone decides
    // whether the call failed.
    EXPECT_EQ(r.valor, entero(falla ? -10061 : 0));
    EXPECT_EQ(marca_al_llamar, 0);
    EXPECT_EQ(h.socket_refused()[7], 0);
    EXPECT_EQ(h.socket_refused()[8], 1) << "only its own mark";
    esperar_limpia(h, r, "conectar");
  }
  // Bind leaves the mark alone.
  Arnes6 h;
  h.socket_refused()[7] = 1;
  h.en("iat_bind", [](const Llamada&) { return 0; });
  EXPECT_EQ(h.llamar("w110j_vincular6", {h.abierto(7), h.cadena(kLoopback), entero(9)}).valor, entero(0));
  EXPECT_EQ(h.socket_refused()[7], 1);
}

TEST(Direccion6, CodigosDeWinsock) {
  for (const char* rutina : {"w110i_conectar6", "w110j_vincular6"}) {
    const std::string iat = std::string(rutina) == "w110i_conectar6" ? "iat_connect" : "iat_bind";
    for (uint32_t error : {10061u, 10048u, 0u}) {
      Arnes6 h;
      h.ultimo_error = error;
      h.en(iat, [](const Llamada&) { return 0xFFFFFFFFu; });
      // Entry 255 is the last one, so this also covers number 511, the upper end of the table.
      const Resultado r = h.llamar(rutina, {h.abierto(255), h.cadena(kLoopback), entero(1)});
      EXPECT_EQ(r.valor, entero(error == 0 ? -10022 : -static_cast<int64_t>(error))) << rutina;
      EXPECT_EQ(h.secuencia(), (std::vector<std::string>{iat, "iat_wsageterror"}));
      esperar_limpia(h, r, rutina);
    }
  }
}

// ---------------------------------------------------------------------------
// Native 67: send to an address.

TEST(Enviar6, UnSendtoConLosBytesYLaDireccion) {
  // The empty text and the one with a zero byte in the middle show that the length comes from the
  // cadena itself and not from a terminator.
  for (const std::string& datos : {std::string("hola"), std::string(), std::string("a\0b\n", 4)}) {
    Arnes6 h;
    const V cadena = h.cadena(datos);
    std::string visto;
    h.en("iat_sendto", [&](const Llamada& l) -> uint64_t {
      EXPECT_EQ(l.a[0], kSocketFalso);
      // The bytes of a cadena start 8 bytes after its payload address, and sendto gets that
      // address directly, without a copy.
      EXPECT_EQ(l.a[1], cadena.carga + 8);
      EXPECT_EQ(static_cast<uint32_t>(l.a[2]), datos.size());
      EXPECT_EQ(static_cast<uint32_t>(l.a[3]), 0u);
      EXPECT_EQ(static_cast<uint32_t>(l.a[5]), 28u);
      visto = bytes_en(l.a[4], 28);
      return datos.size() > 2 ? 2 : datos.size();  // a short count is returned as it is
    });
    const Resultado r =
        h.llamar("w110k_enviar6", {h.abierto(1), cadena, h.cadena(kDistinta + std::string("\0\0\x01\x00", 4)), entero(443)});
    EXPECT_EQ(r.valor, entero(datos.size() > 2 ? 2 : static_cast<int64_t>(datos.size())));
    // The scope bytes 00 00 01 00 read with the high byte first give 256.
    EXPECT_EQ(visto, sockaddr6(kDistinta, 443, 256));
    esperar_limpia(h, r, "enviar");
  }
}

TEST(Enviar6, ContratoNumerosYCodigos) {
  Arnes6 h0;
  const V dir = h0.cadena(kLoopback), datos = h0.cadena("x");
  struct Caso {
    const char* nombre;
    V socket, datos, direccion, puerto;
  } fatales[] = {
      {"datos enteros", entero(256), entero(5), dir, entero(1)},
      {"direccion de 17 bytes", entero(256), datos, h0.cadena(std::string(17, 'a')), entero(1)},
      {"puerto 65536", entero(256), datos, dir, entero(65536)},
      {"socket -1", entero(-1), datos, dir, entero(1)},
  };
  for (const Caso& c : fatales) {
    Arnes6 h;
    h.abierto(0);
    EXPECT_EQ(h.llamar("w110k_enviar6", {c.socket, c.datos, c.direccion, c.puerto}).fin, kFatal) << c.nombre;
    EXPECT_TRUE(h.llamadas.empty()) << c.nombre;
  }
  {
    Arnes6 h;
    // Nothing was opened in this harness, so 256 is a valid number for a free entry.
    EXPECT_EQ(h.llamar("w110k_enviar6", {entero(256), datos, dir, entero(1)}).valor, entero(-6));
  }
  for (uint32_t error : {10051u, 0u}) {
    Arnes6 h;
    h.ultimo_error = error;
    h.en("iat_sendto", [](const Llamada&) { return 0xFFFFFFFFu; });
    const Resultado r = h.llamar("w110k_enviar6", {h.abierto(2), datos, dir, entero(1)});
    EXPECT_EQ(r.valor, entero(error == 0 ? -10022 : -static_cast<int64_t>(error)));
    esperar_limpia(h, r, "sendto");
  }
}

// ---------------------------------------------------------------------------
// Native 68: receive with the sender.

namespace {

// recvfrom that delivers `datos` from the given sender buffer and length.
Manejador recvfrom_de(const std::string& datos, const std::string& remitente, uint32_t longitud,
                      uint64_t cuenta_extra = 0) {
  // The captures are copies on purpose: callers pass temporaries that are gone by the time the
  // routine calls the handler.
  return [=](const Llamada& l) -> uint64_t {
    EXPECT_EQ(l.a[0], kSocketFalso);
    // The routine asks for a full 65536 bytes whatever maximum the program gave, and cuts the data
    // down afterwards.
    EXPECT_EQ(static_cast<uint32_t>(l.a[2]), 65536u);
    EXPECT_EQ(static_cast<uint32_t>(l.a[3]), 0u);
    auto* largo = reinterpret_cast<int32_t*>(l.a[5]);
    // The length goes both ways: the routine must set it to the size of its buffer before the call
    // and read the sender's real size after it.
    EXPECT_EQ(*largo, 28);
    EXPECT_EQ(bytes_en(l.a[4], 28), std::string(28, '\0')) << "a zeroed sender buffer";
    std::memcpy(reinterpret_cast<void*>(l.a[1]), datos.data(), datos.size());
    std::memcpy(reinterpret_cast<void*>(l.a[4]), remitente.data(), remitente.size());
    *largo = static_cast<int32_t>(longitud);
    // A nonzero cuenta_extra replaces the true count, so a test can claim more bytes than were
    // written.
    return cuenta_extra ? cuenta_extra : datos.size();
  };
}

}  // namespace

TEST(Recibir6, CuadruplaDelRemitente) {
  const std::string datos(100, 'd');
  struct Caso {
    // The result has the smaller of the maximum and the received size: 10 of 100 bytes for a
    // maximum of 10, and all 100 for 1048576.
    int64_t maximo;
    size_t esperado;
  } casos[] = {{10, 10}, {0, 0}, {100, 100}, {1048576, 100}};
  for (const Caso& c : casos) {
    Arnes6 h;
    // The port and the scope both have their top bit set. They must come back as the positive
    // integers 43981 and 2147483655, so neither may be sign-extended.
    h.en("iat_recvfrom", recvfrom_de(datos, sockaddr6(kDistinta, 0xABCD, 0x80000007), 28));
    const Resultado r = h.llamar("w110l_recibir6", {h.abierto(9), entero(c.maximo)});
    ASSERT_EQ(r.fin, kValor) << c.maximo;
    ASSERT_EQ(r.valor.etiqueta, kTagArreglo);
    const ArnesSistema::Arreglo a = ArnesSistema::leer_arreglo(r.valor);
    EXPECT_EQ(a.cuenta, 4u);
    EXPECT_EQ(a.capacidad, 4u);
    EXPECT_TRUE(a.datos_en_linea);
    ASSERT_EQ(a.elementos.size(), 4u);
    EXPECT_EQ(a.elementos[0].etiqueta, kTagCadena);
    EXPECT_EQ(ArnesSistema::texto(a.elementos[0]), datos.substr(0, c.esperado));
    // One newline byte follows the text of each cadena in the result, outside its length.
    EXPECT_EQ(ArnesSistema::byte_tras(a.elementos[0]), '\n');
    EXPECT_EQ(a.elementos[1].etiqueta, kTagCadena);
    EXPECT_EQ(ArnesSistema::texto(a.elementos[1]), kDistinta);
    EXPECT_EQ(ArnesSistema::byte_tras(a.elementos[1]), '\n');
    EXPECT_EQ(a.elementos[2], entero(0xABCD));
    EXPECT_EQ(a.elementos[3], entero(0x80000007));
    esperar_limpia(h, r, "recibir");
  }
}

TEST(Recibir6, RemitenteQueNoEsIpv6) {
  // Both the length and the family must match. The last row keeps the zeroed buffer, so family 0
  // is turned down even with the right length.
  struct Caso {
    const char* nombre;
    std::string remitente;
    uint32_t longitud;
  } casos[] = {
      {"longitud 16", sockaddr6(kLoopback, 1, 0), 16},
      {"familia AF_INET", std::string("\x02\x00", 2) + sockaddr6(kLoopback, 1, 0).substr(2), 28},
      {"buffer sin tocar", std::string(28, '\0'), 28},
  };
  for (const Caso& c : casos) {
    Arnes6 h;
    h.en("iat_recvfrom", recvfrom_de("abc", c.remitente, c.longitud));
    const Resultado r = h.llamar("w110l_recibir6", {h.abierto(0), entero(5)});
    EXPECT_EQ(r.valor, entero(-10047)) << c.nombre;
    esperar_limpia(h, r, c.nombre);
  }
}

TEST(Recibir6, ContratoCuentasYCodigos) {
  // The maximum may go from 0 to 1048576. One step outside either end is fatal even though the
  // socket is open, and so is a boolean.
  for (V maximo : {entero(1048577), entero(-1), booleano(false)}) {
    Arnes6 h;
    EXPECT_EQ(h.llamar("w110l_recibir6", {h.abierto(0), maximo}).fin, kFatal);
    EXPECT_TRUE(h.llamadas.empty());
  }
  {
    Arnes6 h;
    EXPECT_EQ(h.llamar("w110l_recibir6", {entero(-1), entero(1)}).fin, kFatal);
    EXPECT_EQ(h.llamar("w110l_recibir6", {entero(256), entero(1)}).valor, entero(-6));
    EXPECT_TRUE(h.llamadas.empty());
  }
  // 65537 is one more than the buffer holds, and 0xFFFFFFFE is neither the error value 0xFFFFFFFF
  // nor a possible count. Using either as a length would read past the received data, so the
  // program ends.
  for (uint64_t cuenta : {uint64_t{65537}, uint64_t{0xFFFFFFFE}}) {
    Arnes6 h;
    h.en("iat_recvfrom", recvfrom_de("", sockaddr6(kLoopback, 1, 0), 28, cuenta));
    EXPECT_EQ(h.llamar("w110l_recibir6", {h.abierto(0), entero(5)}).fin, kFatal) << cuenta;
  }
  for (uint32_t error : {10040u, 10054u, 0u}) {
    Arnes6 h;
    h.ultimo_error = error;
    h.en("iat_recvfrom", [](const Llamada&) { return 0xFFFFFFFFu; });
    const Resultado r = h.llamar("w110l_recibir6", {h.abierto(0), entero(5)});
    // Code 10040 becomes -10040 like any other, with no partial data returned, and code 0 becomes
    // -10022.
    EXPECT_EQ(r.valor, entero(error == 0 ? -10022 : -static_cast<int64_t>(error)));
    esperar_limpia(h, r, "recvfrom");
  }
}

// ---------------------------------------------------------------------------
// Native 69: local port.

TEST(Puerto6, PuertoLocal) {
  // The port is read with its high byte first, so the bytes C1 23 give 49443. The IPv4 rows carry
  // port 80, which must not be returned: one fails on length and family, the other on the family
  // alone.
  struct Caso {
    const char* nombre;
    std::string direccion;
    uint32_t longitud;
    int64_t esperado;
  } casos[] = {
      {"puerto", sockaddr6(kLoopback, 0xC123, 3), 28, 0xC123},
      {"puerto 1", sockaddr6(kLoopback, 1, 0), 28, 1},
      {"socket IPv4", std::string("\x02\x00\x00\x50\x7F\x00\x00\x01", 8) + std::string(8, '\0'), 16, -10047},
      {"familia 2 con 28 bytes", std::string("\x02\x00", 2) + sockaddr6(kLoopback, 80, 0).substr(2), 28,
       -10047},
  };
  for (const Caso& c : casos) {
    Arnes6 h;
    h.en("iat_getsockname", [&](const Llamada& l) {
      EXPECT_EQ(l.a[0], kSocketFalso);
      auto* largo = reinterpret_cast<int32_t*>(l.a[2]);
      EXPECT_EQ(*largo, 28);
      // The buffer must arrive zeroed, so the routine cannot take old stack contents for an
      // address.
      EXPECT_EQ(bytes_en(l.a[1], 28), std::string(28, '\0'));
      std::memcpy(reinterpret_cast<void*>(l.a[1]), c.direccion.data(), c.direccion.size());
      *largo = static_cast<int32_t>(c.longitud);
      return 0;
    });
    const Resultado r = h.llamar("w110m_puerto6", {h.abierto(200)});
    EXPECT_EQ(r.valor, entero(c.esperado)) << c.nombre;
    esperar_limpia(h, r, c.nombre);
  }
}

TEST(Puerto6, ContratoNumerosYCodigos) {
  for (V s : {entero(-1), entero(2147483648), nulo()}) {
    Arnes6 h;
    EXPECT_EQ(h.llamar("w110m_puerto6", {s}).fin, kFatal);
  }
  // 256 and 511 are the two ends of the table, both free here, and 255 and 512 lie just outside
  // it. All four give -6 without a call to Winsock.
  for (int64_t n : {255, 256, 511, 512}) {
    Arnes6 h;
    const Resultado r = h.llamar("w110m_puerto6", {entero(n)});
    EXPECT_EQ(r.valor, entero(-6)) << n;
    EXPECT_TRUE(h.llamadas.empty());
  }
  for (uint32_t error : {10022u, 0u}) {
    Arnes6 h;
    h.ultimo_error = error;
    h.en("iat_getsockname", [](const Llamada&) { return 0xFFFFFFFFu; });
    const Resultado r = h.llamar("w110m_puerto6", {h.abierto(0)});
    // Both rows expect the same value for different reasons: 10022 is simply negated, while 0 is
    // replaced by the default code.
    EXPECT_EQ(r.valor, entero(-10022));
    EXPECT_EQ(h.secuencia(), (std::vector<std::string>{"iat_getsockname", "iat_wsageterror"}));
    esperar_limpia(h, r, "getsockname");
  }
}
