// The descriptor routines run on this machine against stand-ins for the
// Windows functions (arnes_sistema.h): the arguments they pass, fd_table
// after each outcome, and the failures wine hardly produces (an error code
// of 0, a missing standard handle, a failing close, a system call that
// reports more bytes than were asked for).

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/zovezodid/runtime/arnes_sistema.h"
#include "zovezodid/runtime/descriptores.h"

using namespace prueba_sistema;

namespace {

// Tag that Leer expects on a successful read. It tells a text apart from the integer that an error
// returns, even when the text is empty.
constexpr uint64_t kTagCadena = 3;
constexpr uint64_t kHandle = 0x7000;
// All bits set, the value of a failed open and of an invalid standard handle. Plus one it would
// wrap to 0, which in fd_table is the same as a free entry, so it must be caught before it is
// stored.
constexpr uint64_t kInvalido = ~uint64_t{0};

// The tests also call w15b_cerrar, w15c_escribir and w15d_sincronizar, which have no emitter call
// of their own here. Dropping one of these three lines therefore takes away more than the routine
// it names.
void emitir_descriptores(zovezodid::BufferCodigo& b) {
  zovezodid::emitir_w15b_abrir(b);
  zovezodid::emitir_w15c_leer(b);
  zovezodid::emitir_w15d_posicionar(b);
}

// A harness with the descriptor families and an empty fd_table.
struct Arnes : ArnesSistema {
  Arnes() : ArnesSistema(emitir_descriptores) {}
};

void escribir_u32(uint64_t direccion, uint32_t valor) { std::memcpy(reinterpret_cast<void*>(direccion), &valor, 4); }

}  // namespace

// ---------------------------------------------------------------------------
// w15b_abrir

TEST(Abrir, CadaModoPideSuAccesoYDisposicion) {
  // Mode 3 is the one that asks for access 4 instead of a value with the high bits set. Modes 0
  // and 2 share disposition 3 and differ in access alone, while modes 1 and 4 share the access and
  // differ in disposition.
  struct Caso {
    int64_t modo;
    uint32_t acceso, disposicion;
  } casos[] = {
      {0, 0x80000000, 3}, {1, 0x40000000, 2}, {2, 0xC0000000, 3}, {3, 4, 4}, {4, 0x40000000, 1},
  };
  for (const Caso& c : casos) {
    const std::string caso = "modo " + std::to_string(c.modo);
    // Each mode runs with the flag both ways, on a new harness, so the arguments and the result
    // must not depend on it.
    for (bool desalinear : {false, true}) {
      Arnes h;
      std::vector<Llamada> abiertas;
      h.en("iat_open", [&](const Llamada& l) {
        // The path is given as UTF-8 and must arrive as UTF-16: the two bytes C3 B1 become the
        // single unit 00F1.
        EXPECT_EQ(ArnesSistema::texto16(l.a[0]), u"dir\\\u00f1.txt") << caso;
        // The call is copied so that its arguments can be checked after the routine has returned.
        abiertas.push_back(l);
        return kHandle;
      });
      h.en("iat_filetype", [&](const Llamada& l) {
        EXPECT_EQ(l.a[0], kHandle) << caso;
        // Type 1 is the answer that lets the open succeed; FallosDejanLaTablaComoEstaba covers 0,
        // 2 and 3.
        return uint64_t{1};
      });
      const Resultado r = h.llamar("w15b_abrir", {h.cadena("dir\\\xC3\xB1.txt"), entero(c.modo)}, desalinear);
      // The value means something only when the routine returned normally, so any other ending
      // stops the test here.
      ASSERT_EQ(r.fin, kValor) << caso;
      EXPECT_EQ(r.valor, entero(3)) << caso;
      // With an empty table the first number given is 3, and its entry is 0x7000 + 1 = 0x7001.
      EXPECT_EQ(h.fd_table()[3], kHandle + 1) << caso;
      ASSERT_EQ(abiertas.size(), 1u) << caso;
      const Llamada& l = abiertas[0];
      // The 32-bit arguments are narrowed before comparing, because the Windows x64 convention
      // leaves the upper half of their slots undefined. Arguments 3 and 6 are compared at full
      // width.
      EXPECT_EQ(static_cast<uint32_t>(l.a[1]), c.acceso) << caso;
      EXPECT_EQ(static_cast<uint32_t>(l.a[2]), 7u) << caso;
      EXPECT_EQ(l.a[3], 0u) << caso;
      EXPECT_EQ(static_cast<uint32_t>(l.a[4]), c.disposicion) << caso;
      EXPECT_EQ(static_cast<uint32_t>(l.a[5]), 0x80u) << caso;
      EXPECT_EQ(l.a[6], 0u) << caso;
      // The path is converted before the open, and the type is asked last because it needs the
      // handle.
      EXPECT_EQ(h.secuencia(), (std::vector<std::string>{"iat_utf", "iat_open", "iat_filetype"})) << caso;
      esperar_limpia(h, r, caso);
    }
  }
}

