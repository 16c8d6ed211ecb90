// The routines of child processes, pipes and signals on this machine against
// stand-ins for the Windows functions (arnes_procesos.h): the exact command
// line and the arguments of every call, the clean-up on each failure, the
// tables, and the failures that wine does not produce.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/zovezodid/runtime/arnes_procesos.h"

using namespace prueba_sistema;

namespace {

// Calls each routine by its label inside a harness whose Windows functions are handlers registered
// per slot name, then checks the result, the recorded calls and the tables. Arranque registers
// handlers with which a start succeeds; a test that needs a failure registers another handler for
// that slot before the call. Handlers read arguments from c.a and write through the pointers in
// them, as Windows would. The tables persist between calls on one harness, while the record of
// calls holds just the latest one, so tests that need a clean table build a new harness.
constexpr uint64_t kPid = 4242, kProceso = 0x7000, kHilo = 0x7004;
constexpr int64_t kMenosUno = -1;

// A harness whose Windows functions let a start succeed: the copies are
// 0x1000 + the handle, the attribute list needs 48 bytes, and the child gets
// kPid, kProceso and kHilo. What the calls received is kept.
struct Arranque {
  ArnesProcesos h;
  std::u16string aplicacion, linea;
  // The three handles of the attribute list, in the order input, output, error.
  uint64_t copias[3] = {};
  // Size that the first call for the attribute list reports; the limits are tested by changing it
  // before the start.
  uint64_t tamano_lista = 48;
  // Handles passed to CloseHandle, in call order, so that a test can check the order of the
  // clean-up too.
  std::vector<uint64_t> cerrados;
  uint64_t inicio[14] = {};  // STARTUPINFOEXW as CreateProcessW saw it

  Arranque() {
    // Adding 0x1000 keeps a copy distinct from its original: handle 0x500 gives 0x1500. A routine
    // that passed on or closed the original would show up in the checks.
    h.en("iat_duplicate", [](const Llamada& c) {
      *reinterpret_cast<uint64_t*>(c.a[3]) = 0x1000 + c.a[1];
      return 1;
    });
    h.en("iat_attrinit", [this](const Llamada& c) -> uint64_t {
      // The call with a null list only asks for the size. It fails with 122 even when all is well,
      // as the real function does, so the routine must go by the size and not by the result.
      if (c.a[0] == 0) {
        *reinterpret_cast<uint64_t*>(c.a[3]) = tamano_lista;
        h.ultimo_error = 122;
        return 0;
      }
      return 1;
    });
    h.en("iat_attrupdate", [this](const Llamada& c) {
      // Taken during the call, because the array is the routine's own memory and need not outlive
      // it.
      std::memcpy(copias, reinterpret_cast<const void*>(c.a[3]), sizeof copias);
      return 1;
    });
    h.en("iat_attrdelete", [](const Llamada&) { return 0; });
    h.en("iat_createproc", [this](const Llamada& c) {
      aplicacion = ArnesSistema::texto16(c.a[0]);
      linea = ArnesSistema::texto16(c.a[1]);
      // The startup structure and the process information are the ninth and tenth arguments, which
      // the harness hands over apart from c.a.
      std::memcpy(inicio, reinterpret_cast<const void*>(h.noveno), sizeof inicio);
      auto* pi = reinterpret_cast<uint64_t*>(h.decimo);
      pi[0] = kProceso;
      pi[1] = kHilo;
      // With 77 in the upper half, a routine that read 64 bits instead of 32 would not return
      // 4242.
      pi[2] = kPid | (uint64_t{77} << 32);  // dwThreadId follows the id
      return 1;
    });
    h.en("iat_close", [this](const Llamada& c) {
      cerrados.push_back(c.a[0]);
      return 1;
    });
  }

  // Each -1 asks for the program's own standard handle at that position; other values are
  // descriptors.
  V estandar(int64_t a = -1, int64_t b = -1, int64_t c = -1) {
    return h.arreglo({entero(a), entero(b), entero(c)});
  }
  Resultado iniciar(std::string_view programa, const std::vector<std::string>& argumentos, V estandar_) {
    std::vector<V> args;
    for (const std::string& x : argumentos) args.push_back(h.cadena(x));
    return h.llamar("w17b_iniciar17", {h.cadena(programa), h.arreglo(args), estandar_});
  }
  Resultado iniciar(std::string_view programa, const std::vector<std::string>& argumentos = {}) {
    return iniciar(programa, argumentos, estandar());
  }
};

std::u16string u(std::string_view s) { return utf16(s); }

}  // namespace

// ---------------------------------------------------------------------------
// The command line.

