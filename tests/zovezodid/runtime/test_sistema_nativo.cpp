// The system-native routines run on this machine against stand-ins for the
// Windows functions (arnes_sistema.h): the arguments they pass, the results
// they build from what Windows answers, their checks and failure codes, and
// the cases a real system hardly produces (an error code of 0, a clock that
// goes back, a canonical name of an unknown form).

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/zovezodid/runtime/arnes_sistema.h"
#include "zovezodid/runtime/tabla_descriptores.h"

using namespace prueba_sistema;

namespace {

constexpr uint64_t kTagCadena = 3, kTagArreglo = 4;

std::u16string texto_en(uint64_t direccion) { return ArnesSistema::texto16(direccion); }

}  // namespace

// ---------------------------------------------------------------------------
// The path rule, through native 22.

TEST(ReglaDeRuta, ArgumentosQueTerminanElPrograma) {
  const std::string largo(4096, 'a');
  struct Caso {
    const char* nombre;
    bool cadena;
    std::string texto;
  } casos[] = {
      {"entero", false, ""},
      {"vacia", true, ""},
      {"4096 bytes", true, largo},
      {"byte 0", true, std::string("a\0b", 3)},
      {"byte 0 al final", true, std::string("ab\0", 3)},
      {"UTF-8 invalido", true, "a\xFF"},
      {"sustituto en UTF-8", true, "\xED\xA0\x80"},
      {"secuencia cortada", true, "ab\xE2\x82"},
  };
  for (const Caso& c : casos) {
    ArnesSistema h;
    h.en("iat_mkdir", [](const Llamada&) { return 1; });
    const V arg = c.cadena ? h.cadena(c.texto) : entero(5);
    const Resultado r = h.llamar("w13_fs:22", {arg});
    EXPECT_EQ(r.fin, kFatal) << c.nombre;
    for (const std::string& s : h.secuencia()) EXPECT_EQ(s, "iat_utf") << c.nombre;
    esperar_limpia(h, r, c.nombre);
  }
}

TEST(ReglaDeRuta, ConversionAlScratch) {
  struct Caso {
    const char* nombre;
    std::string texto;
  } casos[] = {
      {"un byte", "a"},
      {"4095 bytes", std::string(4095, 'x')},
      {"no ASCII", "dir/\xC3\xB1o\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"separadores intactos", "C:\\a/b\\..\\c"},
  };
  for (const Caso& c : casos) {
    ArnesSistema h;
    std::u16string visto;
    h.en("iat_mkdir", [&](const Llamada& l) {
      EXPECT_EQ(l.a[0], reinterpret_cast<uint64_t>(h.path_scratch()));
      EXPECT_EQ(l.a[1], 0u) << "no security attributes";
      visto = texto_en(l.a[0]);
      return 1;
    });
    for (bool desalinear : {false, true}) {
      const Resultado r = h.llamar("w13_fs:22", {h.cadena(c.texto)}, desalinear);
      ASSERT_EQ(r.fin, kValor) << c.nombre;
      EXPECT_EQ(r.valor, entero(0)) << c.nombre;
      EXPECT_EQ(visto, utf16(c.texto)) << c.nombre;
      EXPECT_EQ(r.asignado, 0u);
      ASSERT_GE(h.llamadas.size(), 1u);
      const Llamada& conv = h.llamadas[0];
      EXPECT_EQ(conv.iat, "iat_utf");
      EXPECT_EQ(conv.a[1], 8u) << "MB_ERR_INVALID_CHARS";
      EXPECT_EQ(conv.a[3], c.texto.size());
      EXPECT_EQ(conv.a[5], 4095u);
      esperar_limpia(h, r, c.nombre);
    }
  }
}

TEST(ReglaDeRuta, UnRestoDelScratchNoSeLee) {
  ArnesSistema h;
  std::u16string visto;
  h.en("iat_mkdir", [&](const Llamada& l) {
    visto = texto_en(l.a[0]);
    return 1;
  });
  ASSERT_EQ(h.llamar("w13_fs:22", {h.cadena("abcdef")}).fin, kValor);
  ASSERT_EQ(h.llamar("w13_fs:22", {h.cadena("xy")}).fin, kValor);
  EXPECT_EQ(visto, u"xy");
}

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
    EXPECT_EQ(h.secuencia(), (std::vector<std::string>{"iat_utf", c.iat})) << c.rutina;
    esperar_limpia(h, r, c.rutina);
  }
}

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
    destino_fuera_del_scratch = l.a[0] == reinterpret_cast<uint64_t>(h.path_scratch()) && l.a[1] != l.a[0];
    return 1;
  });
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
  h.en("iat_estado", [d, ruta](const Llamada& l) -> uint64_t {
    EXPECT_EQ(l.a[1], 0u) << "GetFileExInfoStandard";
    if (ruta) *ruta = ArnesSistema::texto16(l.a[0]);
    auto* p = reinterpret_cast<uint8_t*>(l.a[2]);
    std::memset(p, 0xAB, 36);
    std::memcpy(p, &d.atributos, 4);
    std::memcpy(p + 20, &d.escritura, 8);
    std::memcpy(p + 28, &d.alto, 4);
    std::memcpy(p + 32, &d.bajo, 4);
    return 1;
  });
}

constexpr uint64_t k1970 = 116444736000000000ull;

}  // namespace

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
    EXPECT_TRUE(a.datos_en_linea);
    std::vector<V> esperado;
    for (int64_t x : c.esperado) esperado.push_back(entero(x));
    EXPECT_EQ(a.elementos, esperado) << c.nombre;
    EXPECT_EQ(r.asignado, 160u) << "one block of 128 bytes";
    esperar_limpia(h, r, c.nombre);
  }
}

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
  int abiertas = 0;
  size_t siguiente = 0;
};

