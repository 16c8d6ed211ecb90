// Both forms of native 28 run on this machine with stand-ins for the Windows
// functions: the attribute rule, the order of the calls and their arguments,
// the codes of every failure wine cannot produce, the handle closed on every
// path, and the arguments that end the program. Also what the emitters leave
// in the code buffer.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tests/zovezodid/runtime/arnes_sistema.h"
#include "zovezodid/runtime/permisos.h"
#include "zovezodid/x64/buffer.h"
#include "zovezodid/x64/bytes_le.h"
#include "zovezodid/x64/ensamblador.h"

using namespace prueba_sistema;
using namespace zovezodid;
using namespace zovezodid::x64;

namespace {

// ---------------------------------------------------------------------------
// The three slots of these routines that the shared harness does not have.

ArnesSistema* g_arnes = nullptr;
// Handlers by slot name. They capture the running fixture, so SetUp fills the map and TearDown
// empties it before the fixture goes away.
std::map<std::string, Manejador, std::less<>> g_propios;

// The position of a name here is the template argument of its trampoline and the index into
// kTrampolinesPropios. All three must keep the same order, or a call would be recorded under
// another slot's name.
const char* const kSlotsPropios[] = {"iat_setattr", "iat_getbasic", "iat_setbasic"};

// Takes a call from the emitted code in the Windows x64 convention, records it and passes it to
// the handler of slot I. Eight arguments are read whatever the real function takes; those beyond
// its own count are whatever the registers and stack held, so handlers look only at the real ones.
template <int I>
__attribute__((ms_abi)) uint64_t trampolin_propio(uint64_t a, uint64_t b, uint64_t c, uint64_t d, uint64_t e,
                                                  uint64_t f, uint64_t g, uint64_t h) {
  Llamada l;
  l.iat = kSlotsPropios[I];
  const uint64_t x[8] = {a, b, c, d, e, f, g, h};
  std::memcpy(l.a, x, sizeof x);
  // The fifth argument lies 32 bytes above rsp as it was at the call, past the shadow space. Its
  // address is therefore a multiple of 16 exactly when the caller had aligned the stack.
  if (reinterpret_cast<uintptr_t>(&e) % 16 != 0) ++g_arnes->desalineadas;
  if (g_arnes->registrar) g_arnes->llamadas.push_back(l);
  auto m = g_propios.find(l.iat);
  // A slot without a handler answers 0 and is noted, so the test fails in TearDown instead of
  // crashing in the middle of emitted code.
  if (m == g_propios.end()) {
    g_arnes->inesperadas.push_back(l.iat);
    return 0;
  }
  return m->second(l);
}

const void* const kTrampolinesPropios[] = {reinterpret_cast<const void*>(&trampolin_propio<0>),
                                           reinterpret_cast<const void*>(&trampolin_propio<1>),
                                           reinterpret_cast<const void*>(&trampolin_propio<2>)};

// The routines, the slots above (holding the trampolines' addresses) and
// prueba:handle(handle, modo), which calls w110n_permisos_handle with rcx
// and edx from an aligned frame and returns its rax as an entero.
void emitir_propio(BufferCodigo& b) {
  emitir_w15a_permisos(b);
  emitir_w110n_permisos_ruta(b);
  emitir_w110n_permisos_handle(b);
  Ensamblador a(b);
  a.etiqueta("prueba:handle");
  a.push(rbp);
  a.mov(rbp, rsp);
  // Rounds rsp down by an amount that isn't kept; the frame pointer is what restores it below.
  a.and_(rsp, -16);
  // Above rbp lie the saved rbp (+0), the return address (+8), the modo's payload (+16) and tag
  // (+24), then the handle's payload (+32). The modo was pushed last, so it is nearer.
  a.mov(rcx, qword[rbp + 32]);
  a.mov(edx, dword[rbp + 16]);
  a.call("w110n_permisos_handle");
  // Tag of an entero; the routine's code is already in rax as the payload.
  a.mov(edx, 2);
  a.mov(rsp, rbp);
  a.pop(rbp);
  a.ret();
  // Each slot is a label on 8 bytes holding a trampoline's address, as an import table entry holds
  // a function's. The emitted calls go through the label, so the routines run unchanged.
  for (size_t k = 0; k < std::size(kSlotsPropios); ++k) {
    a.etiqueta(kSlotsPropios[k]);
    a.bytes(bytes_le64(static_cast<int64_t>(reinterpret_cast<uintptr_t>(kTrampolinesPropios[k]))));
  }
}

// ---------------------------------------------------------------------------
// One file as the stand-ins see it.

constexpr uint64_t kHandle = 0x7A10;
// All ones is INVALID_HANDLE_VALUE, which is how CreateFileW reports failure; a routine that
// tested for 0 would miss it.
constexpr uint64_t kInvalido = ~uint64_t{0};

struct Mundo {
  uint32_t atributos = 0x20;           // by path
  // Signed because 0 is a value worth testing, so only a negative number can mean "take the path's
  // attributes".
  int32_t atributos_handle = -1;       // through the handle; -1: the same
  uint32_t error_estado = 0;           // GetFileAttributesExW fails with it (~0: no failure)
  // Kept apart from the error number, so that a call can fail while the last error is 0, a case
  // the routines must still report as a failure.
  bool falla_estado = false;
  bool falla_open = false;
  uint32_t error_open = 0;
  uint32_t tipo = 1;                   // GetFileType
  bool falla_getbasic = false;
  uint32_t error_getbasic = 0;
  bool falla_set = false;              // SetFileInformationByHandle / SetFileAttributesW
  uint32_t error_set = 0;
  bool falla_close = false;
  uint32_t error_close = 0;