TEST(Abrir, ElNumeroMasBajoLibreYTablaLlena) {
  Arnes h;
  h.en("iat_open", [](const Llamada&) { return kHandle; });
  h.en("iat_filetype", [](const Llamada&) { return uint64_t{1}; });
  uint64_t* t = h.fd_table();
  // The standard entries do not count, whatever they hold.
  t[0] = t[1] = t[2] = 1;
  // Entries 3 to 6 and 8 are taken, which leaves a hole at 7. The first open fills it, so the
  // second must skip 8 and give 9.
  for (int d = 3; d < 7; ++d) t[d] = 100 + d;
  t[8] = 5;
  Resultado r = h.llamar("w15b_abrir", {h.cadena("a"), entero(0)});
  EXPECT_EQ(r.valor, entero(7));
  EXPECT_EQ(t[7], kHandle + 1);
  r = h.llamar("w15b_abrir", {h.cadena("a"), entero(0)});
  EXPECT_EQ(r.valor, entero(9));
  // Everything is taken except the last entry, which proves that the search reaches 255 and does
  // not stop one short.
  for (int d = 3; d < 256; ++d) t[d] = 1;
  t[255] = 0;
  r = h.llamar("w15b_abrir", {h.cadena("a"), entero(0)});
  EXPECT_EQ(r.valor, entero(255));
  // Full: nothing is opened.
  r = h.llamar("w15b_abrir", {h.cadena("a"), entero(0)});
  EXPECT_EQ(r.valor, entero(-4));
  // The log holds just the latest call. The path has already been converted when the full table is
  // noticed, but no open follows, so there is no handle to give back.
  EXPECT_EQ(h.secuencia(), std::vector<std::string>{"iat_utf"});
  esperar_limpia(h, r, "llena");
}