void responder_directorio(ArnesSistema& h, Directorio& d) {
  responder_atributos(h, Atributos{0x10, 0, 0, k1970});
  auto escribir = [&d](uint64_t destino) {
    auto* p = reinterpret_cast<uint8_t*>(destino);
    std::memset(p, 0xCD, 592);
    const std::u16string& n = d.nombres[d.siguiente++];
    std::memcpy(p + 44, n.c_str(), 2 * (n.size() + 1));
  };
  h.en("iat_findfirst", [&h, &d, escribir](const Llamada& l) -> uint64_t {
    d.patron = ArnesSistema::texto16(l.a[0]);
    if (d.error_primero || d.nombres.empty()) {
      h.ultimo_error = d.error_primero ? d.error_primero : 2;
      return ~uint64_t{0};
    }
    ++d.abiertas;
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
    if (d.cierre_falla) {
      h.ultimo_error = 6;
      return 0;
    }
    return 1;
  });
}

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
  d.nombres = {u".", u"..", u"a.txt", u".oculto", u"..b", u"\u00f1and\u00fa", u"\U0001F600"};
  responder_directorio(h, d);
  const Resultado r = h.llamar("w14c_listar", {h.cadena("dir")});
  ASSERT_EQ(r.fin, kValor);
  ASSERT_EQ(r.valor.etiqueta, kTagArreglo);
  EXPECT_EQ(nombres_de(r.valor),
            (std::vector<std::string>{"a.txt", ".oculto", "..b", "\xC3\xB1" "and\xC3\xBA", "\xF0\x9F\x98\x80"}));
  const auto a = ArnesSistema::leer_arreglo(r.valor);
  EXPECT_EQ(a.capacidad, 4096u);
  EXPECT_TRUE(a.datos_en_linea);
  EXPECT_EQ(d.abiertas, 0);
  EXPECT_EQ(d.patron, u"dir\\*");
  esperar_limpia(h, r, "listado");
}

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
  responder_atributos(h, Atributos{0x10, 0, 0, k1970}, &ruta);
  ASSERT_EQ(h.llamar("w14c_listar", {h.cadena("largo/camino")}).fin, kValor);
  ASSERT_EQ(h.llamar("w14c_listar", {h.cadena(".")}).fin, kValor);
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
    responder_atributos(h, Atributos{0x20, 0, 3, k1970});
    const Resultado r = h.llamar("w14c_listar", {h.cadena("archivo")});
    EXPECT_EQ(r.valor, entero(-267));
    EXPECT_EQ(r.asignado, 0u);
  }
  {
    ArnesSistema h;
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
    d.error_primero = 5;
    responder_directorio(h, d);
    EXPECT_EQ(h.llamar("w14c_listar", {h.cadena("d")}).valor, entero(-5));
  }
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
    EXPECT_EQ(d.abiertas, 0) << c.nombre << ": the search is closed";
    esperar_limpia(h, r, c.nombre);
  }
}

TEST(Listado, CuatroMilNoventaYSeisNombres) {
  for (size_t n : {4096u, 4097u}) {
    ArnesSistema h;
    Directorio d;
    d.nombres = {u".", u".."};
    for (size_t k = 0; k < n; ++k) d.nombres.push_back(utf16("n" + std::to_string(k)));
    responder_directorio(h, d);
    const Resultado r = h.llamar("w14c_listar", {h.cadena("d")});
    ASSERT_EQ(r.fin, kValor);
    EXPECT_EQ(d.abiertas, 0);
    if (n == 4096) {
      const auto a = ArnesSistema::leer_arreglo(r.valor);
      ASSERT_EQ(a.cuenta, 4096u);
      EXPECT_EQ(ArnesSistema::texto(a.elementos[4095]), "n4095");
    } else {
      EXPECT_EQ(r.valor, entero(-75));
    }
  }
}

// ---------------------------------------------------------------------------
// Natives 10 and 11: whole files.

namespace {

constexpr uint64_t kHandle = 0x1234;

struct ArchivoFalso {
  std::string contenido;  // what ReadFile gives
  std::string escrito;    // what WriteFile received
  size_t trozo = ~size_t{0};  // most bytes per ReadFile or WriteFile
  uint32_t escribe_de_mas = 0;  // WriteFile reports this many bytes more
  bool cierre_falla = false;
  bool apertura_falla = false;
  int abiertos = 0;
  size_t leido = 0;
  Llamada apertura;
  std::vector<uint64_t> pedidos;  // byte counts asked of ReadFile
};

void responder_archivo(ArnesSistema& h, ArchivoFalso& f) {
  h.en("iat_open", [&h, &f](const Llamada& l) -> uint64_t {
    f.apertura = l;
    if (f.apertura_falla) {
      h.ultimo_error = 2;
      return ~uint64_t{0};
    }
    ++f.abiertos;
    return kHandle;
  });
  h.en("iat_read", [&f](const Llamada& l) -> uint64_t {
    EXPECT_EQ(l.a[0], kHandle);
    EXPECT_EQ(l.a[4], 0u) << "no overlapped structure";
    f.pedidos.push_back(static_cast<uint32_t>(l.a[2]));
    const size_t n = std::min({static_cast<size_t>(static_cast<uint32_t>(l.a[2])), f.trozo, f.contenido.size() - f.leido});
    std::memcpy(reinterpret_cast<void*>(l.a[1]), f.contenido.data() + f.leido, n);
    f.leido += n;
    *reinterpret_cast<uint32_t*>(l.a[3]) = static_cast<uint32_t>(n);
    return 1;
  });
  h.en("iat_write", [&f](const Llamada& l) -> uint64_t {
    EXPECT_EQ(l.a[0], kHandle);
    EXPECT_EQ(l.a[4], 0u) << "no overlapped structure";
    const size_t n = std::min(static_cast<size_t>(static_cast<uint32_t>(l.a[2])), f.trozo);
    f.escrito.append(reinterpret_cast<const char*>(l.a[1]), n);
    *reinterpret_cast<uint32_t*>(l.a[3]) = static_cast<uint32_t>(n) + f.escribe_de_mas;
    return 1;
  });
  h.en("iat_close", [&f](const Llamada& l) -> uint64_t {
    EXPECT_EQ(l.a[0], kHandle);
    --f.abiertos;
    return f.cierre_falla ? 0 : 1;
  });
}

}  // namespace

