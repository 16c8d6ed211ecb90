// Clocks, environment, working directory, system facts and process ids
// (sistema.h) run on this machine against stand-ins for the Windows
// functions (arnes_sistema.h): the arguments they pass, the results they
// build from what Windows answers, their checks and failure codes, and the
// cases a real system hardly produces (a clock that goes back).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/zovezodid/runtime/arnes_sistema.h"

using namespace prueba_sistema;

namespace {

// Asserted before a result is read as text, because a nulo or an entero has no characters to read.
constexpr uint64_t kTagCadena = 3;

}  // namespace

// ---------------------------------------------------------------------------
// Natives 35 to 37: clocks.

TEST(Relojes, Unix) {
  // A FILETIME counts units of 100 ns from 1601, and 116444736000000000 is the start of 1970.
  // 10000 units make a millisecond: 12345678 of them give 1234, the rest dropped. The last row
  // needs an unsigned division, since the same bits read as signed are -1 and would give a
  // quotient of 0.
  struct Caso {
    uint64_t filetime;
    int64_t ms;
  } casos[] = {
      {116444736000000000ull, 0},
      {116444736000000000ull + 12345678, 1234},
      {116444736000000000ull + 9999, 0},
      {116444736000000000ull - 10000, -1},
      {0, -11644473600000},
      {~uint64_t{0}, static_cast<int64_t>(~uint64_t{0} / 10000) - 11644473600000},
  };
  for (const Caso& c : casos) {
    ArnesSistema h;
    h.en("iat_clock", [&c](const Llamada& l) {
      std::memcpy(reinterpret_cast<void*>(l.a[0]), &c.filetime, 8);
      return 0;
    });
    const Resultado r = h.llamar("w16a_unix", {});
    ASSERT_EQ(r.fin, kValor);
    EXPECT_EQ(r.valor, entero(c.ms)) << c.filetime;
    esperar_limpia(h, r, "w16a_unix");
  }
}

namespace {

// QueryPerformanceFrequency and QueryPerformanceCounter.
struct Contador {
  // At the default of 10^9 ticks per second one tick is one nanosecond.
  int64_t frecuencia = 1000000000;
  std::vector<int64_t> valores;  // successive counter readings
  size_t lecturas = 0;
  bool frecuencia_falla = false;
  // The default is an index that lecturas never reaches, so no reading fails.
  size_t falla_en = ~size_t{0};  // the reading that fails
};

// The handlers keep references to h and c, so c must live as long as calls are made. In return a
// test can change its fields between calls without registering the handlers again.
void responder_contador(ArnesSistema& h, Contador& c) {
  h.en("iat_qpf", [&h, &c](const Llamada& l) -> uint64_t {
    if (c.frecuencia_falla) {
      h.ultimo_error = 87;
      return 0;
    }
    std::memcpy(reinterpret_cast<void*>(l.a[0]), &c.frecuencia, 8);
    return 1;
  });
  h.en("iat_qpc", [&h, &c](const Llamada& l) -> uint64_t {
    // A failed reading counts as well, so the next one goes on normally. The error code is left at
    // 0, the case of a failure that Windows does not explain.
    if (c.lecturas == c.falla_en) {
      ++c.lecturas;
      h.ultimo_error = 0;
      return 0;
    }
    // Once the list runs out its last value is repeated, so a counter with one value stands still.
    // An empty list makes at() throw.
    const int64_t v = c.valores.at(std::min(c.lecturas++, c.valores.size() - 1));
    std::memcpy(reinterpret_cast<void*>(l.a[0]), &v, 8);
    return 1;
  });
}

}  // namespace