TEST(Abrir, FallosDejanLaTablaComoEstaba) {
  struct Caso {
    const char* nombre;
    uint64_t handle;
    uint32_t error;
    uint64_t tipo;
    // The Windows error negated, or -1 when it is 0, so that a failure never looks like descriptor
    // 0 or success. The error is taken as unsigned: 0x80070005 gives -2147942405, whereas a signed
    // reading would turn into a positive number.
    int64_t codigo;
    std::vector<std::string> secuencia;
  } casos[] = {
      {"no existe", kInvalido, 2, 1, -2, {"iat_utf", "iat_open", "iat_lasterror"}},
      {"sin error", kInvalido, 0, 1, -1, {"iat_utf", "iat_open", "iat_lasterror"}},
      {"error alto", kInvalido, 0x80070005u, 1, -0x80070005ll, {"iat_utf", "iat_open", "iat_lasterror"}},
      {"consola", kHandle, 0, 2, -50, {"iat_utf", "iat_open", "iat_filetype", "iat_close"}},
      {"tuberia", kHandle, 0, 3, -50, {"iat_utf", "iat_open", "iat_filetype", "iat_close"}},
      {"desconocido", kHandle, 0, 0, -50, {"iat_utf", "iat_open", "iat_filetype", "iat_close"}},
  };
  for (const Caso& c : casos) {
    Arnes h;
    h.en("iat_open", [&](const Llamada&) {
      h.ultimo_error = c.error;
      return c.handle;
    });
    h.en("iat_filetype", [&](const Llamada&) { return c.tipo; });
    std::vector<uint64_t> cerrados;
    h.en("iat_close", [&](const Llamada& l) {
      cerrados.push_back(l.a[0]);
      // The close fails and leaves error 6 behind. A routine that looked at the last error after
      // closing would return -6 instead of the expected -50.
      h.ultimo_error = 6;
      return uint64_t{0};  // its outcome is ignored
    });
    const Resultado r = h.llamar("w15b_abrir", {h.cadena("x"), entero(1)});
    ASSERT_EQ(r.fin, kValor) << c.nombre;
    EXPECT_EQ(r.valor, entero(c.codigo)) << c.nombre;
    EXPECT_EQ(h.secuencia(), c.secuencia) << c.nombre;
    // The list is empty when the open itself failed. In the other cases the handle must be closed
    // as it was received, without the plus one of the table.
    if (!cerrados.empty()) {
      EXPECT_EQ(cerrados, std::vector<uint64_t>{kHandle}) << c.nombre;
    }
    // All 256 entries are checked, the standard ones included, so a number reserved before the
    // failure and not released would show.
    for (int d = 0; d < 256; ++d) EXPECT_EQ(h.fd_table()[d], 0u) << c.nombre << " " << d;
    esperar_limpia(h, r, c.nombre);
  }
}

TEST(Abrir, ContratosRotosNoLlamanANada) {
  struct Caso {
    const char* nombre;
    bool ruta_cadena;
    // The real has payload 0, which would be a valid mode if the tag were ignored. Only its tag
    // makes the call fatal.
    V modo;
  } casos[] = {
      {"modo 5", true, entero(5)},
      {"modo -1", true, entero(-1)},
      {"modo real", true, V{0, 5}},
      {"modo nulo", true, nulo()},
      {"ruta entero", false, entero(0)},
  };
  for (const Caso& c : casos) {
    Arnes h;
    const Resultado r = h.llamar("w15b_abrir", {c.ruta_cadena ? h.cadena("a") : entero(1), c.modo});
    EXPECT_EQ(r.fin, kFatal) << c.nombre;
    EXPECT_TRUE(h.llamadas.empty()) << c.nombre;
  }
  // The path rule, after the mode.
  Arnes h;
  // An empty path, one of 4096 bytes and one with the byte FF, which UTF-8 never uses, are all
  // fatal. The log of the last call shows that the bad byte gets as far as the conversion and that
  // no open follows.
  EXPECT_EQ(h.llamar("w15b_abrir", {h.cadena(""), entero(0)}).fin, kFatal);
  EXPECT_EQ(h.llamar("w15b_abrir", {h.cadena(std::string(4096, 'a')), entero(0)}).fin, kFatal);
  EXPECT_EQ(h.llamar("w15b_abrir", {h.cadena("a\xFF"), entero(0)}).fin, kFatal);
  EXPECT_EQ(h.secuencia(), std::vector<std::string>{"iat_utf"});
}

// ---------------------------------------------------------------------------
// w15b_cerrar