TEST(ArchivoEntero, Escritura) {
  for (size_t trozo : {~size_t{0}, size_t{3}, size_t{1}}) {
    ArnesSistema h;
    ArchivoFalso f;
    f.trozo = trozo;
    responder_archivo(h, f);
    const std::string datos = std::string("hola\0mundo\xFF", 11);
    const Resultado r = h.llamar("xio_write", {h.cadena("sal\xC3\xAD" "da.bin"), h.cadena(datos)});
    ASSERT_EQ(r.fin, kValor);
    EXPECT_EQ(r.valor, entero(11));
    EXPECT_EQ(f.escrito, datos);
    EXPECT_EQ(f.abiertos, 0);
    EXPECT_EQ(ArnesSistema::texto16(f.apertura.a[0]), u"sal\u00edda.bin");
    EXPECT_EQ(static_cast<uint32_t>(f.apertura.a[1]), 0x40000000u) << "GENERIC_WRITE";
    EXPECT_EQ(static_cast<uint32_t>(f.apertura.a[2]), 1u) << "FILE_SHARE_READ";
    EXPECT_EQ(f.apertura.a[3], 0u);
    EXPECT_EQ(static_cast<uint32_t>(f.apertura.a[4]), 2u) << "CREATE_ALWAYS";
    EXPECT_EQ(static_cast<uint32_t>(f.apertura.a[5]), 0x80u);
    EXPECT_EQ(f.apertura.a[6], 0u);
    EXPECT_EQ(r.asignado, 0u);
    esperar_limpia(h, r, "xio_write");
  }
  ArnesSistema h;
  ArchivoFalso f;
  responder_archivo(h, f);
  const Resultado r = h.llamar("xio_write", {h.cadena("vacio"), h.cadena("")});
  ASSERT_EQ(r.fin, kValor);
  EXPECT_EQ(r.valor, entero(0));
  EXPECT_EQ(h.secuencia(), (std::vector<std::string>{"iat_utf", "iat_open", "iat_close"}));
}

TEST(ArchivoEntero, EscrituraFatal) {
  struct Caso {
    const char* nombre;
    std::function<void(ArchivoFalso&, ArnesSistema&)> preparar;
  } casos[] = {
      {"no abre", [](ArchivoFalso& f, ArnesSistema&) { f.apertura_falla = true; }},
      {"escribe 0", [](ArchivoFalso& f, ArnesSistema&) { f.trozo = 0; }},
      {"escribe de mas", [](ArchivoFalso& f, ArnesSistema&) { f.escribe_de_mas = 1; }},
      {"WriteFile falla",
       [](ArchivoFalso&, ArnesSistema& h) { h.en("iat_write", [](const Llamada&) { return 0; }); }},
      {"no cierra", [](ArchivoFalso& f, ArnesSistema&) { f.cierre_falla = true; }},
  };
  for (const Caso& c : casos) {
    ArnesSistema h;
    ArchivoFalso f;
    responder_archivo(h, f);
    c.preparar(f, h);
    EXPECT_EQ(h.llamar("xio_write", {h.cadena("f"), h.cadena("abc")}).fin, kFatal) << c.nombre;
  }
  // datos is checked first, before the path is even converted.
  ArnesSistema h;
  EXPECT_EQ(h.llamar("xio_write", {entero(1), entero(2)}).fin, kFatal);
  EXPECT_TRUE(h.llamadas.empty());
  EXPECT_EQ(h.llamar("xio_write", {h.cadena(""), h.cadena("x")}).fin, kFatal);
  EXPECT_TRUE(h.llamadas.empty());
}

TEST(ArchivoEntero, Lectura) {
  for (size_t trozo : {~size_t{0}, size_t{4}}) {
    ArnesSistema h;
    ArchivoFalso f;
    f.contenido = std::string("l\xC3\xadnea\0\r\n", 9);
    f.trozo = trozo;
    responder_archivo(h, f);
    const Resultado r = h.llamar("xio_read", {h.cadena("entrada")});
    ASSERT_EQ(r.fin, kValor);
    ASSERT_EQ(r.valor.etiqueta, kTagCadena);
    EXPECT_EQ(ArnesSistema::texto(r.valor), f.contenido);
    EXPECT_EQ(ArnesSistema::byte_tras(r.valor), '\n');
    EXPECT_EQ(r.asignado, 32u + ((9 + 9 + 15) / 16) * 16);
    EXPECT_EQ(static_cast<uint32_t>(f.apertura.a[1]), 0x80000000u) << "GENERIC_READ";
    EXPECT_EQ(static_cast<uint32_t>(f.apertura.a[2]), 1u);
    EXPECT_EQ(static_cast<uint32_t>(f.apertura.a[4]), 3u) << "OPEN_EXISTING";
    EXPECT_EQ(static_cast<uint32_t>(f.apertura.a[5]), 0x80u);
    EXPECT_EQ(f.pedidos.front(), 16777217u);
    if (trozo == 4) {
      EXPECT_EQ(f.pedidos[1], 16777213u) << "the room left in the buffer";
    }
    EXPECT_EQ(f.abiertos, 0);
    EXPECT_EQ(h.buffers_vivos, 0);
    esperar_limpia(h, r, "xio_read");
  }
  ArnesSistema h;
  ArchivoFalso f;
  responder_archivo(h, f);
  const Resultado r = h.llamar("xio_read", {h.cadena("vacio")});
  ASSERT_EQ(r.fin, kValor);
  EXPECT_EQ(ArnesSistema::texto(r.valor), "");
  EXPECT_EQ(ArnesSistema::byte_tras(r.valor), '\n');
}

TEST(ArchivoEntero, LecturaDeDieciseisMiB) {
  for (size_t n : {size_t{16777216}, size_t{16777217}}) {
    ArnesSistema h;
    ArchivoFalso f;
    f.contenido.assign(n, 'z');
    f.contenido[n - 1] = 'y';
    f.trozo = 1 << 20;
    responder_archivo(h, f);
    const Resultado r = h.llamar("xio_read", {h.cadena("grande")});
    if (n == 16777216) {
      ASSERT_EQ(r.fin, kValor);
      const std::string t = ArnesSistema::texto(r.valor);
      EXPECT_EQ(t.size(), n);
      EXPECT_EQ(t.back(), 'y');
    } else {
      EXPECT_EQ(r.fin, kFatal);
    }
  }
}