TEST(Relojes, Monotonico) {
  // The result is cuenta * 10^9 / frecuencia, cut to a whole number: 123 ticks at 10 MHz are 12300
  // ns. In "grande" the product does not fit 64 bits but the quotient, 2^29 * 10^9, does, so the
  // product must be kept wider. The last row gives exactly 2^63, one more than an entero can hold.
  struct Caso {
    const char* nombre;
    int64_t frecuencia;
    int64_t cuenta;
    int fin;
    int64_t ns;
  } casos[] = {
      {"10 MHz", 10000000, 123, kValor, 12300},
      {"3 Hz", 3, 1, kValor, 333333333},
      {"cero", 1000, 0, kValor, 0},
      {"grande", int64_t{1} << 33, int64_t{1} << 62, kValor, (int64_t{1} << 29) * 1000000000},
      {"frecuencia 0", 0, 5, kFatal, 0},
      {"frecuencia negativa", -1, 5, kFatal, 0},
      {"cuenta negativa", 1000, -5, kFatal, 0},
      {"producto desbordado", 1, int64_t{1} << 62, kFatal, 0},
      {"cociente de 2^63", 500000000, int64_t{1} << 62, kFatal, 0},
  };
  for (const Caso& c : casos) {
    ArnesSistema h;
    Contador k;
    k.frecuencia = c.frecuencia;
    k.valores = {c.cuenta};
    responder_contador(h, k);
    const Resultado r = h.llamar("w16a_monotonico", {});
    ASSERT_EQ(r.fin, c.fin) << c.nombre;
    if (c.fin == kValor) {
      EXPECT_EQ(r.valor, entero(c.ns)) << c.nombre;
    }
    esperar_limpia(h, r, c.nombre);
  }
  ArnesSistema h;
  Contador k;
  k.frecuencia_falla = true;
  responder_contador(h, k);
  EXPECT_EQ(h.llamar("w16a_monotonico", {}).valor, entero(-87));
  // A failed frequency returns at once with the negated error code; the counter is not read.
  EXPECT_EQ(h.secuencia(), (std::vector<std::string>{"iat_qpf", "iat_lasterror"}));
  k.frecuencia_falla = false;
  k.valores = {1};
  // The earlier call stopped at the frequency, so lecturas is still 0 and the first reading is the
  // one that fails. With no error code the result is -1.
  k.falla_en = 0;
  EXPECT_EQ(h.llamar("w16a_monotonico", {}).valor, entero(-1)) << "a failure without an error code";
}

TEST(Relojes, Dormir) {
  // The clock advances by 60% of every requested sleep: the routine sleeps
  // again for what is left, rounded up to whole milliseconds.
  ArnesSistema h;
  Contador k;
  int64_t ahora = 1000;
  std::vector<uint32_t> pedidos;
  h.en("iat_qpf", [&](const Llamada& l) -> uint64_t {
    std::memcpy(reinterpret_cast<void*>(l.a[0]), &k.frecuencia, 8);
    return 1;
  });
  h.en("iat_qpc", [&](const Llamada& l) -> uint64_t {
    std::memcpy(reinterpret_cast<void*>(l.a[0]), &ahora, 8);
    return 1;
  });
  h.en("iat_sleep", [&](const Llamada& l) -> uint64_t {
    pedidos.push_back(static_cast<uint32_t>(l.a[0]));
    // ahora is in nanoseconds, and 600000 of them are 60% of a millisecond. Sleeps of 5, 2, 1 and
    // 1 ms add 5.4 ms in all, enough for the 5 requested.
    ahora += static_cast<int64_t>(pedidos.back()) * 600000;
    return 0;
  });
  Resultado r = h.llamar("w16a_dormir", {entero(5)});
  ASSERT_EQ(r.fin, kValor);
  EXPECT_EQ(r.valor, entero(0));
  EXPECT_GE(ahora - 1000, 5000000);
  EXPECT_EQ(pedidos, (std::vector<uint32_t>{5, 2, 1, 1}));  // 5, then 2, 0.8 and 0.2 ms left
  esperar_limpia(h, r, "w16a_dormir");

  // pedidos belongs to the test and would keep growing, while the harness starts its own record
  // anew with each call.
  pedidos.clear();
  r = h.llamar("w16a_dormir", {entero(0)});
  EXPECT_EQ(r.valor, entero(0));
  EXPECT_EQ(pedidos, (std::vector<uint32_t>{0}));
  // A sleep of 0 is still passed to Windows once, but without reading the clock.
  EXPECT_EQ(h.secuencia(), (std::vector<std::string>{"iat_sleep"}));

  pedidos.clear();
  h.en("iat_sleep", [&](const Llamada& l) -> uint64_t {
    pedidos.push_back(static_cast<uint32_t>(l.a[0]));
    // The clock moves by exactly the 86400000 ms requested, so reaching the end to the nanosecond
    // already counts as done and no second sleep follows.
    ahora += 86400000000000;
    return 0;
  });
  r = h.llamar("w16a_dormir", {entero(86400000)});
  EXPECT_EQ(r.valor, entero(0));
  EXPECT_EQ(pedidos, (std::vector<uint32_t>{86400000}));

  // One past the accepted maximum, a negative value and two other kinds; even a real zero is not
  // taken for entero 0. They are refused before Windows is called.
  for (const V& v : {entero(86400001), entero(-1), real_bits(0), nulo()}) {
    pedidos.clear();
    EXPECT_EQ(h.llamar("w16a_dormir", {v}).fin, kFatal);
    EXPECT_TRUE(h.llamadas.empty());
  }

  // A clock that goes back ends the program.
  h.en("iat_sleep", [&](const Llamada&) -> uint64_t {
    // A single nanosecond backwards is enough.
    ahora -= 1;
    return 0;
  });
  EXPECT_EQ(h.llamar("w16a_dormir", {entero(3)}).fin, kFatal);
}