TEST(Cerrar, ArchivosYEstandar) {
  Arnes h;
  std::vector<uint64_t> cerrados;
  bool cierra = true;
  h.en("iat_close", [&](const Llamada& l) {
    cerrados.push_back(l.a[0]);
    // The error is set on success too. The routine must decide by the returned value, or a good
    // close would give -5.
    h.ultimo_error = 5;
    return uint64_t{cierra ? 1u : 0u};
  });
  uint64_t estandar = 0x44;
  std::vector<int32_t> pedidos;
  h.en("iat_get", [&](const Llamada& l) {
    pedidos.push_back(static_cast<int32_t>(l.a[0]));
    return estandar;
  });
  uint64_t* t = h.fd_table();
  // An open file as w15b_abrir would leave it, without going through the open.
  t[9] = kHandle + 1;
  // A failing close keeps the entry.
  cierra = false;
  Resultado r = h.llamar("w15b_cerrar", {entero(9)});
  EXPECT_EQ(r.valor, entero(-5));
  // The entry survives a failed close, so the number still refers to the handle and the close can
  // be tried again, as the next call does.
  EXPECT_EQ(t[9], kHandle + 1);
  cierra = true;
  r = h.llamar("w15b_cerrar", {entero(9)});
  EXPECT_EQ(r.valor, entero(0));
  EXPECT_EQ(t[9], 0u);
  r = h.llamar("w15b_cerrar", {entero(9)});
  EXPECT_EQ(r.valor, entero(-6));
  // Two closes for three calls: the failed one and the good one. The third found a zero entry and
  // gave -6 without touching the handle.
  EXPECT_EQ(cerrados, (std::vector<uint64_t>{kHandle, kHandle}));
  // Standard descriptors: their own handle, closed once.
  for (int d = 0; d < 3; ++d) {
    cerrados.clear();
    pedidos.clear();
    // A different handle per descriptor, 0x40 to 0x42, so a close of the wrong one would be
    // noticed.
    estandar = 0x40 + static_cast<uint64_t>(d);
    r = h.llamar("w15b_cerrar", {entero(d)}, d == 1);
    EXPECT_EQ(r.valor, entero(0)) << d;
    // The descriptor is mapped by subtraction: 0 asks for -10, 1 for -11 and 2 for -12.
    EXPECT_EQ(pedidos, std::vector<int32_t>{-10 - d}) << d;
    EXPECT_EQ(cerrados, std::vector<uint64_t>{estandar}) << d;
    // Standard entries read the other way round from file entries: 0 means still usable and 1
    // means closed. That is why an empty table starts with 0, 1 and 2 available.
    EXPECT_EQ(t[d], 1u) << d;
    r = h.llamar("w15b_cerrar", {entero(d)});
    EXPECT_EQ(r.valor, entero(-6)) << d;
    // The mark in the table is enough to refuse the second close. Not even the standard handle is
    // asked for again.
    EXPECT_TRUE(h.llamadas.empty()) << d;
    esperar_limpia(h, r, "estandar");
  }
}

TEST(Cerrar, EstandarQueNoSeCierra) {
  // A handle of 0 gives -6 directly, while an invalid one and a failed close give the last error.
  // The first two cases would let a close succeed, so closing by mistake would show as 0.
  struct Caso {
    const char* nombre;
    uint64_t handle;
    bool cierra;
    int64_t codigo;
    uint64_t entrada;
  } casos[] = {
      {"sin handle", 0, true, -6, 0},
      {"handle invalido", kInvalido, true, -87, 0},
      {"cierre fallido", 0x44, false, -87, 0},
  };
  for (const Caso& c : casos) {
    Arnes h;
    h.en("iat_get", [&](const Llamada&) {
      h.ultimo_error = 87;
      return c.handle;
    });
    h.en("iat_close", [&](const Llamada&) { return uint64_t{c.cierra ? 1u : 0u}; });
    const Resultado r = h.llamar("w15b_cerrar", {entero(1)});
    EXPECT_EQ(r.valor, entero(c.codigo)) << c.nombre;
    EXPECT_EQ(h.fd_table()[1], c.entrada) << c.nombre;
    esperar_limpia(h, r, c.nombre);
  }
}