TEST(LineaDeOrden, CitaCadaArgumento) {
  struct Caso {
    std::string argumento, citado;
  } casos[] = {
      {"a\"b", "\"a\\\"b\""},
      {"a\\", "\"a\\\\\""},
      {"a\\\\\"b", "\"a\\\\\\\\\\\"b\""},
      {"a\\b", "\"a\\b\""},
      {"", "\"\""},
      {"con blanco\ty tab", "\"con blanco\ty tab\""},
      {"\\\\srv\\dir\\", "\"\\\\srv\\dir\\\\\""},
      {"\"", "\"\\\"\""},
      {"\\\"", "\"\\\\\\\"\""},
      {"x\\\\", "\"x\\\\\\\\\""},
      {"\xC3\xB1\xF0\x9F\x98\x80", "\"\xC3\xB1\xF0\x9F\x98\x80\""},
  };
  for (const Caso& c : casos) {
    Arranque s;
    const Resultado r = s.iniciar("C:/t/p.exe", {c.argumento});
    EXPECT_EQ(r.valor, entero(kPid)) << c.argumento;
    EXPECT_EQ(s.linea, u("\"C:/t/p.exe\" " + c.citado)) << c.argumento;
    esperar_limpia(s.h, r, c.argumento);
  }
}

TEST(LineaDeOrden, ProgramaYVariosArgumentos) {
  Arranque s;
  Resultado r = s.iniciar("C:/t/p.exe");
  EXPECT_EQ(r.valor, entero(kPid));
  EXPECT_EQ(s.aplicacion, u("C:/t/p.exe"));
  EXPECT_EQ(s.linea, u("\"C:/t/p.exe\""));
  Arranque t;
  r = t.iniciar("C:/t/p.exe", {"x", ""});
  EXPECT_EQ(t.linea, u("\"C:/t/p.exe\" \"x\" \"\""));
  // The program is quoted like an argument; the application name is the
  // path as given.
  Arranque v;
  // The trailing backslash is doubled on the line, where the closing quote follows, but not in the
  // application name, which has no quotes.
  r = v.iniciar("dir con\\blanco\\", {"y"});
  EXPECT_EQ(v.aplicacion, u("dir con\\blanco\\"));
  EXPECT_EQ(v.linea, u("\"dir con\\blanco\\\\\" \"y\""));
  esperar_limpia(v.h, r);
}

TEST(LineaDeOrden, LimiteDe32767Unidades) {
  // "p.exe" quoted takes 7 units; an argument of L plain bytes L + 3.
  const std::string programa = "p.exe";
  std::vector<std::string> justos(7, std::string(4095, 'b'));
  // L + 3 is the blank and two quotes. Seven arguments of 4095 take 7 * 4098 = 28686 units, so the
  // last one has 32767 - 7 - 28686 - 3 = 4071 bytes and fills the line exactly.
  justos.push_back(std::string(32767 - 7 - 7 * 4098 - 3, 'c'));
  {
    Arranque s;
    const Resultado r = s.iniciar(programa, justos);
    EXPECT_EQ(r.valor, entero(kPid));
    EXPECT_EQ(s.linea.size(), 32767u);
    esperar_limpia(s.h, r);
  }
  {
    std::vector<std::string> uno_mas = justos;
    uno_mas.back() += 'c';
    Arranque s;
    const Resultado r = s.iniciar(programa, uno_mas);
    EXPECT_EQ(r.valor, entero(-206));
    // Nothing was created: no Windows call but the conversions.
    for (const std::string& l : s.h.secuencia()) EXPECT_EQ(l, "iat_utf");
    esperar_limpia(s.h, r);
  }
  {
    // A full line leaves no room for the blank before one more argument.
    std::vector<std::string> blanco = justos;
    blanco.push_back("");
    Arranque s;
    const Resultado r = s.iniciar(programa, blanco);
    EXPECT_EQ(r.valor, entero(-206));
    esperar_limpia(s.h, r);
  }
  {
    // Doubled backslashes before the closing quote count.
    std::vector<std::string> barras = justos;
    // The byte count stays the same, but the last backslash takes two units, which makes 32768.
    barras.back().back() = '\\';
    Arranque s;
    EXPECT_EQ(s.iniciar(programa, barras).valor, entero(-206));
  }
}

// ---------------------------------------------------------------------------
// The calls of a start and the clean-up.