TEST(Relojes, DormirConRelojQueFalla) {
  // Reading 0 is the one taken before the sleep and reading 1 the one after it. The two values lie
  // almost 20 ms apart, so without the failure a sleep of 7 ms would end with 0 after the first
  // round.
  for (size_t falla : {size_t{0}, size_t{1}}) {
    ArnesSistema h;
    Contador k;
    k.valores = {10, 20000000};
    k.falla_en = falla;
    responder_contador(h, k);
    h.en("iat_sleep", [](const Llamada&) { return 0; });
    const Resultado r = h.llamar("w16a_dormir", {entero(7)});
    ASSERT_EQ(r.fin, kValor);
    EXPECT_EQ(r.valor, entero(-1)) << falla;
    esperar_limpia(h, r, "w16a_dormir");
  }
}

// ---------------------------------------------------------------------------
// Native 38: environment.

namespace {

// bloque is what Windows would hand out, and the other fields record how it was given back.
struct Entorno {
  std::u16string bloque;
  uint64_t liberado = 0;
  int liberaciones = 0;
  bool liberar_falla = false;
};

void responder_entorno(ArnesSistema& h, Entorno& e) {
  // Hands out the address of the string's own data, so bloque must not change during a call and
  // the address can later be compared with the one released.
  h.en("iat_env", [&e](const Llamada&) { return reinterpret_cast<uint64_t>(e.bloque.data()); });
  h.en("iat_freeenv", [&e](const Llamada& l) -> uint64_t {
    e.liberado = l.a[0];
    ++e.liberaciones;
    return e.liberar_falla ? 0 : 1;
  });
}

// Builds the layout of a Windows environment block: a zero after each entry and one more at the
// end, so {X=1, Y=2} becomes X=1, 0, Y=2, 0, 0.
std::u16string bloque(std::initializer_list<std::u16string> entradas) {
  std::u16string b;
  for (const auto& e : entradas) {
    b += e;
    b.push_back(0);
  }
  b.push_back(0);
  return b;
}

}  // namespace