TEST(ArchivoEntero, LecturaFatal) {
  struct Caso {
    const char* nombre;
    std::function<void(ArchivoFalso&, ArnesSistema&)> preparar;
  } casos[] = {
      {"no abre", [](ArchivoFalso& f, ArnesSistema&) { f.apertura_falla = true; }},
      {"ReadFile falla", [](ArchivoFalso&, ArnesSistema& h) { h.en("iat_read", [](const Llamada&) { return 0; }); }},
      {"no cierra", [](ArchivoFalso& f, ArnesSistema&) { f.cierre_falla = true; }},
      {"sin buffer", [](ArchivoFalso&, ArnesSistema& h) { h.en("iat_alloc", [](const Llamada&) { return 0; }); }},
      {"no suelta el buffer",
       [](ArchivoFalso&, ArnesSistema& h) { h.en("iat_free", [](const Llamada&) { return 0; }); }},
  };
  for (const Caso& c : casos) {
    ArnesSistema h;
    ArchivoFalso f;
    f.contenido = "abc";
    responder_archivo(h, f);
    c.preparar(f, h);
    EXPECT_EQ(h.llamar("xio_read", {h.cadena("f")}).fin, kFatal) << c.nombre;
  }
  ArnesSistema h;
  EXPECT_EQ(h.llamar("xio_read", {V{0, 5}}).fin, kFatal);
  EXPECT_TRUE(h.llamadas.empty());
}

// ---------------------------------------------------------------------------
// Native 12: arguments.

namespace {

// GetCommandLineW and CommandLineToArgvW giving these elements.
struct Linea {
  std::vector<std::u16string> elementos;
  std::vector<const char16_t*> punteros;
  int32_t cuenta = -2;  // -2: the number of elements
  uint64_t liberada = 0;
  uint64_t resultado_localfree = 0;
};

void responder_linea(ArnesSistema& h, Linea& l) {
  static const char16_t kLinea[] = u"prog a b";
  h.en("iat_cmd", [](const Llamada&) { return reinterpret_cast<uint64_t>(kLinea); });
  h.en("iat_argv", [&l](const Llamada& c) -> uint64_t {
    EXPECT_EQ(c.a[0], reinterpret_cast<uint64_t>(kLinea));
    l.punteros.clear();
    for (const auto& e : l.elementos) l.punteros.push_back(e.c_str());
    *reinterpret_cast<int32_t*>(c.a[1]) = l.cuenta == -2 ? static_cast<int32_t>(l.elementos.size()) : l.cuenta;
    return reinterpret_cast<uint64_t>(l.punteros.data());
  });
  h.en("iat_localfree", [&l](const Llamada& c) {
    l.liberada = c.a[0];
    return l.resultado_localfree;
  });
}

}  // namespace

TEST(Argumentos, Elementos) {
  struct Caso {
    std::vector<std::u16string> elementos;
    std::vector<std::string> esperado;
    uint64_t capacidad;
  } casos[] = {
      {{u"prog"}, {}, 4},
      {{u"prog", u"a", u"b c", u""}, {"a", "b c", ""}, 4},
      {{u"prog", u"\u00f1", u"\u20ac", u"\U0001F600", u"x", u"y"}, {"\xC3\xB1", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "x", "y"}, 5},
  };
  for (const Caso& c : casos) {
    ArnesSistema h;
    Linea l;
    l.elementos = c.elementos;
    responder_linea(h, l);
    const Resultado r = h.llamar("wsys_args", {});
    ASSERT_EQ(r.fin, kValor);
    ASSERT_EQ(r.valor.etiqueta, kTagArreglo);
    const auto a = ArnesSistema::leer_arreglo(r.valor);
    EXPECT_EQ(a.capacidad, c.capacidad);
    EXPECT_TRUE(a.datos_en_linea);
    std::vector<std::string> vistos;
    for (const V& e : a.elementos) {
      EXPECT_EQ(e.etiqueta, kTagCadena);
      EXPECT_EQ(ArnesSistema::byte_tras(e), '\n');
      vistos.push_back(ArnesSistema::texto(e));
    }
    EXPECT_EQ(vistos, c.esperado);
    EXPECT_EQ(l.liberada, reinterpret_cast<uint64_t>(l.punteros.data()));
    esperar_limpia(h, r, "wsys_args");
  }
}

TEST(Argumentos, Limites) {
  for (int32_t cuenta : {32768, 32769}) {
    ArnesSistema h;
    h.registrar = false;
    Linea l;
    l.elementos.assign(static_cast<size_t>(cuenta), u"e");
    responder_linea(h, l);
    const Resultado r = h.llamar("wsys_args", {});
    if (cuenta == 32768) {
      ASSERT_EQ(r.fin, kValor);
      EXPECT_EQ(ArnesSistema::leer_arreglo(r.valor).cuenta, 32767u);
    } else {
      EXPECT_EQ(r.fin, kFatal);
    }
  }
  struct Caso {
    const char* nombre;
    std::function<void(Linea&, ArnesSistema&)> preparar;
  } casos[] = {
      {"cuenta 0", [](Linea& l, ArnesSistema&) { l.cuenta = 0; }},
      {"cuenta negativa", [](Linea& l, ArnesSistema&) { l.cuenta = -1; }},
      {"sin linea", [](Linea&, ArnesSistema& h) { h.en("iat_cmd", [](const Llamada&) { return 0; }); }},
      {"sin lista", [](Linea&, ArnesSistema& h) { h.en("iat_argv", [](const Llamada&) { return 0; }); }},
      {"LocalFree falla", [](Linea& l, ArnesSistema&) { l.resultado_localfree = 1; }},
      {"sustituto suelto", [](Linea& l, ArnesSistema&) { l.elementos[1] = std::u16string(1, char16_t(0xDFFF)); }},
  };
  for (const Caso& c : casos) {
    ArnesSistema h;
    Linea l;
    l.elementos = {u"prog", u"a"};
    responder_linea(h, l);
    c.preparar(l, h);
    EXPECT_EQ(h.llamar("wsys_args", {}).fin, kFatal) << c.nombre;
  }
}

// ---------------------------------------------------------------------------
// Native 14: the failure line.