TEST(Iniciar, LlamadasDeUnArranqueCorrecto) {
  Arranque s;
  // The low bit marks the entry as in use and the rest is the handle, so 0x501 must reach
  // DuplicateHandle as 0x500.
  s.h.fd_table()[7] = 0x501;
  // Covers three ways to name a handle: an open descriptor from the table, -1, and the standard
  // descriptor 2 by number. The last two both go through GetStdHandle, which is why the sequence
  // has two iat_get and not three.
  const Resultado r = s.iniciar("p.exe", {"a"}, s.estandar(7, -1, 2));
  ASSERT_EQ(r.fin, kValor);
  EXPECT_EQ(r.valor, entero(kPid));
  EXPECT_EQ(s.h.secuencia(),
            (std::vector<std::string>{"iat_utf", "iat_utf", "iat_duplicate", "iat_get", "iat_duplicate",
                                      "iat_get", "iat_duplicate", "iat_attrinit", "iat_attrinit",
                                      "iat_attrupdate", "iat_createproc", "iat_close", "iat_attrdelete",
                                      "iat_close", "iat_close", "iat_close"}));
  const auto& ll = s.h.llamadas;
  // DuplicateHandle(current, handle, current, &copy, 0, TRUE, SAME_ACCESS).
  const uint64_t originales[3] = {0x500, 0x101, 0x102};
  for (int i = 0; i < 3; ++i) {
    // Calls 0 and 1 are the conversions. The copies are calls 2, 4 and 6, with the GetStdHandle
    // calls for output and error at 3 and 5 between them.
    const Llamada& d = ll[i == 0 ? 2 : 2 + 2 * i];
    EXPECT_EQ(d.a[0], uint64_t(kMenosUno));
    EXPECT_EQ(d.a[1], originales[i]);
    EXPECT_EQ(d.a[2], uint64_t(kMenosUno));
    // Only the low half is compared for 32-bit parameters, since the Windows calling convention
    // leaves the upper half undefined.
    EXPECT_EQ(static_cast<uint32_t>(d.a[4]), 0u);
    EXPECT_EQ(static_cast<uint32_t>(d.a[5]), 1u);
    EXPECT_EQ(static_cast<uint32_t>(d.a[6]), 2u);
    EXPECT_EQ(s.copias[i], 0x1000 + originales[i]);
  }
  // GetStdHandle takes -10 minus the descriptor: -11 for output, -12 for error.
  EXPECT_EQ(static_cast<int32_t>(ll[3].a[0]), -11);
  EXPECT_EQ(static_cast<int32_t>(ll[5].a[0]), -12);
  // InitializeProcThreadAttributeList(null, 1, 0, &size), then the list.
  EXPECT_EQ(ll[7].a[0], 0u);
  EXPECT_EQ(static_cast<uint32_t>(ll[7].a[1]), 1u);
  EXPECT_EQ(static_cast<uint32_t>(ll[7].a[2]), 0u);
  EXPECT_NE(ll[8].a[0], 0u);
  EXPECT_EQ(static_cast<uint32_t>(ll[8].a[1]), 1u);
  // The second call gets the same size variable that the first one filled in.
  EXPECT_EQ(ll[8].a[3], ll[7].a[3]);
  // UpdateProcThreadAttribute(list, 0, HANDLE_LIST, copies, 24, null, null).
  EXPECT_EQ(ll[9].a[0], ll[8].a[0]);
  EXPECT_EQ(static_cast<uint32_t>(ll[9].a[1]), 0u);
  EXPECT_EQ(ll[9].a[2], 0x20002u);
  // Three handles of 8 bytes. The child is started with inheritance on, and this list restricts it
  // to these three, so other inheritable handles of the parent do not leak into it.
  EXPECT_EQ(ll[9].a[4], 24u);
  EXPECT_EQ(ll[9].a[5], 0u);
  EXPECT_EQ(ll[9].a[6], 0u);
  // CreateProcessW(name, line, null, null, TRUE, EXTENDED_STARTUPINFO, null, null, ...).
  const Llamada& c = ll[10];
  EXPECT_EQ(c.a[0], reinterpret_cast<uint64_t>(s.h.path_scratch()));
  EXPECT_EQ(c.a[2], 0u);
  EXPECT_EQ(c.a[3], 0u);
  EXPECT_EQ(static_cast<uint32_t>(c.a[4]), 1u);
  // Without this flag Windows would not look at the attribute list behind the plain startup
  // structure.
  EXPECT_EQ(static_cast<uint32_t>(c.a[5]), 0x80000u);
  EXPECT_EQ(c.a[6], 0u);
  EXPECT_EQ(c.a[7], 0u);
  // STARTUPINFOEXW: cb 112, STARTF_USESTDHANDLES, the copies, the list.
  EXPECT_EQ(static_cast<uint32_t>(s.inicio[0]), 112u);
  EXPECT_EQ(s.inicio[1], 0u);
  EXPECT_EQ(s.inicio[2], 0u);
  EXPECT_EQ(s.inicio[3], 0u);
  EXPECT_EQ(s.inicio[4], 0u);
  EXPECT_EQ(s.inicio[5], 0u);
  EXPECT_EQ(s.inicio[6], 0u);
  // dwFlags lies at byte 60, the upper half of the eighth word, so the flag 0x100 appears shifted
  // by 32. The lower half is dwFillAttribute and stays 0.
  EXPECT_EQ(s.inicio[7], uint64_t{0x100} << 32);
  EXPECT_EQ(s.inicio[8], 0u);
  EXPECT_EQ(s.inicio[9], 0u);
  // The standard handles start at byte 80, word 10. They must be the copies, because only handles
  // named in the list are inherited.
  EXPECT_EQ(s.inicio[10], 0x1500u);
  EXPECT_EQ(s.inicio[11], 0x1101u);
  EXPECT_EQ(s.inicio[12], 0x1102u);
  EXPECT_EQ(s.inicio[13], ll[8].a[0]);
  // The thread handle, the list, then the copies from the last.
  EXPECT_EQ(s.cerrados, (std::vector<uint64_t>{kHilo, 0x1102, 0x1101, 0x1500}));
  EXPECT_EQ(ll[12].a[0], ll[8].a[0]);
  // An entry is two words, the process id and then the handle.
  EXPECT_EQ(s.h.proc_table()[0], kPid);
  EXPECT_EQ(s.h.proc_table()[1], kProceso);
  esperar_limpia(s.h, r);
}