TEST(Entorno, Busqueda) {
  // The entries are near misses for the names searched. The first begins with "=", as Windows
  // keeps the directory of a drive, and "C:" must not find it. Of the two Nombre the first wins,
  // A=B=C splits at its first "=", and Largo is merely the start of a longer name. Upper and lower
  // case differ.
  const std::u16string b = bloque({u"=C:=C:\\", u"PATH=x;y", u"Nombre=valor", u"VACIA=", u"Nombre=segundo",
                                   u"\u00d1u=\u00e9\U0001F600", u"A=B=C", u"Largo" + std::u16string(5000, u'n') + u"=v"});
  struct Caso {
    std::string nombre;
    bool hay;
    std::string valor;
  } casos[] = {
      {"Nombre", true, "valor"},
      {"nombre", false, ""},
      {"Nombr", false, ""},
      {"NombreX", false, ""},
      {"VACIA", true, ""},
      {"PATH", true, "x;y"},
      {"\xC3\x91u", true, "\xC3\xA9\xF0\x9F\x98\x80"},
      {"A", true, "B=C"},
      {"C:", false, ""},
      {"Largo", false, ""},
  };
  for (const Caso& c : casos) {
    ArnesSistema h;
    Entorno e;
    e.bloque = b;
    responder_entorno(h, e);
    const Resultado r = h.llamar("w16b_entorno", {h.cadena(c.nombre)});
    ASSERT_EQ(r.fin, kValor) << c.nombre;
    if (c.hay) {
      ASSERT_EQ(r.valor.etiqueta, kTagCadena) << c.nombre;
      EXPECT_EQ(ArnesSistema::texto(r.valor), c.valor) << c.nombre;
    } else {
      // A name that is not there is an ordinary result, nulo, which differs from the empty cadena
      // that VACIA gives.
      EXPECT_EQ(r.valor, nulo()) << c.nombre;
    }
    // The block is released once whether or not the name was found.
    EXPECT_EQ(e.liberaciones, 1) << c.nombre;
    EXPECT_EQ(e.liberado, reinterpret_cast<uint64_t>(e.bloque.data()));
    // The name is converted without a terminating unit, limited to 4095.
    ASSERT_FALSE(h.llamadas.empty());
    EXPECT_EQ(h.llamadas[0].iat, "iat_utf");
    EXPECT_EQ(h.llamadas[0].a[5], 4095u);
    esperar_limpia(h, r, c.nombre);
  }
}

TEST(Entorno, Fatal) {
  const std::u16string b = bloque({u"X=1", u"MALO=" + std::u16string(1, char16_t(0xD800))});
  struct Caso {
    const char* nombre;
    V arg;
    // With 0 the name is refused without a block to release. The unpaired surrogate is discovered
    // after the block was obtained, so it must be released even on the way to the fatal end.
    int liberaciones;
  };
  // Declared before the table because its rows hold cadenas that this harness creates.
  ArnesSistema h;
  const Caso casos[] = {
      {"vacio", h.cadena(""), 0},
      {"con =", h.cadena("A=B"), 0},
      {"solo =", h.cadena("="), 0},
      {"byte 0", h.cadena(std::string("X\0", 2)), 0},
      {"UTF-8 invalido", h.cadena("\xC3"), 0},
      {"4096 bytes", h.cadena(std::string(4096, 'X')), 0},
      {"entero", entero(1), 0},
      {"valor con sustituto suelto", h.cadena("MALO"), 1},
  };
  for (const Caso& c : casos) {
    Entorno e;
    e.bloque = b;
    // Registered again in each round, because the handlers refer to the Entorno of that round.
    responder_entorno(h, e);
    EXPECT_EQ(h.llamar("w16b_entorno", {c.arg}).fin, kFatal) << c.nombre;
    EXPECT_EQ(e.liberaciones, c.liberaciones) << c.nombre;
  }
  {
    Entorno e;
    e.bloque = b;
    e.liberar_falla = true;
    responder_entorno(h, e);
    EXPECT_EQ(h.llamar("w16b_entorno", {h.cadena("X")}).fin, kFatal);
    // X is in the block and Y is not: a failed release is fatal on both paths.
    EXPECT_EQ(h.llamar("w16b_entorno", {h.cadena("Y")}).fin, kFatal);
  }
  h.en("iat_env", [](const Llamada&) { return 0; });
  EXPECT_EQ(h.llamar("w16b_entorno", {h.cadena("X")}).fin, kFatal);
}

// ---------------------------------------------------------------------------
// Natives 39 and 40: working directory.