TEST(Cerrar, NumerosFueraDeLaTabla) {
  Arnes h;
  // From 256 up to 2^31 - 1 a number is a well-formed descriptor that is not open, hence -6.
  // Negative numbers, 2^31 and other tags break the contract and are fatal.
  for (int64_t d : {256ll, 511ll, 2147483647ll}) {
    const Resultado r = h.llamar("w15b_cerrar", {entero(d)});
    EXPECT_EQ(r.valor, entero(-6)) << d;
  }
  for (V d : {entero(-1), entero(2147483648ll), V{3, 1}, nulo()}) {
    EXPECT_EQ(h.llamar("w15b_cerrar", {d}).fin, kFatal) << d.carga;
  }
  EXPECT_TRUE(h.llamadas.empty());
}

// ---------------------------------------------------------------------------
// w15c_leer and w15c_escribir

TEST(Leer, UnaLlamadaYSuCuenta) {
  // Errors 109 and 38 count as the end of the file and give an empty text, like a successful read
  // of no bytes. Other failures give the negated error, or -1 when it is 0.
  struct Caso {
    const char* nombre;
    uint64_t maximo;
    std::string datos;   // what ReadFile delivers
    uint32_t exito;      // ReadFile's result
    uint32_t error;
    int64_t codigo;      // 0: a cadena of `datos`
  } casos[] = {
      {"completa", 5, "hola!", 1, 0, 0},
      {"corta", 100, "ab", 1, 0, 0},
      {"fin", 10, "", 1, 0, 0},
      {"maximo 0", 0, "", 1, 0, 0},
      {"tope", 0x100000, "x", 1, 0, 0},
      {"tuberia rota", 10, "", 0, 109, 0},
      {"fin por error", 10, "", 0, 38, 0},
      {"denegado", 10, "", 0, 5, -5},
      {"sin error", 10, "", 0, 0, -1},
  };
  for (const Caso& c : casos) {
    Arnes h;
    h.fd_table()[4] = kHandle + 1;
    h.en("iat_read", [&](const Llamada& l) {
      EXPECT_EQ(l.a[0], kHandle) << c.nombre;
      EXPECT_EQ(static_cast<uint32_t>(l.a[2]), c.maximo) << c.nombre;
      EXPECT_EQ(l.a[4], 0u) << c.nombre;
      std::memcpy(reinterpret_cast<void*>(l.a[1]), c.datos.data(), c.datos.size());
      // The count comes back through the fourth argument. In the short read it is 2 out of 100,
      // and the text must have that length, not the maximum.
      escribir_u32(l.a[3], static_cast<uint32_t>(c.datos.size()));
      h.ultimo_error = c.error;
      return uint64_t{c.exito};
    });
    const Resultado r = h.llamar("w15c_leer", {entero(4), entero(static_cast<int64_t>(c.maximo))});
    ASSERT_EQ(r.fin, kValor) << c.nombre;
    if (c.codigo != 0) {
      EXPECT_EQ(r.valor, entero(c.codigo)) << c.nombre;
    } else {
      EXPECT_EQ(r.valor.etiqueta, kTagCadena) << c.nombre;
      EXPECT_EQ(ArnesSistema::texto(r.valor), c.datos) << c.nombre;
    }
    // The whole maximo + 8 is taken before reading.
    EXPECT_EQ(r.asignado, (c.maximo + 8 + 47) / 16 * 16) << c.nombre;
    esperar_limpia(h, r, c.nombre);
  }
}

TEST(Leer, CuentaMayorQueLoPedidoTerminaElPrograma) {
  Arnes h;
  h.fd_table()[3] = kHandle + 1;
  h.en("iat_read", [](const Llamada& l) {
    // Five bytes reported for a request of four. A text of that length would reach past what was
    // read, so the program ends instead of returning it.
    escribir_u32(l.a[3], 5);
    return uint64_t{1};
  });
  EXPECT_EQ(h.llamar("w15c_leer", {entero(3), entero(4)}).fin, kFatal);
}