TEST(Iniciar, FallosDevuelvenSuCodigoYLimpian) {
  struct Caso {
    const char* nombre;
    const char* falla;       // the slot that fails
    int vez;                 // at its n-th call (1 is the first)
    uint32_t error;          // GetLastError afterwards
    // The negated error, or -1 when the error is 0, so that a failure never comes back as 0.
    int64_t codigo;
    // Only copies made before the failure are closed. When the third one fails, these are two:
    // 0x1101, then 0x1100.
    int copias_cerradas;
    // The list may be deleted only once it was initialised, so this is true from the attribute
    // update on.
    bool lista_borrada;
  } casos[] = {
      {"primera copia", "iat_duplicate", 1, 6, -6, 0, false},
      {"tercera copia", "iat_duplicate", 3, 5, -5, 2, false},
      {"copia sin error", "iat_duplicate", 2, 0, -1, 1, false},
      {"lista", "iat_attrinit", 2, 8, -8, 3, false},
      {"atributo", "iat_attrupdate", 1, 87, -87, 3, true},
      {"proceso", "iat_createproc", 1, 2, -2, 3, true},
      {"proceso sin error", "iat_createproc", 1, 0, -1, 3, true},
  };
  for (const Caso& c : casos) {
    Arranque s;
    int vez = 0;
    int borradas = 0;
    s.h.en("iat_attrdelete", [&](const Llamada&) {
      ++borradas;
      return 0;
    });
    const std::string falla = c.falla;
    // Copies before the failing one must still succeed and deliver a handle. The other slots fail
    // at the first call that gets past the size query, so their empty handler is never invoked.
    auto previo = falla == "iat_duplicate" ? Manejador([](const Llamada& l) {
      *reinterpret_cast<uint64_t*>(l.a[3]) = 0x1000 + l.a[1];
      return 1;
    })
                                           : Manejador();
    s.h.en(c.falla, [&, previo](const Llamada& l) -> uint64_t {
      ++vez;
      // The size query has to be answered normally here, or the row would test a missing size
      // instead of a failed initialisation.
      if (falla == "iat_attrinit" && l.a[0] == 0) {
        *reinterpret_cast<uint64_t*>(l.a[3]) = 48;
        return 0;
      }
      if (falla == "iat_attrinit") vez = 2;
      if (vez == c.vez) {
        s.h.ultimo_error = c.error;
        return 0;
      }
      return previo(l);
    });
    const Resultado r = s.iniciar("p.exe", {"a"});
    EXPECT_EQ(r.valor, entero(c.codigo)) << c.nombre;
    EXPECT_EQ(borradas, c.lista_borrada ? 1 : 0) << c.nombre;
    std::vector<uint64_t> esperados;
    // Copies are closed from the last to the first. No thread handle is expected, since no process
    // came into being.
    for (int i = c.copias_cerradas - 1; i >= 0; --i) esperados.push_back(0x1100 + static_cast<uint64_t>(i));
    EXPECT_EQ(s.cerrados, esperados) << c.nombre;
    EXPECT_EQ(s.h.proc_table()[1], 0u) << c.nombre;
    esperar_limpia(s.h, r, c.nombre);
  }
}

TEST(Iniciar, TamanoDeLaListaDeAtributos) {
  // 1024 is the largest size accepted and 1025 the first one refused, while 0 means that the query
  // gave no size.
  for (uint64_t tamano : {0ull, 1025ull, 1024ull}) {
    Arranque s;
    s.tamano_lista = tamano;
    s.h.ultimo_error = 0;
    const Resultado r = s.iniciar("p.exe");
    if (tamano == 1024) {
      EXPECT_EQ(r.valor, entero(kPid));
      continue;
    }
    // 0: the failure code of the call (122 here); above 1024: -206. The list
    // was never initialised, the copies are closed.
    EXPECT_EQ(r.valor, entero(tamano == 0 ? -122 : -206)) << tamano;
    EXPECT_EQ(s.cerrados, (std::vector<uint64_t>{0x1102, 0x1101, 0x1100})) << tamano;
    for (const std::string& l : s.h.secuencia()) EXPECT_NE(l, "iat_attrdelete");
    esperar_limpia(s.h, r);
  }
}