namespace {

constexpr uint64_t kError = 0xE44;

struct Consola {
  std::vector<std::string> escrituras;
  uint64_t handle = kError;
  bool corta = false;
};

void responder_consola(ArnesSistema& h, Consola& c) {
  h.en("iat_get", [&c](const Llamada& l) -> uint64_t {
    EXPECT_EQ(static_cast<int32_t>(l.a[0]), -12);
    return c.handle;
  });
  h.en("iat_write", [&c](const Llamada& l) -> uint64_t {
    EXPECT_EQ(l.a[0], kError);
    const auto n = static_cast<uint32_t>(l.a[2]);
    c.escrituras.emplace_back(reinterpret_cast<const char*>(l.a[1]), n);
    *reinterpret_cast<uint32_t*>(l.a[3]) = c.corta ? n - 1 : n;
    return 1;
  });
}

}  // namespace

TEST(LineaDeFallo, Escrituras) {
  struct Caso {
    std::string mensaje;
    std::vector<std::string> escrituras;
  } casos[] = {
      {"mal", {"Quivrena: error de ejecucion: ", "mal", "\n"}},
      {std::string("x\0y", 3), {"Quivrena: error de ejecucion: ", "x", "\n"}},
      {"", {"Quivrena: error de ejecucion: ", "\n"}},
      {std::string("\0z", 2), {"Quivrena: error de ejecucion: ", "\n"}},
      {"\xC3\xB1 \xFF", {"Quivrena: error de ejecucion: ", "\xC3\xB1 \xFF", "\n"}},
  };
  for (const Caso& c : casos) {
    for (bool desalinear : {false, true}) {
      ArnesSistema h;
      Consola k;
      responder_consola(h, k);
      const Resultado r = h.llamar("wsys_fail", {h.cadena(c.mensaje)}, desalinear);
      ASSERT_EQ(r.fin, kSalida);
      EXPECT_EQ(r.estado_salida, 1u);
      EXPECT_EQ(k.escrituras, c.escrituras);
      esperar_limpia(h, r, "wsys_fail");
    }
  }
}

TEST(LineaDeFallo, Fatal) {
  struct Caso {
    const char* nombre;
    uint64_t handle;
    bool corta;
    bool falla;
  } casos[] = {
      {"handle invalido", ~uint64_t{0}, false, false},
      {"handle nulo", 0, false, false},
      {"escritura corta", kError, true, false},
      {"escritura fallida", kError, false, true},
  };
  for (const Caso& c : casos) {
    ArnesSistema h;
    Consola k;
    k.handle = c.handle;
    k.corta = c.corta;
    responder_consola(h, k);
    if (c.falla) h.en("iat_write", [](const Llamada&) { return 0; });
    EXPECT_EQ(h.llamar("wsys_fail", {h.cadena("m")}).fin, kFatal) << c.nombre;
  }
  ArnesSistema h;
  EXPECT_EQ(h.llamar("wsys_fail", {entero(0)}).fin, kFatal);
  EXPECT_TRUE(h.llamadas.empty());
}

// ---------------------------------------------------------------------------
// Native 13: line input.

namespace {

constexpr uint64_t kEntrada = 0xE10;

struct EntradaFalsa {
  std::string bytes;
  size_t leidos = 0;
  uint32_t error_fin = 0;  // ReadFile fails with it at the end; 0: reads 0 bytes
};

void responder_entrada(ArnesSistema& h, EntradaFalsa& e) {
  h.en("iat_get", [](const Llamada& l) -> uint64_t {
    EXPECT_EQ(static_cast<int32_t>(l.a[0]), -10);
    return kEntrada;
  });
  h.en("iat_read", [&h, &e](const Llamada& l) -> uint64_t {
    EXPECT_EQ(l.a[0], kEntrada);
    EXPECT_EQ(static_cast<uint32_t>(l.a[2]), 1u) << "one byte per call";
    auto* n = reinterpret_cast<uint32_t*>(l.a[3]);
    if (e.leidos == e.bytes.size()) {
      *n = 0;
      if (e.error_fin) {
        h.ultimo_error = e.error_fin;
        return 0;
      }
      return 1;
    }
    *reinterpret_cast<char*>(l.a[1]) = e.bytes[e.leidos++];
    *n = 1;
    return 1;
  });
}

}  // namespace

TEST(LineaDeEntrada, Lineas) {
  struct Caso {
    std::string entrada;
    uint32_t error_fin;
    std::vector<V> esperado;  // cadenas as texts through nombres
    std::vector<std::string> lineas;
  } casos[] = {
      {"ab\r\nc", 0, {}, {"ab\r", "c"}},
      {"\nx\n", 0, {}, {"", "x"}},
      {"", 0, {}, {}},
      {"uno\ndos", 109, {}, {"uno", "dos"}},
      {std::string("a\0b\n", 4), 0, {}, {std::string("a\0b", 3)}},
  };
  for (const Caso& c : casos) {
    ArnesSistema h;
    EntradaFalsa e;
    e.bytes = c.entrada;
    e.error_fin = c.error_fin;
    responder_entrada(h, e);
    for (const std::string& linea : c.lineas) {
      const Resultado r = h.llamar("wsys_line", {});
      ASSERT_EQ(r.fin, kValor) << c.entrada;
      ASSERT_EQ(r.valor.etiqueta, kTagCadena);
      EXPECT_EQ(ArnesSistema::texto(r.valor), linea);
      EXPECT_EQ(ArnesSistema::byte_tras(r.valor), '\n');
      EXPECT_EQ(h.buffers_vivos, 0);
      esperar_limpia(h, r, "wsys_line");
    }
    const Resultado r = h.llamar("wsys_line", {});
    ASSERT_EQ(r.fin, kValor);
    EXPECT_EQ(r.valor, nulo()) << c.entrada;
    EXPECT_EQ(h.buffers_vivos, 0);
  }
}

TEST(LineaDeEntrada, NoLeeMasAllaDelSaltoDeLinea) {
  ArnesSistema h;
  EntradaFalsa e;
  e.bytes = "primera\nresto";
  responder_entrada(h, e);
  ASSERT_EQ(h.llamar("wsys_line", {}).fin, kValor);
  EXPECT_EQ(e.leidos, 8u);
}

