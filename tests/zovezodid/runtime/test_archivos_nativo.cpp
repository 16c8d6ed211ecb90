// The file-system natives (archivos.h: directories, delete, rename, status and
// listing) run on this machine against stand-ins for the Windows functions
// (arnes_sistema.h): the arguments they pass, the results they build from
// what Windows answers, their checks and failure codes, and the cases a real
// system hardly produces (an error code of 0).

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/zovezodid/runtime/arnes_sistema.h"

using namespace prueba_sistema;

namespace {

// Value tags as the harness reports them, the same numbers that the p-code values use for cadena
// and arreglo.
constexpr uint64_t kTagCadena = 3, kTagArreglo = 4;

std::u16string texto_en(uint64_t direccion) { return ArnesSistema::texto16(direccion); }

}  // namespace

// ---------------------------------------------------------------------------
// Natives 22 to 25.

TEST(SistemaDeArchivos, CadaEntradaLlamaASuFuncion) {
  struct Caso {
    const char* rutina;
    const char* iat;
  } casos[] = {{"w13_fs:22", "iat_mkdir"}, {"w13_fs:23", "iat_delete"}, {"w13_fs:24", "iat_rmdir"}};
  for (const Caso& c : casos) {
    ArnesSistema h;
    for (const char* otro : {"iat_mkdir", "iat_delete", "iat_rmdir"}) {
      h.en(otro, [&, otro](const Llamada& l) -> uint64_t {
        EXPECT_STREQ(otro, c.iat) << c.rutina;
        EXPECT_EQ(texto_en(l.a[0]), u"ruta");
        return 1;
      });
    }
    const Resultado r = h.llamar(c.rutina, {h.cadena("ruta")});
    ASSERT_EQ(r.fin, kValor) << c.rutina;
    EXPECT_EQ(r.valor, entero(0)) << c.rutina;
    // The path is converted to UTF-16 first and the function is then called once; a repeated or
    // additional call would show up in this sequence.
    EXPECT_EQ(h.secuencia(), (std::vector<std::string>{"iat_utf", c.iat})) << c.rutina;
    esperar_limpia(h, r, c.rutina);
  }
}

// A failure returns the Windows error negated, and an error of 0 becomes -1 so that it can't be
// taken for success. The code is treated as unsigned 32 bits: 0x80004005 gives -2147500037,
// whereas a sign-extended value would come out positive.
TEST(SistemaDeArchivos, FallosNegados) {
  struct Caso {
    const char* rutina;
    const char* iat;
    uint32_t error;
    int64_t codigo;
  } casos[] = {
      {"w13_fs:22", "iat_mkdir", 183, -183},
      {"w13_fs:23", "iat_delete", 2, -2},
      {"w13_fs:24", "iat_rmdir", 145, -145},
      {"w13_fs:24", "iat_rmdir", 0, -1},
      {"w13_fs:23", "iat_delete", 0x80004005u, -0x80004005ll},
  };
  for (const Caso& c : casos) {
    ArnesSistema h;
    h.en(c.iat, [&](const Llamada&) {
      h.ultimo_error = c.error;
      return 0;
    });
    const Resultado r = h.llamar(c.rutina, {h.cadena("x")});
    ASSERT_EQ(r.fin, kValor) << c.rutina << " " << c.error;
    EXPECT_EQ(r.valor, entero(c.codigo)) << c.rutina << " " << c.error;
    esperar_limpia(h, r, c.rutina);
  }
}