TEST(Iniciar, DescriptoresEstandar) {
  struct Caso {
    const char* nombre;
    int64_t d;
    // The low bit decides. For descriptors 0 to 2 an entry of 0 stands for the handle from
    // GetStdHandle, while 1 means in use without a handle, that is closed. For higher descriptors
    // 0 means free.
    uint64_t entrada;       // fd_table[d] before
    // Both null and all ones, the invalid handle value, are refused like a closed descriptor.
    uint64_t std_handle;    // what GetStdHandle gives
    int64_t codigo;         // 0: started
  } casos[] = {
      {"fichero", 9, 0x801, 0x100, 0},
      {"libre", 9, 0, 0x100, -6},
      {"256", 256, 0, 0x100, -6},
      {"2147483647", 2147483647, 0, 0x100, -6},
      {"estandar cerrado", 1, 1, 0x100, -6},
      {"estandar nulo", 1, 0, 0, -6},
      {"estandar invalido", 1, 0, ~uint64_t{0}, -6},
  };
  for (const Caso& c : casos) {
    Arranque s;
    // 256 and 2147483647 lie beyond the table, so the test must not write there, and the routine
    // has to refuse them by range.
    if (c.d < 256) s.h.fd_table()[c.d] = c.entrada;
    s.h.en("iat_get", [&](const Llamada& l) {
      // Only standard output, -11, gets the value of the case. Input and error keep a good handle,
      // so the failure comes from the middle position, after one copy exists.
      return static_cast<int32_t>(l.a[0]) == -11 ? c.std_handle : uint64_t{0x100};
    });
    s.h.ultimo_error = 6;
    const Resultado r = s.iniciar("p.exe", {}, s.estandar(-1, c.d, -1));
    if (c.codigo == 0) {
      EXPECT_EQ(r.valor, entero(kPid)) << c.nombre;
      // Entry 0x801 is handle 0x800, whose copy is 0x1800.
      EXPECT_EQ(s.copias[1], 0x1800u) << c.nombre;
    } else {
      EXPECT_EQ(r.valor, entero(c.codigo)) << c.nombre;
      // The copy of standard input is closed again.
      EXPECT_EQ(s.cerrados, (std::vector<uint64_t>{0x1100})) << c.nombre;
    }
    esperar_limpia(s.h, r, c.nombre);
  }
}

TEST(Iniciar, TablaDeProcesos) {
  Arranque s;
  uint64_t* t = s.h.proc_table();
  // Entries with a handle are taken; the lowest free one is used.
  for (int i = 0; i < 255; ++i) t[2 * i + 1] = 0x9000 + static_cast<uint64_t>(i);
  t[2 * 3 + 1] = 0;
  EXPECT_EQ(s.iniciar("p.exe").valor, entero(kPid));
  EXPECT_EQ(t[6], kPid);
  EXPECT_EQ(t[7], kProceso);
  EXPECT_EQ(s.iniciar("p.exe").valor, entero(kPid));
  // Entry 3 is taken again by now, so the second start gets the last entry, 255.
  EXPECT_EQ(t[2 * 255 + 1], kProceso);
  // Full: -4 before any handle is copied.
  const Resultado r = s.iniciar("p.exe");
  EXPECT_EQ(r.valor, entero(-4));
  // The paths and arguments are converted before the search for a free entry, hence these calls
  // and no others.
  for (const std::string& l : s.h.secuencia()) EXPECT_EQ(l, "iat_utf");
  esperar_limpia(s.h, r);
}

TEST(Iniciar, ComprobacionDeLaPila) {
  Arranque s;
  EXPECT_EQ(s.iniciar("p.exe").fin, kValor);
  // The stack pointer at entry is known only after a run, so the first start measures it and the
  // limits are set relative to it.
  const uint64_t entrada = s.h.pila_entrada;
  // The routine asks for 81952 bytes below its entry. A limit exactly that far down still passes,
  // and one byte higher ends the program.
  s.h.limite_pila = entrada - 81952;
  EXPECT_EQ(s.iniciar("p.exe").fin, kValor);
  // The limit for the third start is computed from the first entry address, which only holds if
  // later calls enter at the same one.
  ASSERT_EQ(s.h.pila_entrada, entrada);
  s.h.limite_pila = entrada - 81952 + 1;
  const Resultado r = s.iniciar("p.exe");
  EXPECT_EQ(r.fin, kFatal);
  EXPECT_TRUE(s.h.llamadas.empty());
}

TEST(Iniciar, ContratosAntesDeCualquierLlamada) {
  struct Caso {
    const char* nombre;
    // The arguments are built by a function because their values live in the harness of the case,
    // which does not exist yet when the table is set up.
    std::function<std::vector<V>(Arranque&)> args;
  } casos[] = {
      {"estandar con un nulo", [](Arranque& s) {
         return std::vector<V>{s.h.cadena("p"), s.h.arreglo({}), s.h.arreglo({entero(-1), nulo(), entero(-1)})};
       }},
      {"estandar -2", [](Arranque& s) {
         return std::vector<V>{s.h.cadena("p"), s.h.arreglo({}), s.estandar(-1, -1, -2)};
       }},
      {"programa con byte 0", [](Arranque& s) {
         // The explicit length keeps the zero byte; from a plain literal the string would end
         // before it.
         return std::vector<V>{s.h.cadena(std::string("p\0", 2)), s.h.arreglo({}), s.estandar()};
       }},
      {"argumento real", [](Arranque& s) {
         return std::vector<V>{s.h.cadena("p"), s.h.arreglo({s.h.cadena("a"), real_bits(0)}), s.estandar()};
       }},
      {"argumento con byte 0 al final", [](Arranque& s) {
         return std::vector<V>{s.h.cadena("p"), s.h.arreglo({s.h.cadena(std::string("ab\0", 3))}),
                               s.estandar()};
       }},
  };
  for (const Caso& c : casos) {
    Arranque s;
    const Resultado r = s.h.llamar("w17b_iniciar17", c.args(s));
    EXPECT_EQ(r.fin, kFatal) << c.nombre;
    EXPECT_TRUE(s.h.llamadas.empty()) << c.nombre;
  }
  // The byte sum is tested after each argument: a 17th argument of 4095
  // bytes after a programa of 3071 ends the program even though the 18th
  // would break nothing else.
  Arranque s;
  // A string counts one byte more than its length: 3072 + 17 * 4096 = 72704, above the limit of
  // 68608, which 16 such arguments would meet exactly.
  std::vector<V> args(17, s.h.cadena(std::string(4095, 'a')));
  args.push_back(entero(1));
  const Resultado r = s.h.llamar("w17b_iniciar17", {s.h.cadena(std::string(3071, 'p')), s.h.arreglo(args), s.estandar()});
  EXPECT_EQ(r.fin, kFatal);
}