TEST(Directorio, Actual) {
  // Windows answers with the length without terminator, with the size needed when the path does
  // not fit, or with 0 on failure. So 4095 is the longest that fits, and 4096 or more gives -122,
  // insufficient buffer. The UTF-8 text is limited too: 2048 units of two bytes each are 4096
  // bytes and also give -122. -1113 reports an unpaired surrogate.
  struct Caso {
    const char* nombre;
    std::u16string dir;
    int64_t resultado;  // -1: the length of dir
    int fin;
    std::string texto;
    int64_t codigo;
  } casos[] = {
      {"normal", u"C:\\Users\\x", -1, kValor, "C:\\Users\\x", 0},
      {"no ASCII", u"Z:\\tmp\\\u00f1", -1, kValor, "Z:\\tmp\\\xC3\xB1", 0},
      {"4095 unidades", std::u16string(4095, u'd'), -1, kValor, std::string(4095, 'd'), 0},
      {"no cabe", u"C:\\", 4096, kValor, "", -122},
      {"no cabe, tamano pedido", u"C:\\", 9000, kValor, "", -122},
      {"4097 bytes", std::u16string(2048, u'\u00e9'), -1, kValor, "", -122},
      {"sustituto suelto", std::u16string(1, char16_t(0xDABC)), -1, kValor, "", -1113},
      {"falla", u"", 0, kValor, "", -3},
  };
  for (const Caso& c : casos) {
    ArnesSistema h;
    h.en("iat_cwd", [&h, &c](const Llamada& l) -> uint64_t {
      EXPECT_EQ(static_cast<uint32_t>(l.a[0]), 4096u);
      EXPECT_EQ(l.a[1], reinterpret_cast<uint64_t>(h.path_scratch()));
      // Copies the terminator too. The rows that answer 4096 or 9000 still write a short path, so
      // the handler stays within the 4096 units it was offered.
      std::memcpy(reinterpret_cast<void*>(l.a[1]), c.dir.c_str(), 2 * (c.dir.size() + 1));
      if (c.resultado == 0) h.ultimo_error = 3;
      return c.resultado >= 0 ? static_cast<uint64_t>(c.resultado) : c.dir.size();
    });
    const Resultado r = h.llamar("w16c_cwd", {});
    ASSERT_EQ(r.fin, c.fin) << c.nombre;
    // A nonzero codigo means that the result is that entero; 0 means that it is a cadena.
    if (c.codigo) {
      EXPECT_EQ(r.valor, entero(c.codigo)) << c.nombre;
    } else {
      ASSERT_EQ(r.valor.etiqueta, kTagCadena) << c.nombre;
      EXPECT_EQ(ArnesSistema::texto(r.valor), c.texto) << c.nombre;
    }
    esperar_limpia(h, r, c.nombre);
  }
}

TEST(Directorio, Cambiar) {
  ArnesSistema h;
  std::u16string visto;
  h.en("iat_chdir", [&](const Llamada& l) -> uint64_t {
    visto = ArnesSistema::texto16(l.a[0]);
    return 1;
  });
  // Dots and both kinds of separator must reach Windows as written, without being normalised.
  Resultado r = h.llamar("w16c_chdir", {h.cadena("..\\otro/\xC3\xA9")});
  ASSERT_EQ(r.fin, kValor);
  EXPECT_EQ(r.valor, entero(0));
  EXPECT_EQ(visto, u"..\\otro/\u00e9");
  h.en("iat_chdir", [&](const Llamada&) -> uint64_t {
    h.ultimo_error = 2;
    return 0;
  });
  EXPECT_EQ(h.llamar("w16c_chdir", {h.cadena("falta")}).valor, entero(-2));
  EXPECT_EQ(h.llamar("w16c_chdir", {h.cadena("")}).fin, kFatal);
  EXPECT_EQ(h.llamar("w16c_chdir", {booleano(true)}).fin, kFatal);
}

// ---------------------------------------------------------------------------
// Native 41: system facts.