TEST(SistemaDeArchivos, Renombrar) {
  ArnesSistema h;
  std::u16string origen, destino;
  uint64_t banderas = 0;
  bool destino_fuera_del_scratch = false;
  h.en("iat_move", [&](const Llamada& l) {
    origen = texto_en(l.a[0]);
    destino = texto_en(l.a[1]);
    banderas = l.a[2];
    // The first path sits in the shared path scratch. The second conversion needs another place,
    // or it would overwrite the first before the move.
    destino_fuera_del_scratch = l.a[0] == reinterpret_cast<uint64_t>(h.path_scratch()) && l.a[1] != l.a[0];
    return 1;
  });
  // A path of 4095 units, which with its terminator fills 4096. Given as the second path, it shows
  // that this buffer also takes the longest path in full.
  const std::string largo(4095, 'd');
  Resultado r = h.llamar("w14a_rename", {h.cadena("viejo\xC3\xA9"), h.cadena(largo)});
  ASSERT_EQ(r.fin, kValor);
  EXPECT_EQ(r.valor, entero(0));
  EXPECT_EQ(origen, u"viejo\u00e9");
  EXPECT_EQ(destino, utf16(largo));
  EXPECT_EQ(banderas, 1u) << "MOVEFILE_REPLACE_EXISTING only";
  EXPECT_TRUE(destino_fuera_del_scratch);
  esperar_limpia(h, r, "rename");

  h.en("iat_move", [&](const Llamada&) {
    h.ultimo_error = 17;
    return 0;
  });
  r = h.llamar("w14a_rename", {h.cadena("a"), h.cadena("b")});
  EXPECT_EQ(r.valor, entero(-17));

  // Both paths are checked before anything is moved.
  for (const auto& args : {std::vector<V>{h.cadena("a"), h.cadena("")}, std::vector<V>{h.cadena(""), h.cadena("b")},
                           std::vector<V>{h.cadena("a"), entero(1)}, std::vector<V>{h.cadena("a"), h.cadena("\xC0\x80")}}) {
    r = h.llamar("w14a_rename", args);
    EXPECT_EQ(r.fin, kFatal);
    // Conversions may or may not have happened before the fatal end, so the loop accepts none, one
    // or two of them but no iat_move.
    for (const std::string& s : h.secuencia()) EXPECT_EQ(s, "iat_utf");
  }
}

// ---------------------------------------------------------------------------
// Native 26: file status.

namespace {

struct Atributos {
  uint32_t atributos = 0x20;
  uint32_t alto = 0, bajo = 0;
  uint64_t escritura = 0;
};

// GetFileAttributesExW answering with one record.
void responder_atributos(ArnesSistema& h, const Atributos& d, std::u16string* ruta = nullptr) {
  // The record is captured by value because callers pass temporaries that are gone when the native
  // runs. The ruta pointer is kept as it is, so its string must outlive the calls.
  h.en("iat_estado", [d, ruta](const Llamada& l) -> uint64_t {
    EXPECT_EQ(l.a[1], 0u) << "GetFileExInfoStandard";
    if (ruta) *ruta = ArnesSistema::texto16(l.a[0]);
    auto* p = reinterpret_cast<uint8_t*>(l.a[2]);
    // Fills the record with a pattern first, so a native that reads a field not set below gets a
    // visibly wrong value and not a convenient zero.
    std::memset(p, 0xAB, 36);
    std::memcpy(p, &d.atributos, 4);
    // Offset 20 is the last write time, after 4 bytes of attributes and two 8-byte times. The high
    // half of the size comes before the low half.
    std::memcpy(p + 20, &d.escritura, 8);
    std::memcpy(p + 28, &d.alto, 4);
    std::memcpy(p + 32, &d.bajo, 4);
    return 1;
  });
}

// The Unix epoch as a Windows file time: 11644473600 seconds from 1601 to 1970, times 10000000
// units per second.
constexpr uint64_t k1970 = 116444736000000000ull;

}  // namespace