TEST(Leer, ElMaximoSeCompruebaAntesQueElDescriptor) {
  Arnes h;
  // Descriptor -1 is fatal by itself, but 256 with a good maximum gives -6, as checked below. The
  // fatal end with 256 therefore proves that the maximum is looked at first.
  for (V maximo : {entero(0x100001), entero(-1), h.cadena("1"), nulo()}) {
    EXPECT_EQ(h.llamar("w15c_leer", {entero(-1), maximo}).fin, kFatal);
    EXPECT_EQ(h.llamar("w15c_leer", {entero(256), maximo}).fin, kFatal);
  }
  EXPECT_EQ(h.llamar("w15c_leer", {entero(256), entero(1)}).valor, entero(-6));
  EXPECT_EQ(h.llamar("w15c_leer", {entero(5), entero(1)}).valor, entero(-6));
  EXPECT_EQ(h.llamar("w15c_leer", {entero(-1), entero(1)}).fin, kFatal);
  EXPECT_EQ(h.llamar("w15c_leer", {h.cadena("3"), entero(1)}).fin, kFatal);
  EXPECT_TRUE(h.llamadas.empty());
}

TEST(Escribir, UnaLlamadaYSuCuenta) {
  struct Caso {
    const char* nombre;
    std::string datos;
    uint32_t cuenta;
    uint32_t exito;
    uint32_t error;
    int64_t resultado;
  } casos[] = {
      {"completa", std::string("a\0b", 3), 3, 1, 0, 3},
      {"corta", "abcdef", 2, 1, 0, 2},
      {"vacia", "", 0, 1, 0, 0},
      {"disco lleno", "abc", 0, 0, 112, -112},
      {"sin error", "abc", 0, 0, 0, -1},
  };
  for (const Caso& c : casos) {
    Arnes h;
    h.en("iat_get", [](const Llamada& l) {
      // Descriptor 1 has no handle in the table; it is looked up through the standard handle -11
      // when writing.
      EXPECT_EQ(static_cast<int32_t>(l.a[0]), -11);
      return uint64_t{0x55};
    });
    h.en("iat_write", [&](const Llamada& l) {
      EXPECT_EQ(l.a[0], 0x55u) << c.nombre;
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(l.a[1]), static_cast<uint32_t>(l.a[2])), c.datos)
          << c.nombre;
      EXPECT_EQ(l.a[4], 0u) << c.nombre;
      escribir_u32(l.a[3], c.cuenta);
      h.ultimo_error = c.error;
      return uint64_t{c.exito};
    });
    const Resultado r = h.llamar("w15c_escribir", {entero(1), h.cadena(c.datos)}, true);
    ASSERT_EQ(r.fin, kValor) << c.nombre;
    EXPECT_EQ(r.valor, entero(c.resultado)) << c.nombre;
    // Writing passes the bytes of the text itself and takes no memory, unlike reading.
    EXPECT_EQ(r.asignado, 0u) << c.nombre;
    esperar_limpia(h, r, c.nombre);
  }
}