  // What was written.
  std::vector<uint32_t> escritos;      // attributes of every change
  // Whole 40-byte records, so that the times and the padding can be checked as well as the
  // attributes.
  std::vector<std::string> registros;  // FILE_BASIC_INFO of every SetFileInformationByHandle
  std::u16string ruta_vista;           // the path GetFileAttributesExW got
  int cerrados = 0;
};

// Times a FILE_BASIC_INFO read through the handle carries.
constexpr int64_t kTiempos[4] = {0x01D0000000000001, 0x01D0000000000002, 0x01D0000000000003,
                                 0x01D0000000000004};

// Holds the harness with the emitted routines and the file they act on. SetUp ties each slot to a
// handler that checks the arguments and answers from m; the tests then compare the returned code,
// the order of the slots used and what was written.
class Permisos : public ::testing::Test {
 protected:
  Permisos() : h(emitir_propio) {}

  void SetUp() override {
    g_arnes = &h;
    g_propios.clear();
    h.en("iat_estado", [this](const Llamada& c) -> uint64_t {
      EXPECT_EQ(c.a[0], reinterpret_cast<uint64_t>(h.path_scratch()));
      // DWORD arguments are cut to 32 bits before comparing, because the convention leaves the
      // upper half of their registers undefined.
      EXPECT_EQ(static_cast<uint32_t>(c.a[1]), 0u);
      m.ruta_vista = ArnesSistema::texto16(c.a[0]);
      if (m.falla_estado) {
        h.ultimo_error = m.error_estado;
        return 0;
      }
      // WIN32_FILE_ATTRIBUTE_DATA: the attributes, then times and size.
      std::string datos(36, '\x5A');
      // Only the attributes are meaningful. The rest stays 0x5A, so a routine that read the wrong
      // offset would get junk and not a convenient zero.
      std::memcpy(datos.data(), &m.atributos, 4);
      std::memcpy(reinterpret_cast<void*>(c.a[2]), datos.data(), datos.size());
      return 1;
    });
    h.en("iat_open", [this](const Llamada& c) -> uint64_t {
      EXPECT_EQ(c.a[0], reinterpret_cast<uint64_t>(h.path_scratch()));
      // 0x180 is FILE_READ_ATTRIBUTES (0x80) with FILE_WRITE_ATTRIBUTES (0x100): enough to read
      // and change the attributes without asking for access to the file's data.
      EXPECT_EQ(static_cast<uint32_t>(c.a[1]), 0x180u);
      // Shares reading, writing and deletion, so the open doesn't fail merely because others have
      // the file open for those uses.
      EXPECT_EQ(static_cast<uint32_t>(c.a[2]), 7u);
      EXPECT_EQ(c.a[3], 0u);
      EXPECT_EQ(static_cast<uint32_t>(c.a[4]), 3u);
      // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself and not its target, so the attributes
      // read through the handle are the link's own.
      EXPECT_EQ(static_cast<uint32_t>(c.a[5]), 0x200000u);
      EXPECT_EQ(c.a[6], 0u);
      if (m.falla_open) {
        h.ultimo_error = m.error_open;
        return kInvalido;
      }
      return kHandle;
    });
    h.en("iat_filetype", [this](const Llamada& c) -> uint64_t {
      EXPECT_EQ(c.a[0], kHandle);
      return m.tipo;
    });
    h.en("iat_close", [this](const Llamada& c) -> uint64_t {
      EXPECT_EQ(c.a[0], kHandle);
      // Counted before the outcome is chosen, so a close that fails still counts as the one
      // attempt.
      ++m.cerrados;
      if (m.falla_close) {
        h.ultimo_error = m.error_close;
        return 0;
      }
      return 1;
    });
    g_propios["iat_getbasic"] = [this](const Llamada& c) -> uint64_t {
      EXPECT_EQ(c.a[0], kHandle);
      EXPECT_EQ(static_cast<uint32_t>(c.a[1]), 0u);
      EXPECT_EQ(static_cast<uint32_t>(c.a[3]), 40u);
      if (m.falla_getbasic) {
        h.ultimo_error = m.error_getbasic;
        return 0;
      }
      // FILE_BASIC_INFO is four 8-byte times, 4 bytes of attributes and 4 of padding, 40 in all.
      // The times and the filler are not zero, so a routine that wrote this record back as read
      // would show it in m.registros.
      std::string info(40, '\x77');
      std::memcpy(info.data(), kTiempos, 32);
      const uint32_t atr = m.atributos_handle < 0 ? m.atributos : static_cast<uint32_t>(m.atributos_handle);
      std::memcpy(info.data() + 32, &atr, 4);
      std::memcpy(reinterpret_cast<void*>(c.a[2]), info.data(), 40);
      return 1;
    };
    g_propios["iat_setbasic"] = [this](const Llamada& c) -> uint64_t {
      EXPECT_EQ(c.a[0], kHandle);
      EXPECT_EQ(static_cast<uint32_t>(c.a[1]), 0u);
      EXPECT_EQ(static_cast<uint32_t>(c.a[3]), 40u);
      // Copied during the call, since the pointer leads to memory of the calling routine.
      std::string info(reinterpret_cast<const char*>(c.a[2]), 40);
      m.registros.push_back(info);
      uint32_t atr = 0;
      std::memcpy(&atr, info.data() + 32, 4);
      // Noted before the failure is decided: escritos lists the changes asked for, including those
      // that Windows rejects.
      m.escritos.push_back(atr);
      if (m.falla_set) {
        h.ultimo_error = m.error_set;
        return 0;
      }
      return 1;
    };
    // The path form's change. It shares falla_set and escritos with the handle form, so both can
    // be held to the same table of cases.
    g_propios["iat_setattr"] = [this](const Llamada& c) -> uint64_t {
      EXPECT_EQ(c.a[0], reinterpret_cast<uint64_t>(h.path_scratch()));
      m.escritos.push_back(static_cast<uint32_t>(c.a[1]));
      if (m.falla_set) {
        h.ultimo_error = m.error_set;
        return 0;
      }
      return 1;
    };
  }