namespace {

struct Version {
  uint32_t mayor = 10, menor = 0, build = 19045;
  uint32_t estado = 0;
  bool estructura_limpia = false;
};

void responder_version(ArnesSistema& h, Version& v) {
  h.en("iat_rtlversion", [&v](const Llamada& l) -> uint64_t {
    auto* p = reinterpret_cast<uint8_t*>(l.a[0]);
    uint32_t tamano = 0;
    std::memcpy(&tamano, p, 4);
    // The first field must give the size of the record: five 32-bit fields and 128 UTF-16 units,
    // 20 + 256 = 276 bytes. The loop then checks that all other bytes were zero on entry.
    bool limpia = tamano == 276;
    for (int k = 4; k < 276; ++k) limpia = limpia && p[k] == 0;
    v.estructura_limpia = limpia;
    // Fills the rest with a pattern before the three numbers are written, so a routine that reads
    // another field gets a wrong text and not a plausible zero.
    std::memset(p + 4, 0x5A, 272);
    std::memcpy(p + 4, &v.mayor, 4);
    std::memcpy(p + 8, &v.menor, 4);
    std::memcpy(p + 12, &v.build, 4);
    return v.estado;
  });
}

}  // namespace

TEST(Sistema, Hechos) {
  struct Caso {
    int64_t n;
    Version v;
    std::string texto;
  } casos[] = {
      {0, {}, "Windows"},
      {4, {}, "x86_64"},
      {2, {10, 0, 19045}, "10.0"},
      {3, {10, 0, 19045}, "10.0.19045"},
      {3, {6, 1, 7601}, "6.1.7601"},
      {3, {0, 0, 0}, "0.0.0"},
      {3, {4294967295u, 4000000000u, 4294967295u}, "4294967295.4000000000.4294967295"},
      {2, {100, 20, 0}, "100.20"},
  };
  for (const Caso& c : casos) {
    ArnesSistema h;
    // A copy, because the handler keeps a reference to it and records estructura_limpia there,
    // while the row is const.
    Version v = c.v;
    responder_version(h, v);
    const Resultado r = h.llamar("w16d_sistema", {entero(c.n)});
    ASSERT_EQ(r.fin, kValor) << c.texto;
    ASSERT_EQ(r.valor.etiqueta, kTagCadena);
    EXPECT_EQ(ArnesSistema::texto(r.valor), c.texto);
    // 2 and 3 ask Windows for the version, the latter adding the build. 0 and 4 are fixed texts
    // and must not call anything.
    if (c.n == 2 || c.n == 3) {
      EXPECT_TRUE(v.estructura_limpia) << "a zeroed record of 276 bytes";
    } else {
      EXPECT_TRUE(h.llamadas.empty());
    }
    esperar_limpia(h, r, c.texto);
  }
}

TEST(Sistema, EstadoDeRtlGetVersion) {
  // Any nonzero status here is a failure and comes back negative: 0xC0000001 is already negative
  // as a signed 32-bit number and is kept, while 5 is negated to -5.
  struct Caso {
    uint32_t estado;
    int64_t codigo;
  } casos[] = {{0xC0000001u, -1073741823}, {0x80000005u, -2147483643}, {5, -5}, {0x7FFFFFFFu, -0x7FFFFFFF}};
  for (const Caso& c : casos) {
    ArnesSistema h;
    Version v;
    v.estado = c.estado;
    responder_version(h, v);
    for (int64_t n : {2, 3}) {
      const Resultado r = h.llamar("w16d_sistema", {entero(n)});
      ASSERT_EQ(r.fin, kValor);
      EXPECT_EQ(r.valor, entero(c.codigo)) << std::hex << c.estado;
      EXPECT_EQ(r.asignado, 0u);
    }
  }
}