// The six results are mode, size, -1, -1, seconds and nanoseconds. In the first case 12345678901
// units split into 1234 seconds and 5678901 units, which are 567890100 ns. Times before 1970 round
// down, so one unit earlier gives -1 seconds and 999999900 ns. Directories report size 0 even when
// Windows fills in the size fields, as the case with 7 and 7 checks. The read-only bit removes the
// write permissions from the mode.
TEST(EstadoDeArchivo, Valores) {
  struct Caso {
    const char* nombre;
    Atributos d;
    std::vector<int64_t> esperado;
  } casos[] = {
      {"archivo", {0x20, 0, 10, k1970 + 12345678901}, {0100666, 10, -1, -1, 1234, 567890100}},
      {"archivo grande", {0x80, 1, 5, k1970}, {0100666, (int64_t{1} << 32) + 5, -1, -1, 0, 0}},
      {"solo lectura", {0x21, 0, 10, k1970 + 10000000}, {0100444, 10, -1, -1, 1, 0}},
      {"directorio", {0x10, 7, 7, k1970 + 5}, {040777, 0, -1, -1, 0, 500}},
      {"directorio de solo lectura", {0x11, 0, 0, k1970}, {040555, 0, -1, -1, 0, 0}},
      {"antes de 1970", {0x20, 0, 0, k1970 - 1}, {0100666, 0, -1, -1, -1, 999999900}},
      {"1601", {0x20, 0, 0, 0}, {0100666, 0, -1, -1, -11644473600, 0}},
      {"tamano maximo", {0x20, 0x7FFFFFFF, 0xFFFFFFFF, k1970}, {0100666, INT64_MAX, -1, -1, 0, 0}},
  };
  for (const Caso& c : casos) {
    ArnesSistema h;
    std::u16string ruta;
    responder_atributos(h, c.d, &ruta);
    const Resultado r = h.llamar("w14b_estado", {h.cadena("a/b\xC3\xA7")});
    ASSERT_EQ(r.fin, kValor) << c.nombre;
    ASSERT_EQ(r.valor.etiqueta, kTagArreglo) << c.nombre;
    EXPECT_EQ(ruta, u"a/b\u00e7");
    const auto a = ArnesSistema::leer_arreglo(r.valor);
    EXPECT_EQ(a.cuenta, 6u);
    EXPECT_EQ(a.capacidad, 6u);
    // The elements lie in the same block as the arreglo, which agrees with the single allocation
    // checked below.
    EXPECT_TRUE(a.datos_en_linea);
    std::vector<V> esperado;
    for (int64_t x : c.esperado) esperado.push_back(entero(x));
    EXPECT_EQ(a.elementos, esperado) << c.nombre;
    EXPECT_EQ(r.asignado, 160u) << "one block of 128 bytes";
    esperar_limpia(h, r, c.nombre);
  }
}

// Here the query itself succeeds and the native refuses the answer with -50. The cases are a
// reparse point (0x400), a device (0x40), and a size or time whose top bit is set and so would be
// negative as a signed 64-bit number. Nothing may have been allocated by then.
TEST(EstadoDeArchivo, NoAdmitidosYFallos) {
  struct Caso {
    const char* nombre;
    Atributos d;
  } casos[] = {
      {"reparse", {0x420, 0, 1, k1970}},
      {"directorio reparse", {0x410, 0, 0, k1970}},
      {"dispositivo", {0x40, 0, 0, k1970}},
      {"tamano negativo", {0x20, 0x80000000, 0, k1970}},
      {"tiempo negativo", {0x20, 0, 0, 0x8000000000000000ull}},
  };
  for (const Caso& c : casos) {
    ArnesSistema h;
    responder_atributos(h, c.d);
    const Resultado r = h.llamar("w14b_estado", {h.cadena("x")});
    ASSERT_EQ(r.fin, kValor) << c.nombre;
    EXPECT_EQ(r.valor, entero(-50)) << c.nombre;
    EXPECT_EQ(r.asignado, 0u) << c.nombre;
    esperar_limpia(h, r, c.nombre);
  }
  ArnesSistema h;
  for (uint32_t e : {2u, 0u}) {
    h.en("iat_estado", [&h, e](const Llamada&) {
      h.ultimo_error = e;
      return 0;
    });
    const Resultado r = h.llamar("w14b_estado", {h.cadena("falta")});
    EXPECT_EQ(r.valor, entero(e ? -2 : -1));
  }
  EXPECT_EQ(h.llamar("w14b_estado", {nulo()}).fin, kFatal);
}

// ---------------------------------------------------------------------------
// Native 27: listing.

