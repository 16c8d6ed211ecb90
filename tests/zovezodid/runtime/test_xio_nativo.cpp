// Whole files, arguments, the failure line, line input and canonical paths
// (xio.h) run on this machine against stand-ins for the Windows functions
// (arnes_sistema.h): the arguments they pass, the results they build from
// what Windows answers, their checks and failure codes, and the cases a real
// system hardly produces (a canonical name of an unknown form).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/zovezodid/runtime/arnes_sistema.h"

using namespace prueba_sistema;

namespace {

// Calls the native routines by name with tagged values while lambdas registered through
// ArnesSistema::en answer in place of the Windows functions. Each group keeps a small struct that
// its responder captures by reference: the test sets the answers there before llamar and reads the
// recorded arguments afterwards, so the struct must outlive the calls. Registering a name again
// replaces the earlier answer, which is how failure cases override one function after the
// responder has installed the normal ones. A run ends in a value, in a process exit or in kFatal,
// and the tests check which.
constexpr uint64_t kTagCadena = 3, kTagArreglo = 4;

}  // namespace

// ---------------------------------------------------------------------------
// Natives 10 and 11: whole files.

namespace {

constexpr uint64_t kHandle = 0x1234;

struct ArchivoFalso {
  std::string contenido;  // what ReadFile gives
  std::string escrito;    // what WriteFile received
  // With 0, WriteFile reports success without taking any byte, a case the routine must refuse
  // because repeating the call would make no progress.
  size_t trozo = ~size_t{0};  // most bytes per ReadFile or WriteFile
  uint32_t escribe_de_mas = 0;  // WriteFile reports this many bytes more
  bool cierre_falla = false;
  bool apertura_falla = false;
  int abiertos = 0;
  size_t leido = 0;
  Llamada apertura;
  std::vector<uint64_t> pedidos;  // byte counts asked of ReadFile
};

// Both references are kept inside the lambdas, so h and f must stay alive and in place until the
// last llamar.
void responder_archivo(ArnesSistema& h, ArchivoFalso& f) {
  h.en("iat_open", [&h, &f](const Llamada& l) -> uint64_t {
    f.apertura = l;
    if (f.apertura_falla) {
      // Windows reports a failed open with all ones and the reason in the last error; 2 is file
      // not found.
      h.ultimo_error = 2;
      return ~uint64_t{0};
    }
    ++f.abiertos;
    return kHandle;
  });
  h.en("iat_read", [&f](const Llamada& l) -> uint64_t {
    EXPECT_EQ(l.a[0], kHandle);
    EXPECT_EQ(l.a[4], 0u) << "no overlapped structure";
    // The byte count is a 32-bit argument, so only its low half is meaningful; the upper bits of
    // the slot are dropped before it is used.
    f.pedidos.push_back(static_cast<uint32_t>(l.a[2]));
    // The smallest of the request, the chunk limit and what remains. At the end this is 0 while
    // the call still returns 1, which is how ReadFile signals end of file.
    const size_t n = std::min({static_cast<size_t>(static_cast<uint32_t>(l.a[2])), f.trozo, f.contenido.size() - f.leido});
    std::memcpy(reinterpret_cast<void*>(l.a[1]), f.contenido.data() + f.leido, n);
    f.leido += n;
    *reinterpret_cast<uint32_t*>(l.a[3]) = static_cast<uint32_t>(n);
    return 1;
  });
  h.en("iat_write", [&f](const Llamada& l) -> uint64_t {
    EXPECT_EQ(l.a[0], kHandle);
    EXPECT_EQ(l.a[4], 0u) << "no overlapped structure";
    // Only n bytes are kept, but the reported count may be higher through escribe_de_mas, which
    // lets a test claim 4 bytes written out of 3.
    const size_t n = std::min(static_cast<size_t>(static_cast<uint32_t>(l.a[2])), f.trozo);
    f.escrito.append(reinterpret_cast<const char*>(l.a[1]), n);
    *reinterpret_cast<uint32_t*>(l.a[3]) = static_cast<uint32_t>(n) + f.escribe_de_mas;
    return 1;
  });
  h.en("iat_close", [&f](const Llamada& l) -> uint64_t {
    EXPECT_EQ(l.a[0], kHandle);
    // The count drops even when the close is set to fail, so abiertos shows that the call was
    // made, not that it succeeded.
    --f.abiertos;
    return f.cierre_falla ? 0 : 1;
  });
}

}  // namespace