// ---------------------------------------------------------------------------
// Waiting.

TEST(Esperar, EstadosYTabla) {
  ArnesProcesos h;
  uint64_t* t = h.proc_table();
  // A freed entry with the same id is skipped; the first match is used.
  t[0] = 50;
  t[1] = 0;
  t[2] = 50;
  t[3] = 0x600;
  t[4] = 50;
  t[5] = 0x601;
  // Only the low eight bits are returned: 0x1FF gives 0xFF, which is 255.
  uint32_t estado = 0x1FF;
  std::vector<uint64_t> cerrados;
  h.en("iat_waitproc", [](const Llamada& c) {
    // The wait has no time limit.
    EXPECT_EQ(static_cast<uint32_t>(c.a[1]), 0xFFFFFFFFu);
    return 0;
  });
  h.en("iat_exitcode", [&](const Llamada& c) {
    *reinterpret_cast<uint32_t*>(c.a[1]) = estado;
    return 1;
  });
  h.en("iat_close", [&](const Llamada& c) {
    cerrados.push_back(c.a[0]);
    return 1;
  });
  Resultado r = h.llamar("w17b_esperar17", {entero(50)});
  EXPECT_EQ(r.valor, entero(0xFF));
  EXPECT_EQ(h.llamadas[0].a[0], 0x600u);
  EXPECT_EQ(cerrados, std::vector<uint64_t>{0x600});
  // Both words are cleared, which frees the entry for a later start and keeps the id from matching
  // again.
  EXPECT_EQ(t[2], 0u);
  EXPECT_EQ(t[3], 0u);
  esperar_limpia(h, r);
  estado = 0xFFFFFFFF;
  // The first matching entry is gone, so this wait takes the handle 0x601 behind it. The next one
  // finds nothing and returns -6.
  EXPECT_EQ(h.llamar("w17b_esperar17", {entero(50)}).valor, entero(255));
  EXPECT_EQ(h.llamar("w17b_esperar17", {entero(50)}).valor, entero(-6));
  // The largest id that is valid: merely unknown, so it gives a code. The values below are out of
  // range or no integer, and they end the program.
  EXPECT_EQ(h.llamar("w17b_esperar17", {entero(4294967295)}).valor, entero(-6));
  for (V v : {entero(0), entero(-1), entero(4294967296), booleano(true)}) {
    EXPECT_EQ(h.llamar("w17b_esperar17", {v}).fin, kFatal);
  }
}

TEST(Esperar, FallosDejanLaEntrada) {
  struct Caso {
    const char* nombre;
    // Any wait result but 0 counts as a failure, including the abandoned and timed-out ones that
    // are not errors to Windows.
    uint64_t espera, codigo_ok, cierre_ok;
    int64_t resultado;
  } casos[] = {
      {"espera fallida", 0xFFFFFFFF, 1, 1, -5},
      {"espera abandonada", 0x80, 1, 1, -5},
      {"espera agotada", 0x102, 1, 1, -5},
      {"codigo", 0, 0, 1, -5},
      {"cierre", 0, 1, 0, -5},
  };
  for (const Caso& c : casos) {
    ArnesProcesos h;
    h.proc_table()[0] = 9;
    h.proc_table()[1] = 0x44;
    h.ultimo_error = 5;
    h.en("iat_waitproc", [&](const Llamada&) { return c.espera; });
    h.en("iat_exitcode", [&](const Llamada& l) {
      *reinterpret_cast<uint32_t*>(l.a[1]) = 3;
      return c.codigo_ok;
    });
    h.en("iat_close", [&](const Llamada&) { return c.cierre_ok; });
    const Resultado r = h.llamar("w17b_esperar17", {entero(9)});
    EXPECT_EQ(r.valor, entero(c.resultado)) << c.nombre;
    // After a failure the entry keeps its id and handle, so the caller can wait for the child
    // again.
    EXPECT_EQ(h.proc_table()[0], 9u) << c.nombre;
    EXPECT_EQ(h.proc_table()[1], 0x44u) << c.nombre;
    esperar_limpia(h, r, c.nombre);
  }
}