TEST(Escribir, FallosFatalesYDescriptores) {
  Arnes h;
  h.fd_table()[3] = kHandle + 1;
  h.en("iat_write", [](const Llamada& l) {
    // For "ab" this reports 3 bytes written out of 2, an impossible count that must be fatal.
    escribir_u32(l.a[3], static_cast<uint32_t>(l.a[2]) + 1);
    return uint64_t{1};
  });
  EXPECT_EQ(h.llamar("w15c_escribir", {entero(3), h.cadena("ab")}).fin, kFatal);
  EXPECT_EQ(h.llamar("w15c_escribir", {entero(3), entero(1)}).fin, kFatal);
  EXPECT_EQ(h.llamar("w15c_escribir", {entero(-1), entero(1)}).fin, kFatal);
  // A text longer than 32 bits: only its length word is read.
  std::string largo(8, '\0');
  // The low 32 bits of 2^32 are zero, so a length cut to 32 bits would look like an empty write.
  // The whole 8-byte length has to be compared.
  const uint64_t n = 0x100000000ull;
  std::memcpy(largo.data(), &n, 8);
  EXPECT_EQ(h.llamar("w15c_escribir", {entero(3), V{reinterpret_cast<uint64_t>(largo.data()), 3}}).fin, kFatal);
  h.llamadas.clear();
  EXPECT_EQ(h.llamar("w15c_escribir", {entero(4), h.cadena("a")}).valor, entero(-6));
  // Marks descriptor 2 as closed, so the write must give -6 without asking for its handle.
  h.fd_table()[2] = 1;
  EXPECT_EQ(h.llamar("w15c_escribir", {entero(2), h.cadena("a")}).valor, entero(-6));
  EXPECT_TRUE(h.llamadas.empty());
  // A standard handle that is missing or invalid.
  h.en("iat_get", [&](const Llamada&) { return uint64_t{0}; });
  EXPECT_EQ(h.llamar("w15c_escribir", {entero(1), h.cadena("a")}).valor, entero(-6));
  h.en("iat_get", [&](const Llamada&) {
    h.ultimo_error = 6;
    return kInvalido;
  });
  h.ultimo_error = 0;
  h.en("iat_lasterror", [&](const Llamada&) { return uint64_t{0}; });
  EXPECT_EQ(h.llamar("w15c_escribir", {entero(0), h.cadena("a")}).valor, entero(-1));
  EXPECT_EQ(h.secuencia(), (std::vector<std::string>{"iat_get", "iat_lasterror"}));
}

// ---------------------------------------------------------------------------
// w15d_posicionar and w15d_sincronizar

TEST(Posicionar, OrigenesYFallos) {
  // The type is checked before the sign of the offset: a pipe with offset -1 gives -1, not -131.
  // Only origin 0 refuses a negative offset without a system call; with the other origins the call
  // itself decides, and its error 131 gives the same -131.
  struct Caso {
    const char* nombre;
    int64_t desplazamiento, origen;
    uint64_t tipo;
    uint32_t exito, error;
    int64_t resultado;
    std::vector<std::string> secuencia;
  } casos[] = {
      {"inicio", 10, 0, 1, 1, 0, 1000, {"iat_filetype", "iat_seek"}},
      {"inicio cero", 0, 0, 1, 1, 0, 1000, {"iat_filetype", "iat_seek"}},
      {"actual negativo", -5, 1, 1, 1, 0, 1000, {"iat_filetype", "iat_seek"}},
      {"final", 0, 2, 1, 1, 0, 1000, {"iat_filetype", "iat_seek"}},
      {"inicio negativo", -1, 0, 1, 1, 0, -131, {"iat_filetype"}},
      {"minimo", INT64_MIN, 0, 1, 1, 0, -131, {"iat_filetype"}},
      {"no es disco", 0, 0, 3, 1, 0, -1, {"iat_filetype"}},
      {"no es disco y negativo", -1, 0, 2, 1, 0, -1, {"iat_filetype"}},
      {"antes del inicio", -100, 2, 1, 0, 131, -131, {"iat_filetype", "iat_seek", "iat_lasterror"}},
      {"sin error", 4, 1, 1, 0, 0, -1, {"iat_filetype", "iat_seek", "iat_lasterror"}},
  };
  for (const Caso& c : casos) {
    Arnes h;
    h.fd_table()[200] = kHandle + 1;
    h.en("iat_filetype", [&](const Llamada& l) {
      EXPECT_EQ(l.a[0], kHandle) << c.nombre;
      return c.tipo;
    });
    h.en("iat_seek", [&](const Llamada& l) {
      EXPECT_EQ(l.a[0], kHandle) << c.nombre;
      EXPECT_EQ(static_cast<int64_t>(l.a[1]), c.desplazamiento) << c.nombre;
      EXPECT_EQ(static_cast<uint32_t>(l.a[3]), static_cast<uint32_t>(c.origen)) << c.nombre;
      // The result must be this position, read as 64 bits through the third argument, and not the
      // success flag that the call returns.
      const int64_t nueva = 1000;
      std::memcpy(reinterpret_cast<void*>(l.a[2]), &nueva, 8);
      h.ultimo_error = c.error;
      return uint64_t{c.exito};
    });
    const Resultado r = h.llamar("w15d_posicionar", {entero(200), entero(c.desplazamiento), entero(c.origen)},
                                 c.origen == 1);
    ASSERT_EQ(r.fin, kValor) << c.nombre;
    EXPECT_EQ(r.valor, entero(c.resultado)) << c.nombre;
    EXPECT_EQ(h.secuencia(), c.secuencia) << c.nombre;
    esperar_limpia(h, r, c.nombre);
  }
}