TEST(Sistema, NombreDelEquipo) {
  struct Caso {
    const char* nombre;
    std::u16string equipo;
    int64_t longitud;  // -1: that of equipo
    bool falla;
    int64_t codigo;
    std::string texto;
  } casos[] = {
      {"normal", u"MAQUINA-1", -1, false, 0, "MAQUINA-1"},
      {"no ASCII", u"m\u00e1q", -1, false, 0, "m\xC3\xA1q"},
      {"vacio", u"", -1, false, -1, ""},
      {"4095", std::u16string(4095, u'e'), -1, false, 0, std::string(4095, 'e')},
      {"4096", std::u16string(4096, u'e'), -1, false, -122, ""},
      {"4097 bytes", std::u16string(2048, u'\u00e1'), -1, false, -122, ""},
      {"falla", u"x", -1, true, -111, ""},
      {"sustituto suelto", std::u16string(1, char16_t(0xDC01)), -1, false, -1113, ""},
  };
  for (const Caso& c : casos) {
    ArnesSistema h;
    h.en("iat_computername", [&h, &c](const Llamada& l) -> uint64_t {
      EXPECT_EQ(l.a[0], reinterpret_cast<uint64_t>(h.path_scratch()));
      // The size goes both ways: on entry the capacity in units, on return the length without
      // terminator.
      auto* tamano = reinterpret_cast<uint32_t*>(l.a[1]);
      EXPECT_EQ(*tamano, 4096u);
      if (c.falla) {
        h.ultimo_error = 111;
        return 0;
      }
      std::memcpy(reinterpret_cast<void*>(l.a[0]), c.equipo.c_str(), 2 * (c.equipo.size() + 1));
      *tamano = static_cast<uint32_t>(c.longitud >= 0 ? c.longitud : static_cast<int64_t>(c.equipo.size()));
      return 1;
    });
    const Resultado r = h.llamar("w16d_sistema", {entero(1)});
    ASSERT_EQ(r.fin, kValor) << c.nombre;
    // An empty name counts as a failure although Windows reported success: it gives -1, the value
    // for an error without a code.
    if (c.codigo) {
      EXPECT_EQ(r.valor, entero(c.codigo)) << c.nombre;
    } else {
      ASSERT_EQ(r.valor.etiqueta, kTagCadena) << c.nombre;
      EXPECT_EQ(ArnesSistema::texto(r.valor), c.texto) << c.nombre;
    }
    esperar_limpia(h, r, c.nombre);
  }
}

TEST(Sistema, ArgumentoFueraDeRango) {
  ArnesSistema h;
  // 5 is just past the largest valid number, 4, and the cadena "0" is not converted to one.
  for (const V& v : {entero(5), entero(-1), entero(INT64_MIN), h.cadena("0"), nulo()}) {
    EXPECT_EQ(h.llamar("w16d_sistema", {v}).fin, kFatal);
    EXPECT_TRUE(h.llamadas.empty());
  }
}

// ---------------------------------------------------------------------------
// Natives 42 and 43: process ids.

TEST(Procesos, Identificadores) {
  ArnesSistema h;
  // The function returns a DWORD, so the upper half of the register means nothing; it is filled
  // here to show that it is ignored. The result must also be 4294967295 and not -1.
  h.en("iat_pid", [](const Llamada&) { return 0xDEADBEEFFFFFFFFFull; });
  Resultado r = h.llamar("w17a_pid", {});
  ASSERT_EQ(r.fin, kValor);
  EXPECT_EQ(r.valor, entero(0xFFFFFFFFll)) << "the DWORD, zero-extended";
  esperar_limpia(h, r, "w17a_pid");

  // A status of 1 is not negative and so counts as success, which differs from the version query,
  // where any nonzero status fails. 0xC0000008 comes back as its signed value.
  struct Caso {
    uint32_t estado;
    int64_t esperado;
  } casos[] = {{0, 4242}, {1, 4242}, {0xC0000008u, -1073741816}};
  for (const Caso& c : casos) {
    h.en("iat_ppid", [&c](const Llamada& l) -> uint64_t {
      EXPECT_EQ(l.a[0], ~uint64_t{0}) << "the current process";
      EXPECT_EQ(static_cast<uint32_t>(l.a[1]), 0u) << "ProcessBasicInformation";
      EXPECT_EQ(static_cast<uint32_t>(l.a[3]), 48u);
      EXPECT_EQ(l.a[4], 0u);
      auto* p = reinterpret_cast<uint64_t*>(l.a[2]);
      // The record has six 8-byte fields, 48 bytes. The first five hold other numbers, so reading
      // the wrong field cannot give 4242; the parent's id is the last one.
      for (int k = 0; k < 6; ++k) p[k] = 0x1000 + k;
      p[5] = 4242;
      return c.estado;
    });
    r = h.llamar("w17a_ppid", {});
    ASSERT_EQ(r.fin, kValor);
    EXPECT_EQ(r.valor, entero(c.esperado)) << std::hex << c.estado;
    esperar_limpia(h, r, "w17a_ppid");
  }
}