// ---------------------------------------------------------------------------
// Pipes.

TEST(Tuberia, DescriptoresYArreglo) {
  ArnesProcesos h;
  uint64_t* fd = h.fd_table();
  // With 3 and 5 taken the pipe must get 4 and 6: the lowest free entries, which need not be
  // neighbours.
  fd[3] = 0x11;
  fd[5] = 0x11;
  uint64_t siguiente = 0x200;
  h.en("iat_pipe", [&](const Llamada& c) {
    // Null security attributes make both ends non-inheritable. A child gets an end only through
    // the copy made when it is started.
    EXPECT_EQ(c.a[2], 0u);
    EXPECT_EQ(static_cast<uint32_t>(c.a[3]), 0u);
    *reinterpret_cast<uint64_t*>(c.a[0]) = siguiente;
    *reinterpret_cast<uint64_t*>(c.a[1]) = siguiente + 4;
    siguiente += 8;
    return 1;
  });
  const Resultado r = h.llamar("w17c_tuberia", {});
  ASSERT_EQ(r.valor.etiqueta, 4u);
  const auto a = ArnesProcesos::leer_arreglo(r.valor);
  EXPECT_EQ(a.cuenta, 2u);
  EXPECT_EQ(a.capacidad, 2u);
  EXPECT_TRUE(a.datos_en_linea);
  EXPECT_EQ(a.elementos, (std::vector<V>{entero(4), entero(6)}));
  // The entry is the handle with the low bit set: 0x200 becomes 0x201 and 0x204 becomes 0x205.
  EXPECT_EQ(fd[4], 0x201u);
  EXPECT_EQ(fd[6], 0x205u);
  esperar_limpia(h, r);
  // A failing CreatePipe leaves fd_table as it was.
  h.en("iat_pipe", [&](const Llamada&) { return 0; });
  h.ultimo_error = 24;
  EXPECT_EQ(h.llamar("w17c_tuberia", {}).valor, entero(-24));
  h.ultimo_error = 0;
  EXPECT_EQ(h.llamar("w17c_tuberia", {}).valor, entero(-1));
  // 7 and 8 are the free entries that the failed calls would have filled.
  EXPECT_EQ(fd[7], 0u);
  EXPECT_EQ(fd[8], 0u);
}

TEST(Tuberia, SinDosDescriptoresLibres) {
  ArnesProcesos h;
  uint64_t* fd = h.fd_table();
  for (int i = 3; i < 256; ++i) fd[i] = 0x11;
  fd[255] = 0;  // one free entry is not enough
  const Resultado r = h.llamar("w17c_tuberia", {});
  EXPECT_EQ(r.valor, entero(-4));
  // Both descriptors are looked for before the pipe is created, so there are no handles to close
  // in this case.
  EXPECT_TRUE(h.llamadas.empty());
  fd[254] = 0;
  h.en("iat_pipe", [&](const Llamada& c) {
    *reinterpret_cast<uint64_t*>(c.a[0]) = 0x30;
    *reinterpret_cast<uint64_t*>(c.a[1]) = 0x34;
    return 1;
  });
  const Resultado s = h.llamar("w17c_tuberia", {});
  // The read end comes first and gets the lower descriptor.
  EXPECT_EQ(ArnesProcesos::leer_arreglo(s.valor).elementos, (std::vector<V>{entero(254), entero(255)}));
}

// ---------------------------------------------------------------------------
// Signals.