  // Checks what holds for each test here: no slot was called without a handler, and each call
  // through a trampoline of this file had an aligned stack. The globals are cleared because the
  // handlers point into this fixture.
  void TearDown() override {
    EXPECT_EQ(h.inesperadas, std::vector<std::string>{});
    EXPECT_EQ(h.desalineadas, 0);
    g_propios.clear();
    g_arnes = nullptr;
  }

  Resultado ruta(std::string_view r, int64_t modo, bool desalinear = false) {
    return h.llamar("w110n_permisos_ruta", {h.cadena(r), entero(modo)}, desalinear);
  }
  Resultado por_ruta_15(std::string_view r, int64_t modo, bool desalinear = false) {
    return h.llamar("w15a_permisos", {h.cadena(r), entero(modo)}, desalinear);
  }

  // A result that reaches the program must be an entero with the given code, with the caller's
  // registers kept and nothing taken from the value heap. Calls that end the program are checked
  // elsewhere against kFatal.
  static void esperar_entero(const Resultado& r, int64_t codigo) {
    EXPECT_EQ(r.fin, kValor);
    EXPECT_EQ(r.valor, entero(codigo));
    EXPECT_TRUE(r.registros_intactos);
    EXPECT_EQ(r.asignado, 0u) << "nothing comes from the value heap";
  }