TEST(Posicionar, ContratosEnOrden) {
  Arnes h;
  // The origin first, then the offset, then the descriptor.
  const V cadena = h.cadena("0");
  // The two cases that return show the rest of the order. Descriptor 3 is not open and its offset
  // is -1 from the start, yet the result is -6 and not -131, so the table is consulted before the
  // sign.
  struct Caso {
    V d, desplazamiento, origen;
    int fin;
  } casos[] = {
      {entero(-1), entero(0), entero(3), kFatal},
      {entero(-1), entero(0), entero(-1), kFatal},
      {entero(1), cadena, entero(0), kFatal},
      {cadena, entero(0), entero(0), kFatal},
      {entero(-1), entero(0), entero(0), kFatal},
      {entero(2147483648ll), entero(0), entero(0), kFatal},
      {entero(256), entero(0), entero(2), kValor},
      {entero(3), entero(-1), entero(0), kValor},
  };
  for (const Caso& c : casos) {
    const Resultado r = h.llamar("w15d_posicionar", {c.d, c.desplazamiento, c.origen});
    EXPECT_EQ(r.fin, c.fin) << c.d.carga;
    if (c.fin == kValor) {
      EXPECT_EQ(r.valor, entero(-6)) << c.d.carga;
    }
  }
  EXPECT_TRUE(h.llamadas.empty());
}

TEST(Sincronizar, SinPruebaDeTipo) {
  struct Caso {
    const char* nombre;
    uint32_t exito, error;
    int64_t resultado;
  } casos[] = {{"bien", 1, 0, 0}, {"denegado", 0, 5, -5}, {"sin error", 0, 0, -1}};
  for (const Caso& c : casos) {
    Arnes h;
    // The last entry of the table, so that the upper limit is covered for this routine as well.
    h.fd_table()[255] = kHandle + 1;
    h.en("iat_flush", [&](const Llamada& l) {
      EXPECT_EQ(l.a[0], kHandle) << c.nombre;
      h.ultimo_error = c.error;
      return uint64_t{c.exito};
    });
    const Resultado r = h.llamar("w15d_sincronizar", {entero(255)}, true);
    ASSERT_EQ(r.fin, kValor) << c.nombre;
    EXPECT_EQ(r.valor, entero(c.resultado)) << c.nombre;
    // The flush comes first, with no type query before it. Only the front is compared because a
    // failure adds the error query behind it.
    EXPECT_EQ(h.secuencia().front(), "iat_flush") << c.nombre;
    esperar_limpia(h, r, c.nombre);
  }
  // A new harness, where 255 is free again: a free number and one beyond the table both give -6.
  Arnes h;
  EXPECT_EQ(h.llamar("w15d_sincronizar", {entero(255)}).valor, entero(-6));
  EXPECT_EQ(h.llamar("w15d_sincronizar", {entero(1000)}).valor, entero(-6));
  EXPECT_EQ(h.llamar("w15d_sincronizar", {entero(-1)}).fin, kFatal);
  EXPECT_EQ(h.llamar("w15d_sincronizar", {V{0, 5}}).fin, kFatal);
  EXPECT_TRUE(h.llamadas.empty());
}