TEST(Senal, AccesoYCodigos) {
  struct Caso {
    const char* nombre;
    int64_t senal;
    uint64_t abre, termina, cierra;  // results of the calls
    uint32_t error;
    // When both calls fail, the error of TerminateProcess wins. It is read before the handle is
    // closed, since CloseHandle can change the last error, as the expected order of calls shows.
    int64_t resultado;
    std::vector<std::string> llamadas;
  } casos[] = {
      {"prueba", 0, 0x40, 1, 1, 0, 0, {"iat_openproc", "iat_close"}},
      {"matar", 9, 0x40, 1, 1, 0, 0, {"iat_openproc", "iat_terminateproc", "iat_close"}},
      {"no existe", 9, 0, 1, 1, 87, -87, {"iat_openproc", "iat_lasterror"}},
      {"sin error", 0, 0, 1, 1, 0, -1, {"iat_openproc", "iat_lasterror"}},
      {"terminar falla", 9, 0x40, 0, 1, 5, -5,
       {"iat_openproc", "iat_terminateproc", "iat_lasterror", "iat_close"}},
      {"cerrar falla", 9, 0x40, 1, 0, 6, -6,
       {"iat_openproc", "iat_terminateproc", "iat_close", "iat_lasterror"}},
      {"ambos fallan", 9, 0x40, 0, 0, 5, -5,
       {"iat_openproc", "iat_terminateproc", "iat_lasterror", "iat_close"}},
      {"otra senal", 15, 0x40, 1, 1, 0, -50, {}},
      {"senal 64", 64, 0x40, 1, 1, 0, -50, {}},
  };
  for (const Caso& c : casos) {
    // Process 77 is not in the table of this harness, so the routine for children hands over to
    // the general one and both must behave alike.
    for (const char* rutina : {"w17d_senal", "w110n_senal_hijo"}) {
      ArnesProcesos h;
      h.ultimo_error = c.error;
      h.en("iat_openproc", [&](const Llamada& l) {
        // Signal 0 only asks for limited query access, so a process can be probed that may not be
        // terminated. Signal 9 asks for the right to terminate and nothing more.
        EXPECT_EQ(static_cast<uint32_t>(l.a[0]), c.senal == 0 ? 0x1000u : 1u);
        EXPECT_EQ(static_cast<uint32_t>(l.a[1]), 0u);
        EXPECT_EQ(static_cast<uint32_t>(l.a[2]), 77u);
        return c.abre;
      });
      h.en("iat_terminateproc", [&](const Llamada& l) {
        EXPECT_EQ(l.a[0], 0x40u);
        // 128 + 9, the status by which a shell reports a process killed by signal 9.
        EXPECT_EQ(static_cast<uint32_t>(l.a[1]), 137u);
        return c.termina;
      });
      h.en("iat_close", [&](const Llamada& l) {
        EXPECT_EQ(l.a[0], 0x40u);
        return c.cierra;
      });
      const Resultado r = h.llamar(rutina, {entero(77), entero(c.senal)});
      EXPECT_EQ(r.valor, entero(c.resultado)) << c.nombre << " " << rutina;
      EXPECT_EQ(h.secuencia(), c.llamadas) << c.nombre << " " << rutina;
      esperar_limpia(h, r, c.nombre);
    }
  }
}

TEST(Senal, ContratosRotos) {
  // The id must be an integer from 1 to 4294967295 and the signal one from 0 to 64. The pairs step
  // just outside these bounds or use another type.
  const std::vector<std::vector<V>> casos = {
      {entero(0), entero(0)},          {entero(-1), entero(9)},   {entero(4294967296), entero(0)},
      {entero(1), entero(65)},         {entero(1), entero(-1)},   {booleano(true), entero(0)},
      {entero(1), booleano(false)},    {entero(1), nulo()},
  };
  for (const auto& args : casos) {
    for (const char* rutina : {"w17d_senal", "w110n_senal_hijo"}) {
      ArnesProcesos h;
      // A child with id 1 does not change the checks.
      h.proc_table()[0] = 1;
      h.proc_table()[1] = 0x40;
      const Resultado r = h.llamar(rutina, args);
      EXPECT_EQ(r.fin, kFatal) << rutina << " " << static_cast<int64_t>(args[0].carga) << " "
                               << static_cast<int64_t>(args[1].carga);
      EXPECT_TRUE(h.llamadas.empty());
    }
  }
}

TEST(SenalHijo, HijosDeLaTabla) {
  ArnesProcesos h;
  uint64_t* t = h.proc_table();
  t[0] = 30;  // freed: not a child any more
  t[1] = 0;
  t[4] = 30;
  t[5] = 0x70;
  t[6] = 30;
  t[7] = 0x71;
  // Probe: 0 without a Windows call.
  Resultado r = h.llamar("w110n_senal_hijo", {entero(30), entero(0)});
  EXPECT_EQ(r.valor, entero(0));
  EXPECT_TRUE(h.llamadas.empty());
  EXPECT_TRUE(r.registros_intactos);
  // Kill: TerminateProcess on the first entry's handle, the entry stays.
  h.en("iat_terminateproc", [](const Llamada& l) {
    // 0x70 belongs to the first entry in use. Entry 0 has the same id but no handle, and 0x71
    // comes later.
    EXPECT_EQ(l.a[0], 0x70u);
    EXPECT_EQ(static_cast<uint32_t>(l.a[1]), 137u);
    return 1;
  });
  r = h.llamar("w110n_senal_hijo", {entero(30), entero(9)});
  EXPECT_EQ(r.valor, entero(0));
  EXPECT_EQ(h.secuencia(), std::vector<std::string>{"iat_terminateproc"});
  // The handle stays because killing does not collect the child; a later wait still needs it.
  EXPECT_EQ(t[5], 0x70u);
  esperar_limpia(h, r);
  h.en("iat_terminateproc", [](const Llamada&) { return 0; });
  h.ultimo_error = 5;
  // On this path the handle belongs to the table, so after a failure only the error is returned
  // and nothing is closed.
  EXPECT_EQ(h.llamar("w110n_senal_hijo", {entero(30), entero(9)}).valor, entero(-5));
  h.ultimo_error = 0;
  EXPECT_EQ(h.llamar("w110n_senal_hijo", {entero(30), entero(9)}).valor, entero(-1));
  // Another signal to a child: -50 from the general routine, no call.
  r = h.llamar("w110n_senal_hijo", {entero(30), entero(15)});
  EXPECT_EQ(r.valor, entero(-50));
  EXPECT_TRUE(h.llamadas.empty());
}