TEST(LineaDeEntrada, Fatal) {
  {
    ArnesSistema h;
    EntradaFalsa e;
    e.bytes = "ab";
    e.error_fin = 6;
    responder_entrada(h, e);
    EXPECT_EQ(h.llamar("wsys_line", {}).fin, kFatal);
  }
  for (uint64_t handle : {uint64_t{0}, ~uint64_t{0}}) {
    ArnesSistema h;
    h.en("iat_get", [handle](const Llamada&) { return handle; });
    EXPECT_EQ(h.llamar("wsys_line", {}).fin, kFatal);
  }
}

TEST(LineaDeEntrada, DieciseisMiB) {
  for (size_t n : {size_t{16777216}, size_t{16777217}}) {
    ArnesSistema h;
    h.registrar = false;
    EntradaFalsa e;
    e.bytes.assign(n, 'q');
    e.bytes += '\n';
    responder_entrada(h, e);
    const Resultado r = h.llamar("wsys_line", {});
    if (n == 16777216) {
      ASSERT_EQ(r.fin, kValor);
      EXPECT_EQ(ArnesSistema::texto(r.valor).size(), n);
    } else {
      EXPECT_EQ(r.fin, kFatal);
    }
  }
}

// ---------------------------------------------------------------------------
// Native 21: canonical paths.

namespace {

struct Canonico {
  std::u16string nombre;     // what GetFinalPathNameByHandleW writes
  int64_t resultado = -1;    // its return value; -1: the name's length
  uint32_t tipo = 1;
  uint64_t tamano = 10;
  Llamada pedido;
  int abiertos = 0;
};

void responder_canonico(ArnesSistema& h, Canonico& c) {
  h.en("iat_open", [&c](const Llamada& l) -> uint64_t {
    EXPECT_EQ(static_cast<uint32_t>(l.a[1]), 0x80000000u);
    EXPECT_EQ(static_cast<uint32_t>(l.a[4]), 3u);
    ++c.abiertos;
    return kHandle;
  });
  h.en("iat_filetype", [&c](const Llamada& l) -> uint64_t {
    EXPECT_EQ(l.a[0], kHandle);
    return c.tipo;
  });
  h.en("iat_filesize", [&c](const Llamada& l) -> uint64_t {
    EXPECT_EQ(l.a[0], kHandle);
    std::memcpy(reinterpret_cast<void*>(l.a[1]), &c.tamano, 8);
    return 1;
  });
  h.en("iat_finalpath", [&c](const Llamada& l) -> uint64_t {
    c.pedido = l;
    std::memcpy(reinterpret_cast<void*>(l.a[1]), c.nombre.c_str(), 2 * (c.nombre.size() + 1));
    return c.resultado >= 0 ? static_cast<uint64_t>(c.resultado) : c.nombre.size();
  });
  h.en("iat_close", [&c](const Llamada&) -> uint64_t {
    --c.abiertos;
    return 1;
  });
}

}  // namespace

TEST(RutaCanonica, Formas) {
  const std::u16string largo(2046, u'\u00e9');  // "C:/" and these: 4095 bytes
  struct Caso {
    std::u16string nombre;
    std::string esperado;
  } casos[] = {
      {u"\\\\?\\C:\\dir\\f.txt", "C:/dir/f.txt"},
      {u"\\\\?\\Z:\\tmp\\a b\\\u00f1.txt", "Z:/tmp/a b/\xC3\xB1.txt"},
      {u"\\\\?\\UNC\\srv\\share\\a\\b", "//srv/share/a/b"},
      {u"\\\\?\\z:", "z:"},
      {u"\\\\?\\C:/mixto\\x", "C:/mixto/x"},
      {u"\\\\?\\C:\\" + largo, "C:/" + utf8(largo)},
  };
  for (const Caso& c : casos) {
    ArnesSistema h;
    Canonico k;
    k.nombre = c.nombre;
    responder_canonico(h, k);
    const Resultado r = h.llamar("wsys_path", {h.cadena("f.txt")});
    ASSERT_EQ(r.fin, kValor) << c.esperado;
    ASSERT_EQ(r.valor.etiqueta, kTagCadena);
    EXPECT_EQ(ArnesSistema::texto(r.valor), c.esperado);
    EXPECT_EQ(ArnesSistema::byte_tras(r.valor), '\n');
    EXPECT_EQ(k.pedido.a[0], kHandle);
    EXPECT_EQ(k.pedido.a[1], reinterpret_cast<uint64_t>(h.path_scratch()));
    EXPECT_EQ(static_cast<uint32_t>(k.pedido.a[2]), 4096u);
    EXPECT_EQ(static_cast<uint32_t>(k.pedido.a[3]), 0u);
    EXPECT_EQ(k.abiertos, 0);
    esperar_limpia(h, r, c.esperado);
  }
}

TEST(RutaCanonica, Fatal) {
  const std::u16string mas_de_4096_bytes = u"\\\\?\\C:\\" + std::u16string(2047, u'\u00e9');
  auto canon = [](std::u16string nombre, int64_t resultado = -1, uint32_t tipo = 1, uint64_t tamano = 10) {
    Canonico k;
    k.nombre = std::move(nombre);
    k.resultado = resultado;
    k.tipo = tipo;
    k.tamano = tamano;
    return k;
  };
  struct Caso {
    const char* nombre;
    Canonico k;
  } casos[] = {
      {"sin prefijo", canon(u"C:\\x")},
      {"prefijo de dispositivo", canon(u"\\\\.\\C:\\x")},
      {"UN sin C", canon(u"\\\\?\\UNX\\s\\x")},
      {"UNC sin barra", canon(u"\\\\?\\UNCs\\x")},
      {"sin dos puntos", canon(u"\\\\?\\ab\\c")},
      {"volumen GUID", canon(u"\\\\?\\Volume{1}\\x")},
      {"solo el prefijo", canon(u"\\\\?\\")},
      {"resultado 0", canon(u"\\\\?\\C:\\x", 0)},
      {"resultado 4096", canon(u"\\\\?\\C:\\x", 4096)},
      {"no es de disco", canon(u"\\\\?\\C:\\x", -1, 2)},
      {"mas de 16 MiB", canon(u"\\\\?\\C:\\x", -1, 1, 16777217)},
      {"texto de mas de 4096 bytes", canon(mas_de_4096_bytes)},
      {"sustituto suelto", canon(u"\\\\?\\C:\\" + std::u16string(1, char16_t(0xD801)))},
  };
  for (const Caso& c : casos) {
    ArnesSistema h;
    Canonico k = c.k;
    responder_canonico(h, k);
    EXPECT_EQ(h.llamar("wsys_path", {h.cadena("f")}).fin, kFatal) << c.nombre;
  }
  ArnesSistema h;
  Canonico k;
  k.nombre = u"\\\\?\\C:\\x";
  k.tamano = 16777216;
  responder_canonico(h, k);
  EXPECT_EQ(h.llamar("wsys_path", {h.cadena("f")}).fin, kValor) << "exactly 16 MiB";
  h.en("iat_open", [](const Llamada&) { return ~uint64_t{0}; });
  EXPECT_EQ(h.llamar("wsys_path", {h.cadena("f")}).fin, kFatal) << "cannot open";
}