  ArnesSistema h;
  Mundo m;
};

using Secuencia = std::vector<std::string>;

// A successful change never asks for the last error, so iat_lasterror is absent; its presence in a
// sequence means that some call failed.
const Secuencia kCompleta = {"iat_utf", "iat_estado", "iat_open", "iat_filetype", "iat_getbasic", "iat_setbasic",
                             "iat_close"};
// When the attributes already fit, only the write is left out. The handle was opened to read them
// and still has to be closed.
const Secuencia kSinCambio = {"iat_utf", "iat_estado", "iat_open", "iat_filetype", "iat_getbasic", "iat_close"};

// The attribute rule, alike in both forms. `nuevos` 0: nothing is written.
struct CasoRegla {
  uint32_t atributos;
  int64_t modo;
  // 0 can mean "no write" because the rule never produces it: an empty result is replaced by
  // NORMAL.
  uint32_t nuevos;
};
// Mode 0444 drops NORMAL (0x80) and sets READONLY (0x01); 0666 drops both and puts NORMAL back if
// nothing is left. A write follows only if the result differs. So 0x81 with 0444 gives 0x01 and is
// written, while 0x80 with 0666 gives 0x80 again and is not.
const CasoRegla kRegla[] = {
    {0x20, 0444, 0x21},      // ARCHIVE gets READONLY
    {0x21, 0444, 0},         // already read-only
    {0x21, 0666, 0x20},      // back to ARCHIVE alone
    {0x01, 0666, 0x80},      // nothing left: NORMAL
    {0x80, 0666, 0},         // already writable
    {0x80, 0444, 0x01},      // NORMAL goes away
    {0x81, 0444, 0x01},      // READONLY with NORMAL is not left as it was
    {0x81, 0666, 0x80},
    {0x3127, 0666, 0x3126},  // every other accepted attribute stays
    {0x3126, 0444, 0x3127},
    {0x0002, 0444, 0x0003},  // HIDDEN alone
};

// Attributes outside the accepted set, and both modes.
const uint32_t kAjenos[] = {0x10, 0x40, 0x200, 0x400, 0x800, 0x4000, 0x8000, 0x10000, 0x80000, 0x400000,
                            0x80000000, 0x30};

}  // namespace

// ---------------------------------------------------------------------------
// w110n_permisos_ruta

TEST_F(Permisos, ReglaDeAtributosPorHandle) {
  for (const CasoRegla& c : kRegla) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.atributos << " modo " << std::oct << c.modo);
    m = Mundo{};
    m.atributos = c.atributos;
    esperar_entero(ruta("dir\\f.txt", c.modo), 0);
    EXPECT_EQ(h.secuencia(), c.nuevos ? kCompleta : kSinCambio);
    EXPECT_EQ(m.escritos, c.nuevos ? std::vector<uint32_t>{c.nuevos} : std::vector<uint32_t>{});
    EXPECT_EQ(m.ruta_vista, u"dir\\f.txt");
    EXPECT_EQ(m.cerrados, 1);
  }
}

TEST_F(Permisos, RegistroEscritoConTiemposACero) {
  m.atributos = 0x20;
  esperar_entero(ruta("f", 0444), 0);
  ASSERT_EQ(m.registros.size(), 1u);
  // The attributes 0x21 are in little-endian order, followed by zeroed padding. The explicit
  // length 8 is needed because the literal contains zero bytes.
  const std::string esperado = std::string(32, '\0') + std::string("\x21\0\0\0\0\0\0\0", 8);
  EXPECT_EQ(m.registros[0], esperado) << "zero times leave the file's times unchanged";
}

TEST_F(Permisos, AtributosAjenosPorRuta) {
  // One attribute outside the set is enough: 0x30 is refused for its 0x10, although 0x20 is
  // accepted.
  for (uint32_t atr : kAjenos) {
    for (int64_t modo : {int64_t{0444}, int64_t{0666}}) {
      SCOPED_TRACE(::testing::Message() << std::hex << atr << " " << std::oct << modo);
      m = Mundo{};
      m.atributos = atr;
      esperar_entero(ruta("f", modo), -50);
      EXPECT_EQ(h.secuencia(), (Secuencia{"iat_utf", "iat_estado"})) << "nothing is opened";
    }
  }
}

// The handle is judged again: what the path showed may have changed.
TEST_F(Permisos, AtributosAjenosPorHandle) {
  for (int32_t atr : {0x400, 0x10, 0x420, 0}) {
    SCOPED_TRACE(atr);
    m = Mundo{};
    m.atributos = 0x20;
    // The path check passes with 0x20, so the file is opened, and only the second reading brings
    // the refusal. That is why the sequence runs up to iat_getbasic and the close still follows.
    m.atributos_handle = atr;
    esperar_entero(ruta("f", 0444), -50);
    EXPECT_EQ(h.secuencia(), kSinCambio);
    EXPECT_TRUE(m.escritos.empty());
    EXPECT_EQ(m.cerrados, 1);
  }
}