namespace {

// FindFirstFileW and FindNextFileW over a list of names (UTF-16); the
// search handle is 0x77. The pattern asked for goes to *patron.
struct Directorio {
  std::vector<std::u16string> nombres;
  uint32_t error_fin = 18;     // last error when the names run out
  uint32_t error_primero = 0;  // FindFirstFileW fails with it when not 0
  bool cierre_falla = false;
  std::u16string patron;
  // Goes up when a search starts and down when it is closed, so 0 at the end means closed exactly
  // once; a second close would leave -1.
  int abiertas = 0;
  // Index of the name that the next answer will carry.
  size_t siguiente = 0;
};

void responder_directorio(ArnesSistema& h, Directorio& d) {
  responder_atributos(h, Atributos{0x10, 0, 0, k1970});
  auto escribir = [&d](uint64_t destino) {
    auto* p = reinterpret_cast<uint8_t*>(destino);
    // As with the status record, unset fields hold a pattern. The name starts at offset 44 of the
    // 592 bytes and is copied with its terminator, so "a" takes 4 bytes.
    std::memset(p, 0xCD, 592);
    const std::u16string& n = d.nombres[d.siguiente++];
    std::memcpy(p + 44, n.c_str(), 2 * (n.size() + 1));
  };
  h.en("iat_findfirst", [&h, &d, escribir](const Llamada& l) -> uint64_t {
    d.patron = ArnesSistema::texto16(l.a[0]);
    if (d.error_primero || d.nombres.empty()) {
      h.ultimo_error = d.error_primero ? d.error_primero : 2;
      // All bits set is INVALID_HANDLE_VALUE, which is how FindFirstFileW reports failure; 0 would
      // not count as one.
      return ~uint64_t{0};
    }
    ++d.abiertas;
    // Starts again from the first name, so one Directorio can serve several listings.
    d.siguiente = 0;
    escribir(l.a[1]);
    return 0x77;
  });
  h.en("iat_findnext", [&h, &d, escribir](const Llamada& l) -> uint64_t {
    EXPECT_EQ(l.a[0], 0x77u);
    if (d.siguiente == d.nombres.size()) {
      h.ultimo_error = d.error_fin;
      return 0;
    }
    escribir(l.a[1]);
    return 1;
  });
  h.en("iat_findclose", [&h, &d](const Llamada& l) -> uint64_t {
    EXPECT_EQ(l.a[0], 0x77u);
    --d.abiertas;
    // The search already counts as closed at this point, because a failed close must not be tried
    // again.
    if (d.cierre_falla) {
      h.ultimo_error = 6;
      return 0;
    }
    return 1;
  });
}

// Reads the names back as UTF-8 and checks on the way that each element is a cadena followed by a
// 0 byte.
std::vector<std::string> nombres_de(const V& v) {
  std::vector<std::string> r;
  for (const V& e : ArnesSistema::leer_arreglo(v).elementos) {
    EXPECT_EQ(e.etiqueta, kTagCadena);
    EXPECT_EQ(ArnesSistema::byte_tras(e), 0) << "names end in a 0 byte";
    r.push_back(ArnesSistema::texto(e));
  }
  return r;
}

}  // namespace

TEST(Listado, Nombres) {
  ArnesSistema h;
  Directorio d;
  // Just the exact names "." and ".." are left out; ".oculto" and "..b" begin with dots but stay.
  // The last name is a surrogate pair in UTF-16 and must become a single four-byte UTF-8 sequence.
  d.nombres = {u".", u"..", u"a.txt", u".oculto", u"..b", u"\u00f1and\u00fa", u"\U0001F600"};
  responder_directorio(h, d);
  const Resultado r = h.llamar("w14c_listar", {h.cadena("dir")});
  ASSERT_EQ(r.fin, kValor);
  ASSERT_EQ(r.valor.etiqueta, kTagArreglo);
  EXPECT_EQ(nombres_de(r.valor),
            (std::vector<std::string>{"a.txt", ".oculto", "..b", "\xC3\xB1" "and\xC3\xBA", "\xF0\x9F\x98\x80"}));
  const auto a = ArnesSistema::leer_arreglo(r.valor);
  // The arreglo has room for the limit of 4096 names from the start, even though five are stored.
  EXPECT_EQ(a.capacidad, 4096u);
  EXPECT_TRUE(a.datos_en_linea);
  EXPECT_EQ(d.abiertas, 0);
  EXPECT_EQ(d.patron, u"dir\\*");
  esperar_limpia(h, r, "listado");
}