// ---------------------------------------------------------------------------
// Natives 35 to 37: clocks.

TEST(Relojes, Unix) {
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
  int64_t frecuencia = 1000000000;
  std::vector<int64_t> valores;  // successive counter readings
  size_t lecturas = 0;
  bool frecuencia_falla = false;
  size_t falla_en = ~size_t{0};  // the reading that fails
};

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
    if (c.lecturas == c.falla_en) {
      ++c.lecturas;
      h.ultimo_error = 0;
      return 0;
    }
    const int64_t v = c.valores.at(std::min(c.lecturas++, c.valores.size() - 1));
    std::memcpy(reinterpret_cast<void*>(l.a[0]), &v, 8);
    return 1;
  });
}

}  // namespace

TEST(Relojes, Monotonico) {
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
  EXPECT_EQ(h.secuencia(), (std::vector<std::string>{"iat_qpf", "iat_lasterror"}));
  k.frecuencia_falla = false;
  k.valores = {1};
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
    ahora += static_cast<int64_t>(pedidos.back()) * 600000;
    return 0;
  });
  Resultado r = h.llamar("w16a_dormir", {entero(5)});
  ASSERT_EQ(r.fin, kValor);
  EXPECT_EQ(r.valor, entero(0));
  EXPECT_GE(ahora - 1000, 5000000);
  EXPECT_EQ(pedidos, (std::vector<uint32_t>{5, 2, 1, 1}));  // 5, then 2, 0.8 and 0.2 ms left
  esperar_limpia(h, r, "w16a_dormir");

  pedidos.clear();
  r = h.llamar("w16a_dormir", {entero(0)});
  EXPECT_EQ(r.valor, entero(0));
  EXPECT_EQ(pedidos, (std::vector<uint32_t>{0}));
  EXPECT_EQ(h.secuencia(), (std::vector<std::string>{"iat_sleep"}));

  pedidos.clear();
  h.en("iat_sleep", [&](const Llamada& l) -> uint64_t {
    pedidos.push_back(static_cast<uint32_t>(l.a[0]));
    ahora += 86400000000000;
    return 0;
  });
  r = h.llamar("w16a_dormir", {entero(86400000)});
  EXPECT_EQ(r.valor, entero(0));
  EXPECT_EQ(pedidos, (std::vector<uint32_t>{86400000}));

  for (const V& v : {entero(86400001), entero(-1), real_bits(0), nulo()}) {
    pedidos.clear();
    EXPECT_EQ(h.llamar("w16a_dormir", {v}).fin, kFatal);
    EXPECT_TRUE(h.llamadas.empty());
  }

  // A clock that goes back ends the program.
  h.en("iat_sleep", [&](const Llamada&) -> uint64_t {
    ahora -= 1;
    return 0;
  });
  EXPECT_EQ(h.llamar("w16a_dormir", {entero(3)}).fin, kFatal);
}

TEST(Relojes, DormirConRelojQueFalla) {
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

struct Entorno {
  std::u16string bloque;
  uint64_t liberado = 0;
  int liberaciones = 0;
  bool liberar_falla = false;
};

void responder_entorno(ArnesSistema& h, Entorno& e) {
  h.en("iat_env", [&e](const Llamada&) { return reinterpret_cast<uint64_t>(e.bloque.data()); });
  h.en("iat_freeenv", [&e](const Llamada& l) -> uint64_t {
    e.liberado = l.a[0];
    ++e.liberaciones;
    return e.liberar_falla ? 0 : 1;
  });
}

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
      EXPECT_EQ(r.valor, nulo()) << c.nombre;
    }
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
    int liberaciones;
  };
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
    EXPECT_EQ(h.llamar("w16b_entorno", {h.cadena("Y")}).fin, kFatal);
  }
  h.en("iat_env", [](const Llamada&) { return 0; });
  EXPECT_EQ(h.llamar("w16b_entorno", {h.cadena("X")}).fin, kFatal);
}

// ---------------------------------------------------------------------------
// Natives 39 and 40: working directory.

TEST(Directorio, Actual) {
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
      std::memcpy(reinterpret_cast<void*>(l.a[1]), c.dir.c_str(), 2 * (c.dir.size() + 1));
      if (c.resultado == 0) h.ultimo_error = 3;
      return c.resultado >= 0 ? static_cast<uint64_t>(c.resultado) : c.dir.size();
    });
    const Resultado r = h.llamar("w16c_cwd", {});
    ASSERT_EQ(r.fin, c.fin) << c.nombre;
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
    bool limpia = tamano == 276;
    for (int k = 4; k < 276; ++k) limpia = limpia && p[k] == 0;
    v.estructura_limpia = limpia;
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
    Version v = c.v;
    responder_version(h, v);
    const Resultado r = h.llamar("w16d_sistema", {entero(c.n)});
    ASSERT_EQ(r.fin, kValor) << c.texto;
    ASSERT_EQ(r.valor.etiqueta, kTagCadena);
    EXPECT_EQ(ArnesSistema::texto(r.valor), c.texto);
    if (c.n == 2 || c.n == 3) {
      EXPECT_TRUE(v.estructura_limpia) << "a zeroed record of 276 bytes";
    } else {
      EXPECT_TRUE(h.llamadas.empty());
    }
    esperar_limpia(h, r, c.texto);
  }
}