TEST(ArchivoEntero, Escritura) {
  // Short writes must be continued from where they stopped: with a chunk of 3 the 11 bytes go out
  // as 3, 3, 3 and 2, and the joined text must still match.
  for (size_t trozo : {~size_t{0}, size_t{3}, size_t{1}}) {
    ArnesSistema h;
    ArchivoFalso f;
    f.trozo = trozo;
    responder_archivo(h, f);
    const std::string datos = std::string("hola\0mundo\xFF", 11);
    // The path literal is split after \xAD because the d and a that follow are hexadecimal digits
    // and would be read as part of the escape.
    const Resultado r = h.llamar("xio_write", {h.cadena("sal\xC3\xAD" "da.bin"), h.cadena(datos)});
    ASSERT_EQ(r.fin, kValor);
    EXPECT_EQ(r.valor, entero(11));
    EXPECT_EQ(f.escrito, datos);
    EXPECT_EQ(f.abiertos, 0);
    // Read through the pointer saved at the open, after the routine has returned, so the converted
    // path must still be intact in memory by then.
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
  // Empty data means no iat_write at all, yet the file is still opened and closed, so an empty
  // file is created or an old one truncated.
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
    // Runs after responder_archivo on purpose: a case that registers its own iat_write would
    // otherwise be overwritten by the normal answer.
    c.preparar(f, h);
    EXPECT_EQ(h.llamar("xio_write", {h.cadena("f"), h.cadena("abc")}).fin, kFatal) << c.nombre;
  }
  // datos is checked first, before the path is even converted.
  ArnesSistema h;
  EXPECT_EQ(h.llamar("xio_write", {entero(1), entero(2)}).fin, kFatal);
  EXPECT_TRUE(h.llamadas.empty());
  // An empty path is refused up front; not even the conversion to UTF-16 is called.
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
    // Strings carry a newline right after their last byte, outside their length. The empty string
    // below has to keep this rule too.
    EXPECT_EQ(ArnesSistema::byte_tras(r.valor), '\n');
    // For 9 bytes this is 33 / 16 = 2 blocks of 16, plus 32, so 64 bytes in all; the 15 rounds the
    // size up to a whole block.
    EXPECT_EQ(r.asignado, 32u + ((9 + 9 + 15) / 16) * 16);
    EXPECT_EQ(static_cast<uint32_t>(f.apertura.a[1]), 0x80000000u) << "GENERIC_READ";
    EXPECT_EQ(static_cast<uint32_t>(f.apertura.a[2]), 1u);
    EXPECT_EQ(static_cast<uint32_t>(f.apertura.a[4]), 3u) << "OPEN_EXISTING";
    EXPECT_EQ(static_cast<uint32_t>(f.apertura.a[5]), 0x80u);
    // The first request is one byte more than the 16 MiB limit, so that a file over the limit can
    // be told from one exactly at it. After 4 bytes have arrived, 16777213 remain to be asked for.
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
  // The limit is inclusive. Sixteen reads of 1 MiB bring in the whole of the first file and leave
  // one byte of room; the second file has a byte to put there and must fail.
  for (size_t n : {size_t{16777216}, size_t{16777217}}) {
    ArnesSistema h;
    ArchivoFalso f;
    f.contenido.assign(n, 'z');
    // A different last byte shows that the tail of the file arrived and ended up in the last
    // position.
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
    // With three readable bytes everything but the altered step works, so the fatal end comes from
    // that step. A failed close or buffer release is fatal even though the text has already been
    // read.
    f.contenido = "abc";
    responder_archivo(h, f);
    c.preparar(f, h);
    EXPECT_EQ(h.llamar("xio_read", {h.cadena("f")}).fin, kFatal) << c.nombre;
  }
  ArnesSistema h;
  // A value that is not a string is refused before any Windows function is called.
  EXPECT_EQ(h.llamar("xio_read", {V{0, 5}}).fin, kFatal);
  EXPECT_TRUE(h.llamadas.empty());
}

// ---------------------------------------------------------------------------
// Native 12: arguments.

namespace {

// GetCommandLineW and CommandLineToArgvW giving these elements.
struct Linea {
  std::vector<std::u16string> elementos;
  // Rebuilt on each iat_argv call from elementos, so a case may still change the elements after
  // the responder is installed. The pointers hold only while those strings are left alone.
  std::vector<const char16_t*> punteros;
  // The marker is -2 because 0 and -1 are themselves answers that the tests need to give.
  int32_t cuenta = -2;  // -2: the number of elements
  uint64_t liberada = 0;
  // LocalFree returns null on success, so any other value here simulates a failure.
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
  // The program name is dropped, and the capacity is the number of remaining arguments but at
  // least 4: none and three both give 4, five give 5. In the last case a surrogate pair must
  // become one four-byte sequence.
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
    // The list has to be released through exactly the pointer that iat_argv returned, once its
    // texts have been copied.
    EXPECT_EQ(l.liberada, reinterpret_cast<uint64_t>(l.punteros.data()));
    esperar_limpia(h, r, "wsys_args");
  }
}