// A path ending in a slash, a backslash, or a drive of one unit and a colon gets just "*"; others
// get "\*". The length is counted in UTF-16 units: "\xC3\xA9:" has three bytes but two units and
// counts as a drive, while "ab:" has three units and does not.
TEST(Listado, Patrones) {
  struct Caso {
    std::string ruta;
    std::u16string patron;
  } casos[] = {
      {"dir", u"dir\\*"},     {"dir/", u"dir/*"},   {"dir\\", u"dir\\*"}, {"C:", u"C:*"},
      {"C:/", u"C:/*"},       {".", u".\\*"},       {"ab:", u"ab:\\*"},   {"\xC3\xA9:", u"\u00e9:*"},
      {"a", u"a\\*"},
  };
  for (const Caso& c : casos) {
    ArnesSistema h;
    Directorio d;
    d.nombres = {u"x"};
    responder_directorio(h, d);
    const Resultado r = h.llamar("w14c_listar", {h.cadena(c.ruta)});
    ASSERT_EQ(r.fin, kValor) << c.ruta;
    EXPECT_EQ(d.patron, c.patron) << c.ruta;
  }
}

TEST(Listado, UnaRutaCortaTrasUnaLarga) {
  ArnesSistema h;
  Directorio d;
  d.nombres = {u"x"};
  responder_directorio(h, d);
  std::u16string ruta;
  // Must come after responder_directorio, which installs its own status answer; this one also
  // records the path asked for.
  responder_atributos(h, Atributos{0x10, 0, 0, k1970}, &ruta);
  ASSERT_EQ(h.llamar("w14c_listar", {h.cadena("largo/camino")}).fin, kValor);
  ASSERT_EQ(h.llamar("w14c_listar", {h.cadena(".")}).fin, kValor);
  // Both calls share one harness, so a missing terminator would let the longer path show through
  // as ".argo/camino".
  EXPECT_EQ(ruta, u".");
  EXPECT_EQ(d.patron, u".\\*");
}

TEST(Listado, LimitesDeLaRuta) {
  // 4093 units convert; 4094 do not fit with the pattern.
  for (size_t n : {4093u, 4094u, 4095u}) {
    ArnesSistema h;
    Directorio d;
    d.nombres = {u"x"};
    responder_directorio(h, d);
    const Resultado r = h.llamar("w14c_listar", {h.cadena(std::string(n, 'p'))});
    if (n == 4093) {
      ASSERT_EQ(r.fin, kValor);
      EXPECT_EQ(d.patron, utf16(std::string(n, 'p')) + u"\\*");
    } else {
      EXPECT_EQ(r.fin, kFatal) << n;
    }
  }
  // Wildcards give -123 before the bytes are decoded; the other checks of the
  // path come first.
  struct Caso {
    std::string ruta;
    int fin;
    int64_t codigo;
  } casos[] = {
      {"a*", kValor, -123},  {"?", kValor, -123}, {"\xFF*", kValor, -123}, {"", kFatal, 0},
      {std::string("*\0", 2), kFatal, 0}, {std::string(4096, '*'), kFatal, 0},
  };
  for (const Caso& c : casos) {
    ArnesSistema h;
    const Resultado r = h.llamar("w14c_listar", {h.cadena(c.ruta)});
    ASSERT_EQ(r.fin, c.fin) << c.ruta;
    if (c.fin == kValor) {
      EXPECT_EQ(r.valor, entero(c.codigo));
    }
    EXPECT_TRUE(h.llamadas.empty()) << c.ruta;
  }
}