// Attributes 0 by path are accepted; through the handle they are refused.
TEST_F(Permisos, AtributosCeroPorRutaYPorHandle) {
  // atributos_handle stays -1, so both readings give 0. The sequence going past iat_open shows
  // that the path check let it through.
  m.atributos = 0;
  esperar_entero(ruta("f", 0666), -50);
  EXPECT_EQ(h.secuencia(), kSinCambio);
}

TEST_F(Permisos, ModosNoAdmitidos) {
  // All lie within 0 to 0xFFF, so they give a code and don't end the program. 0445 and 0440 differ
  // from 0444 by a single bit and 0xFFF is the upper limit.
  for (int64_t modo : {int64_t{0}, int64_t{0644}, int64_t{0777}, int64_t{0400}, int64_t{0440}, int64_t{0xFFF},
                       int64_t{0445}}) {
    SCOPED_TRACE(modo);
    m = Mundo{};
    esperar_entero(ruta("f", modo), -50);
    EXPECT_EQ(h.secuencia(), Secuencia{"iat_utf"}) << "the path is converted first, nothing is asked";
  }
}

// The first failure decides the code. After a failed read or write the last error is fetched
// before the close, which could replace it; a close failure counts only if nothing went wrong
// earlier. A file type other than disk gives -50 without asking for an error.
TEST_F(Permisos, FallosDeWindowsPorHandle) {
  struct Caso {
    const char* nombre;
    std::function<void(Mundo&)> preparar;
    // The negated Windows error, or -1 when the last error is 0, so that a failure can't be taken
    // for success.
    int64_t codigo;
    Secuencia secuencia;
    // 0 while no handle was obtained, 1 from then on, whichever step fails.
    int cerrados;
  } casos[] = {
      {"falta el archivo", [](Mundo& w) { w.falla_estado = true; w.error_estado = 2; }, -2,
       {"iat_utf", "iat_estado", "iat_lasterror"}, 0},
      {"estado sin error", [](Mundo& w) { w.falla_estado = true; w.error_estado = 0; }, -1,
       {"iat_utf", "iat_estado", "iat_lasterror"}, 0},
      {"no se abre", [](Mundo& w) { w.falla_open = true; w.error_open = 32; }, -32,
       {"iat_utf", "iat_estado", "iat_open", "iat_lasterror"}, 0},
      {"tuberia", [](Mundo& w) { w.tipo = 3; }, -50, {"iat_utf", "iat_estado", "iat_open", "iat_filetype", "iat_close"},
       1},
      {"dispositivo de caracteres", [](Mundo& w) { w.tipo = 2; }, -50,
       {"iat_utf", "iat_estado", "iat_open", "iat_filetype", "iat_close"}, 1},
      {"tipo desconocido", [](Mundo& w) { w.tipo = 0; }, -50,
       {"iat_utf", "iat_estado", "iat_open", "iat_filetype", "iat_close"}, 1},
      {"informacion ilegible", [](Mundo& w) { w.falla_getbasic = true; w.error_getbasic = 1; }, -1,
       {"iat_utf", "iat_estado", "iat_open", "iat_filetype", "iat_getbasic", "iat_lasterror", "iat_close"}, 1},
      {"informacion sin error", [](Mundo& w) { w.falla_getbasic = true; w.error_getbasic = 0; }, -1,
       {"iat_utf", "iat_estado", "iat_open", "iat_filetype", "iat_getbasic", "iat_lasterror", "iat_close"}, 1},
      {"cambio rechazado", [](Mundo& w) { w.falla_set = true; w.error_set = 5; }, -5,
       {"iat_utf", "iat_estado", "iat_open", "iat_filetype", "iat_getbasic", "iat_setbasic", "iat_lasterror",
        "iat_close"},
       1},
      {"cierre fallido tras el cambio", [](Mundo& w) { w.falla_close = true; w.error_close = 6; }, -6,
       {"iat_utf", "iat_estado", "iat_open", "iat_filetype", "iat_getbasic", "iat_setbasic", "iat_close",
        "iat_lasterror"},
       1},
      {"cierre fallido sin error", [](Mundo& w) { w.falla_close = true; w.error_close = 0; }, -1,
       {"iat_utf", "iat_estado", "iat_open", "iat_filetype", "iat_getbasic", "iat_setbasic", "iat_close",
        "iat_lasterror"},
       1},
      {"cierre fallido sin cambio", [](Mundo& w) { w.atributos = 0x21; w.falla_close = true; w.error_close = 6; },
       -6, {"iat_utf", "iat_estado", "iat_open", "iat_filetype", "iat_getbasic", "iat_close", "iat_lasterror"}, 1},
      {"cierre fallido tras una tuberia",
       [](Mundo& w) { w.tipo = 3; w.falla_close = true; w.error_close = 6; }, -50,
       {"iat_utf", "iat_estado", "iat_open", "iat_filetype", "iat_close"}, 1},
      {"cierre fallido tras un cambio rechazado",
       [](Mundo& w) { w.falla_set = true; w.error_set = 5; w.falla_close = true; w.error_close = 6; }, -5,
       {"iat_utf", "iat_estado", "iat_open", "iat_filetype", "iat_getbasic", "iat_setbasic", "iat_lasterror",
        "iat_close"},
       1},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    m = Mundo{};
    // Applied to a fresh Mundo, so the failures of one case don't carry over into the next.
    c.preparar(m);
    esperar_entero(ruta("f.txt", 0444), c.codigo);
    EXPECT_EQ(h.secuencia(), c.secuencia);
    EXPECT_EQ(m.cerrados, c.cerrados);
  }
}