TEST(Argumentos, Limites) {
  // The limit counts the program name: 32768 elements are accepted and give 32767 arguments, while
  // one element more is fatal.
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
    // One valid argument is the base that each case spoils in one respect. The lone surrogate
    // 0xDFFF has no UTF-8 form, so it must end the run instead of being replaced by another
    // character.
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

// Each write is kept as its own element, so the tests see where one call ends and the next begins,
// not just the joined text.
struct Consola {
  std::vector<std::string> escrituras;
  uint64_t handle = kError;
  bool corta = false;
};

void responder_consola(ArnesSistema& h, Consola& c) {
  h.en("iat_get", [&c](const Llamada& l) -> uint64_t {
    // -12 is the standard error handle; the failure line must not go to standard output.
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
  // The message stops at its first zero byte, so x, zero, y prints just x. When nothing is left,
  // the middle write is skipped and not made with length 0. Bytes that are not valid UTF-8, such
  // as 0xFF, pass through unchanged.
  for (const Caso& c : casos) {
    for (bool desalinear : {false, true}) {
      ArnesSistema h;
      Consola k;
      responder_consola(h, k);
      const Resultado r = h.llamar("wsys_fail", {h.cadena(c.mensaje)}, desalinear);
      // The routine does not return to its caller: it ends the process with status 1.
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
  // If the line cannot be delivered the run ends in kFatal, not in the normal exit with status 1.
  // One byte missing from a write is enough; the rest is not sent again.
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

// leidos is kept between calls, so several wsys_line calls in a row walk through the same input.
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
    // The end can be reported in two ways, a successful read of 0 bytes or a failure with
    // error_fin, and it is reported again on every later call.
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
  // Only the newline is removed: a carriage return before it stays, as in ab\r, and a zero byte is
  // ordinary text. A last line without newline is still delivered. Error 109, a broken pipe,
  // counts as end of input.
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
    // After the last line the result is null, not an empty string, which lets a program tell the
    // end of input from a blank line.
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
  // Seven letters and the newline make 8. Anything read beyond that would be lost to the next
  // reader of the same input.
  EXPECT_EQ(e.leidos, 8u);
}

TEST(LineaDeEntrada, Fatal) {
  {
    ArnesSistema h;
    EntradaFalsa e;
    e.bytes = "ab";
    // Unlike 109, an invalid handle error is a real failure: the two bytes already read are not
    // returned as a line.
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
    // The newline does not count towards the limit, so 16777216 letters followed by it are
    // accepted and one letter more is fatal.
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
  // Separate from nombre so that a test can claim a failure with 0, or a length that does not fit,
  // while the buffer still holds a valid name.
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
    // The size is a 64-bit value written through the pointer, so eight bytes are copied.
    std::memcpy(reinterpret_cast<void*>(l.a[1]), &c.tamano, 8);
    return 1;
  });
  h.en("iat_finalpath", [&c](const Llamada& l) -> uint64_t {
    c.pedido = l;
    // Copies the terminator as well, two bytes per unit, but the returned length leaves it out, as
    // Windows does on success.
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
    // The name must be written straight into the harness's scratch area, and the size passed is in
    // UTF-16 units, not bytes.
    EXPECT_EQ(k.pedido.a[1], reinterpret_cast<uint64_t>(h.path_scratch()));
    EXPECT_EQ(static_cast<uint32_t>(k.pedido.a[2]), 4096u);
    EXPECT_EQ(static_cast<uint32_t>(k.pedido.a[3]), 0u);
    EXPECT_EQ(k.abiertos, 0);
    esperar_limpia(h, r, c.esperado);
  }
}

TEST(RutaCanonica, Fatal) {
  // In UTF-8 this is 3 bytes for the drive part and 2 for each of the 2047 letters, 4097 in all,
  // although the UTF-16 name fits easily in the buffer.
  const std::u16string mas_de_4096_bytes = u"\\\\?\\C:\\" + std::u16string(2047, u'\u00e9');
  // The defaults describe an ordinary small file on disk, so each case departs from them in a
  // single point. Type 1 is a disk file.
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
  // The size limit is inclusive, in contrast to the case above that is one byte larger.
  k.tamano = 16777216;
  responder_canonico(h, k);
  EXPECT_EQ(h.llamar("wsys_path", {h.cadena("f")}).fin, kValor) << "exactly 16 MiB";
  // Replaces just the open; the other answers stay valid, so the failed open alone explains the
  // fatal end.
  h.en("iat_open", [](const Llamada&) { return ~uint64_t{0}; });
  EXPECT_EQ(h.llamar("wsys_path", {h.cadena("f")}).fin, kFatal) << "cannot open";
}