TEST(Sistema, EstadoDeRtlGetVersion) {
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
  for (const V& v : {entero(5), entero(-1), entero(INT64_MIN), h.cadena("0"), nulo()}) {
    EXPECT_EQ(h.llamar("w16d_sistema", {v}).fin, kFatal);
    EXPECT_TRUE(h.llamadas.empty());
  }
}

// ---------------------------------------------------------------------------
// Natives 42 and 43: process ids.

TEST(Procesos, Identificadores) {
  ArnesSistema h;
  h.en("iat_pid", [](const Llamada&) { return 0xDEADBEEFFFFFFFFFull; });
  Resultado r = h.llamar("w17a_pid", {});
  ASSERT_EQ(r.fin, kValor);
  EXPECT_EQ(r.valor, entero(0xFFFFFFFFll)) << "the DWORD, zero-extended";
  esperar_limpia(h, r, "w17a_pid");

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

// ---------------------------------------------------------------------------
// Descriptor numbers, through routines of the test built with the helpers.

namespace {

constexpr int64_t kMarcaSocket = -1000;

// prueba:resolver(d) -> the handle, or -6, or the failure code; with
// sockets, 256 to 511 give kMarcaSocket. prueba:libre(desde) -> the index
// or -4.
void rutinas_de_descriptores(zovezodid::BufferCodigo& b) {
  using namespace zovezodid::x64;
  using namespace zovezodid::sistema;
  Ensamblador a(b);
  for (bool con_sockets : {false, true}) {
    a.etiqueta(con_sockets ? "prueba:resolver_sockets" : "prueba:resolver");
    Rutina r(a, 1, kMarcoBasico);
    Local no_abierto = a.local(), socket = a.local();
    SaltosDescriptor s{a_local(no_abierto), std::nullopt, a_local(r.fallo())};
    if (con_sockets) s.socket = socket;
    resolver_descriptor(r, 0, rsi, rbx, s);
    a.mov(rax, rbx);
    devolver_rax_entero(r);
    a.ligar(no_abierto);
    devolver_entero(r, kNoAbierto);
    a.ligar(socket);
    devolver_entero(r, kMarcaSocket);
    r.terminar();
  }
  a.etiqueta("prueba:libre");
  Rutina r(a, 1, kMarcoBasico);
  Local lleno = a.local();
  a.mov(rdi, r.carga(0));
  descriptor_libre(a, rdi, a_local(lleno));
  a.mov(rax, rdi);
  devolver_rax_entero(r);
  a.ligar(lleno);
  devolver_entero(r, kSinEntradaLibre);
  r.terminar();
}

}  // namespace

TEST(Descriptores, Resolver) {
  ArnesSistema h(rutinas_de_descriptores);
  h.fd_table()[5] = 0x1235;
  h.fd_table()[255] = 0x4;
  h.fd_table()[2] = 1;  // closed by the program
  uint64_t pedido = 0;
  uint64_t estandar = 0x700;
  h.en("iat_get", [&](const Llamada& l) {
    pedido = l.a[0];
    return estandar;
  });
  struct Caso {
    int64_t d;
    int fin;
    int64_t esperado;
    const char* rutina = "prueba:resolver";
  } casos[] = {
      {5, kValor, 0x1234},
      {255, kValor, 0x3},
      {4, kValor, -6},
      {3, kValor, -6},
      {2, kValor, -6},
      {256, kValor, -6},
      {511, kValor, -6},
      {2147483647, kValor, -6},
      {2147483648, kFatal, 0},
      {-1, kFatal, 0},
      {256, kValor, kMarcaSocket, "prueba:resolver_sockets"},
      {511, kValor, kMarcaSocket, "prueba:resolver_sockets"},
      {512, kValor, -6, "prueba:resolver_sockets"},
      {5, kValor, 0x1234, "prueba:resolver_sockets"},
  };
  for (const Caso& c : casos) {
    const Resultado r = h.llamar(c.rutina, {entero(c.d)});
    ASSERT_EQ(r.fin, c.fin) << c.d;
    if (c.fin == kValor) {
      EXPECT_EQ(r.valor, entero(c.esperado)) << c.d << " " << c.rutina;
    }
    EXPECT_TRUE(h.llamadas.empty()) << c.d;
  }
  EXPECT_EQ(h.llamar("prueba:resolver", {h.cadena("1")}).fin, kFatal);

  // Standard descriptors: the handle of the moment.
  for (int64_t d : {0, 1}) {
    estandar = 0x700 + static_cast<uint64_t>(d);
    EXPECT_EQ(h.llamar("prueba:resolver", {entero(d)}).valor, entero(static_cast<int64_t>(estandar)));
    EXPECT_EQ(static_cast<int32_t>(pedido), -10 - d);
  }
  estandar = 0;
  EXPECT_EQ(h.llamar("prueba:resolver", {entero(0)}).valor, entero(-6)) << "a null handle";
  estandar = ~uint64_t{0};
  h.ultimo_error = 6;
  EXPECT_EQ(h.llamar("prueba:resolver", {entero(1)}).valor, entero(-6)) << "INVALID_HANDLE_VALUE: the failure code";
  h.ultimo_error = 0;
  EXPECT_EQ(h.llamar("prueba:resolver", {entero(1)}).valor, entero(-1));
}

TEST(Descriptores, ElMasBajoLibre) {
  ArnesSistema h(rutinas_de_descriptores);
  uint64_t* t = h.fd_table();
  EXPECT_EQ(h.llamar("prueba:libre", {entero(3)}).valor, entero(3));
  t[3] = t[4] = t[6] = 9;
  EXPECT_EQ(h.llamar("prueba:libre", {entero(3)}).valor, entero(5));
  EXPECT_EQ(h.llamar("prueba:libre", {entero(6)}).valor, entero(7)) << "the second end above the first";
  for (int k = 3; k < 256; ++k) t[k] = 9;
  t[255] = 0;
  EXPECT_EQ(h.llamar("prueba:libre", {entero(3)}).valor, entero(255));
  t[255] = 9;
  EXPECT_EQ(h.llamar("prueba:libre", {entero(3)}).valor, entero(-4));
  EXPECT_EQ(h.llamar("prueba:libre", {entero(256)}).valor, entero(-4));
}