TEST_F(Permisos, PilaDesalineadaYRutaLarga) {
  // The longest path accepted; 4096 bytes ends the program, as casos_fatales shows.
  const std::string larga(4095, 'r');
  m.atributos = 0x20;
  // The last argument starts the routine on a misaligned stack. The routine has to align it before
  // calling Windows, or TearDown would find misaligned calls.
  esperar_entero(ruta(larga, 0444, true), 0);
  EXPECT_EQ(m.ruta_vista, std::u16string(4095, u'r'));
  EXPECT_EQ(m.escritos, std::vector<uint32_t>{0x21});
  m = Mundo{};
  m.atributos = 0x20;
  // The literal is split after \xB1 because the "a" that follows is a hex digit and would be read
  // as part of the escape. The two bytes C3 B1 become the single unit U+00F1.
  esperar_entero(por_ruta_15("\xC3\xB1" "and\xC3\xBA", 0444, true), 0);
  EXPECT_EQ(m.ruta_vista, u"\u00F1and\u00FA");
}

namespace {

// Arguments that break the contract: the program ends, and nothing is
// asked of Windows but, for a path that is not UTF-8, its conversion.
struct CasoFatal {
  const char* nombre;
  V ruta;
  V modo;
  // True if the fault shows only in the conversion to UTF-16, so iat_utf is expected to have been
  // called.
  bool convierte;
};

// Builds the cases on the harness that will run them. The real is 432.0, whole and within range,
// so it is its type that rules it out. "f\0g" needs its length of 3 to keep the zero byte, and C3
// alone opens a two-byte sequence that never ends.
std::vector<CasoFatal> casos_fatales(ArnesSistema& h) {
  return {
      {"modo 5000", h.cadena("f"), entero(5000), false},
      {"modo 0x1000", h.cadena("f"), entero(0x1000), false},
      {"modo -1", h.cadena("f"), entero(-1), false},
      {"modo minimo", h.cadena("f"), entero(INT64_MIN), false},
      {"modo real", h.cadena("f"), real_bits(0x407B000000000000), false},
      {"modo cadena", h.cadena("f"), h.cadena("444"), false},
      {"modo nulo", h.cadena("f"), nulo(), false},
      {"ruta entera", entero(3), entero(0444), false},
      {"ruta nula", nulo(), entero(0444), false},
      {"ruta vacia", h.cadena(""), entero(0444), false},
      {"ruta de 4096 bytes", h.cadena(std::string(4096, 'r')), entero(0444), false},
      {"ruta con byte 0", h.cadena(std::string("f\0g", 3)), entero(0444), false},
      {"ruta que no es UTF-8", h.cadena("f\xC3"), entero(0444), true},
      {"ambos mal", entero(3), entero(5000), false},
  };
}

}  // namespace