TEST(Listado, CodigosFijosYErrores) {
  {
    ArnesSistema h;
    // The status query succeeds but describes a plain file, so -267 comes from the native's own
    // check and nothing is allocated.
    responder_atributos(h, Atributos{0x20, 0, 3, k1970});
    const Resultado r = h.llamar("w14c_listar", {h.cadena("archivo")});
    EXPECT_EQ(r.valor, entero(-267));
    EXPECT_EQ(r.asignado, 0u);
  }
  {
    ArnesSistema h;
    // A failed status query ends the listing with its negated error; no search function is
    // installed for this case.
    h.en("iat_estado", [&h](const Llamada&) {
      h.ultimo_error = 3;
      return 0;
    });
    EXPECT_EQ(h.llamar("w14c_listar", {h.cadena("falta")}).valor, entero(-3));
  }
  {
    // Nothing found at all: a new empty arreglo of capacity 4.
    ArnesSistema h;
    Directorio d;
    responder_directorio(h, d);
    const Resultado r = h.llamar("w14c_listar", {h.cadena("vacio")});
    ASSERT_EQ(r.fin, kValor);
    const auto a = ArnesSistema::leer_arreglo(r.valor);
    EXPECT_EQ(a.cuenta, 0u);
    EXPECT_EQ(a.capacidad, 4u);
    EXPECT_TRUE(a.datos_en_linea);
    EXPECT_EQ(r.asignado, 128u);
  }
  {
    ArnesSistema h;
    Directorio d;
    // Any error other than the empty-directory one, here 5, is returned negated.
    d.error_primero = 5;
    responder_directorio(h, d);
    EXPECT_EQ(h.llamar("w14c_listar", {h.cadena("d")}).valor, entero(-5));
  }
  // Failures after the search has started. A name with a lone surrogate gives -1113, and that code
  // wins over a close that fails too. An end error other than 18 is negated, with 0 giving -1. If
  // the listing was complete but the close fails, the close's error is returned. Names already
  // collected, such as "a", are dropped in every case.
  struct Caso {
    const char* nombre;
    std::vector<std::u16string> nombres;
    uint32_t error_fin;
    bool cierre_falla;
    int64_t codigo;
  } casos[] = {
      {"sustituto suelto", {u"a", std::u16string(1, char16_t(0xD800))}, 18, false, -1113},
      {"sustituto suelto, cierre fallido", {std::u16string(1, char16_t(0xDC00))}, 18, true, -1113},
      {"error de FindNextFileW", {u"a"}, 21, false, -21},
      {"FindNextFileW sin error", {u"a"}, 0, false, -1},
      {"FindClose falla al final", {u"a"}, 18, true, -6},
  };
  for (const Caso& c : casos) {
    ArnesSistema h;
    Directorio d;
    d.nombres = c.nombres;
    d.error_fin = c.error_fin;
    d.cierre_falla = c.cierre_falla;
    responder_directorio(h, d);
    const Resultado r = h.llamar("w14c_listar", {h.cadena("d")});
    ASSERT_EQ(r.fin, kValor) << c.nombre;
    EXPECT_EQ(r.valor, entero(c.codigo)) << c.nombre;
    // Checked on each path, since an early return for a bad name could easily leave the search
    // handle open.
    EXPECT_EQ(d.abiertas, 0) << c.nombre << ": the search is closed";
    esperar_limpia(h, r, c.nombre);
  }
}

TEST(Listado, CuatroMilNoventaYSeisNombres) {
  for (size_t n : {4096u, 4097u}) {
    ArnesSistema h;
    Directorio d;
    // The dot entries come on top of the n names, so the larger case also shows that they don't
    // count towards the limit.
    d.nombres = {u".", u".."};
    for (size_t k = 0; k < n; ++k) d.nombres.push_back(utf16("n" + std::to_string(k)));
    responder_directorio(h, d);
    const Resultado r = h.llamar("w14c_listar", {h.cadena("d")});
    ASSERT_EQ(r.fin, kValor);
    EXPECT_EQ(d.abiertas, 0);
    if (n == 4096) {
      const auto a = ArnesSistema::leer_arreglo(r.valor);
      ASSERT_EQ(a.cuenta, 4096u);
      // Names run from n0, so the last of 4096 is n4095, and it sits in the last slot.
      EXPECT_EQ(ArnesSistema::texto(a.elementos[4095]), "n4095");
    } else {
      // One name too many gives the code -75 and not a shortened list.
      EXPECT_EQ(r.valor, entero(-75));
    }
  }
}