TEST_F(Permisos, ContratoRotoTerminaElPrograma) {
  for (const char* rutina : {"w110n_permisos_ruta", "w15a_permisos"}) {
    for (const CasoFatal& c : casos_fatales(h)) {
      SCOPED_TRACE(std::string(rutina) + ": " + c.nombre);
      m = Mundo{};
      const Resultado r = h.llamar(rutina, {c.ruta, c.modo});
      EXPECT_EQ(r.fin, kFatal);
      // Types, range, length and zero bytes are judged before any call, unlike an in-range mode
      // that isn't supported, which is refused with -50 after the conversion.
      EXPECT_EQ(h.secuencia(), c.convierte ? Secuencia{"iat_utf"} : Secuencia{});
      EXPECT_TRUE(m.escritos.empty());
    }
  }
}

// ---------------------------------------------------------------------------
// w110n_permisos_handle on its own: rcx = handle, edx = modo.

TEST_F(Permisos, HandleDirecto) {
  m.atributos = 0x20;
  Resultado r = h.llamar("prueba:handle", {entero(static_cast<int64_t>(kHandle)), entero(0444)});
  EXPECT_EQ(r.valor, entero(0));
  // Neither the file type nor the close appears: both belong to w110n_permisos_ruta, and the
  // caller keeps the handle.
  EXPECT_EQ(h.secuencia(), (Secuencia{"iat_getbasic", "iat_setbasic"}));
  EXPECT_EQ(m.escritos, std::vector<uint32_t>{0x21});
  EXPECT_TRUE(r.registros_intactos);
  // 0x10124 has 0444 (0x124) in its low 16 bits, so it is refused only if the whole of edx is
  // compared.
  for (int64_t modo : {int64_t{0644}, int64_t{0}, int64_t{0x10124}}) {
    SCOPED_TRACE(modo);
    m = Mundo{};
    r = h.llamar("prueba:handle", {entero(static_cast<int64_t>(kHandle)), entero(modo)});
    EXPECT_EQ(r.valor, entero(-50));
    EXPECT_EQ(h.secuencia(), Secuencia{}) << "refused at once";
  }
}

// ---------------------------------------------------------------------------
// w15a_permisos

TEST_F(Permisos, ReglaDeAtributosPorRuta) {
  // The same table as for the handle form, but with one reading of the attributes and no handle to
  // close.
  for (const CasoRegla& c : kRegla) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.atributos << " modo " << std::oct << c.modo);
    m = Mundo{};
    m.atributos = c.atributos;
    esperar_entero(por_ruta_15("dir/f", c.modo), 0);
    EXPECT_EQ(h.secuencia(), c.nuevos ? (Secuencia{"iat_utf", "iat_estado", "iat_setattr"})
                                      : (Secuencia{"iat_utf", "iat_estado"}));
    EXPECT_EQ(m.escritos, c.nuevos ? std::vector<uint32_t>{c.nuevos} : std::vector<uint32_t>{});
    EXPECT_EQ(m.ruta_vista, u"dir/f");
  }
  // Attributes 0: NORMAL is written for either mode's result that is 0.
  m = Mundo{};
  // Here 0 is accepted, whereas the handle form refuses it: clearing READONLY leaves 0, NORMAL
  // takes its place, and 0x80 differs from 0, so it is written.
  m.atributos = 0;
  esperar_entero(por_ruta_15("f", 0666), 0);
  EXPECT_EQ(m.escritos, std::vector<uint32_t>{0x80});
}

TEST_F(Permisos, RechazosYFallosPorRuta) {
  for (uint32_t atr : kAjenos) {
    SCOPED_TRACE(atr);
    m = Mundo{};
    m.atributos = atr;
    esperar_entero(por_ruta_15("f", 0444), -50);
    EXPECT_EQ(h.secuencia(), (Secuencia{"iat_utf", "iat_estado"}));
  }
  for (int64_t modo : {int64_t{0}, int64_t{0644}, int64_t{0777}, int64_t{0xFFF}}) {
    SCOPED_TRACE(modo);
    m = Mundo{};
    esperar_entero(por_ruta_15("f", modo), -50);
    EXPECT_EQ(h.secuencia(), Secuencia{"iat_utf"});
  }
  m = Mundo{};
  m.falla_estado = true;
  m.error_estado = 3;
  esperar_entero(por_ruta_15("no/hay", 0444), -3);
  m = Mundo{};
  // The default attributes 0x20 turn into 0x21 under 0444, so a write is tried and its failure can
  // be seen. With 0666 nothing would be written and the result would be 0.
  m.falla_set = true;
  m.error_set = 5;
  esperar_entero(por_ruta_15("f", 0444), -5);
  EXPECT_EQ(h.secuencia(), (Secuencia{"iat_utf", "iat_estado", "iat_setattr", "iat_lasterror"}));
  m = Mundo{};
  m.falla_set = true;
  m.error_set = 0;
  esperar_entero(por_ruta_15("f", 0444), -1);
}

// ---------------------------------------------------------------------------
// What the emitters leave in the buffer.

namespace {

// What an emitter leaves behind, reduced to what can be compared: the labels it defines, the names
// it needs from elsewhere and its size.
struct Emitido {
  std::vector<std::string> etiquetas;  // in the order of their positions
  std::set<std::string> referencias;
  int64_t tamano = 0;
};

// Runs the emitter alone on a new buffer, so references stay unresolved patches that can be
// listed. The labels are spread over buckets in no useful order, hence the sort by position; the
// set merges repeated references to one name.
Emitido emitir(const std::function<void(BufferCodigo&)>& emisor) {
  BufferCodigo b = nuevo_buffer_codigo_disperso();
  emisor(b);
  Emitido e;
  std::vector<std::pair<int64_t, std::string>> etiquetas;
  for (const auto& cubeta : b.etiquetas) {
    for (const auto& [nombre, pos] : cubeta) etiquetas.emplace_back(pos, nombre);
  }
  std::sort(etiquetas.begin(), etiquetas.end());
  for (const auto& [pos, nombre] : etiquetas) e.etiquetas.push_back(nombre);
  for (const ParcheRel32& p : b.parches) e.referencias.insert(p.etiqueta);
  e.tamano = b.posicion;
  return e;
}

}  // namespace

// Each emitter must define its own label and no other, so that several can share a buffer without
// clashing. The references are compared exactly: a new dependency has to be added here. The handle
// routine doesn't refer to "fatal", so it reports through its code alone.
TEST(EstructuraPermisos, EtiquetasYReferencias) {
  using Conjunto = std::set<std::string>;
  struct Caso {
    const char* emisor;
    std::function<void(BufferCodigo&)> emitir;
    std::string etiqueta;
    Conjunto referencias;
  } casos[] = {
      {"emitir_w15a_permisos", emitir_w15a_permisos, "w15a_permisos",
       {"fatal", "path_scratch", "iat_utf", "iat_estado", "iat_setattr", "iat_lasterror"}},
      {"emitir_w110n_permisos_ruta", emitir_w110n_permisos_ruta, "w110n_permisos_ruta",
       {"fatal", "path_scratch", "iat_utf", "iat_estado", "iat_open", "iat_filetype", "w110n_permisos_handle",
        "iat_close", "iat_lasterror"}},
      {"emitir_w110n_permisos_handle", emitir_w110n_permisos_handle, "w110n_permisos_handle",
       {"iat_getbasic", "iat_setbasic", "iat_lasterror"}},
  };
  for (const Caso& c : casos) {
    const Emitido e = emitir(c.emitir);
    EXPECT_EQ(e.etiquetas, std::vector<std::string>{c.etiqueta}) << c.emisor;
    EXPECT_EQ(e.referencias, c.referencias) << c.emisor;
    EXPECT_GT(e.tamano, 0) << c.emisor;
  }
}

TEST(EstructuraPermisos, SimbolosDeLasRanuras) {
  BufferCodigo b = nuevo_buffer_codigo_disperso();
  // A wrong address is planted first to show that simbolos_iat_permisos replaces a symbol that
  // already exists.
  plantar_simbolo(b, "iat_getbasic", 0x1234);  // the last write wins
  simbolos_iat_permisos(b);
  EXPECT_EQ(b.posicion, 0) << "no code";
  // This is the address that test_permisos_a_mano.cpp plants as iat_setattr (0x4000D0 + 8 * 24).
  // What a call through it reaches depends on what the image imports there, so the two forms of
  // the native need different imports.
  EXPECT_EQ(tabla_buffer(b, tabla_etiquetas, "iat_getbasic").at("iat_getbasic"), 0x400190);
  EXPECT_EQ(tabla_buffer(b, tabla_etiquetas, "iat_setbasic").at("iat_setbasic"), 0x4007E0);
  // Planting again is no duplicate.
  simbolos_iat_permisos(b);
  EXPECT_EQ(tabla_buffer(b, tabla_etiquetas, "iat_setbasic").at("iat_setbasic"), 0x4007E0);
}
