// The drivers of p-code levels 1.0 to 1.6 in process: which link of the
// chain keeps a module, the runtime families it emits and their order, the
// fixed symbols it binds, and the failures of each driver.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/zovezodid/generador/modulos_antiguos.h"
#include "zovezodid/pcode/opcodes.h"
#include "zovezodid/runtime/realbits.h"

namespace zovezodid::prueba {
namespace {

using I = ImagenAntigua;

// One label of each runtime emitter, in the order in which emitters run.
const std::vector<std::string> kRutinas = {
    "fatal",       "xh_alloc",      "xio_write",     "wsys_args",  "wsys_line",      "w13_fs:24",
    "w14a_rename", "w14b_estado",   "w14c_listar",   "w15a_permisos", "w15b_abrir",  "w15c_leer",
    "w15d_posicionar", "w16a_unix", "w16b_entorno",  "w16c_cwd",   "w16d_sistema",   "w17a_pid",
    "w110n_permisos_ruta",
};

// A namespace-scope string built at start-up: k14 reads it, and kCasos reads both, so the three
// definitions must stay in this order.
const std::string k13 = "fatal xh_alloc xio_write wsys_args wsys_line w13_fs:24";
const std::string k14 = k13 + " w14a_rename";

// One module and what the chain must make of it. rutinas is compared as a whole string with what
// rutinas_presentes returns, so the labels need single spaces between them and the order of their
// code positions, not the order in which the natives are listed.
struct Caso {
  int version;
  std::vector<uint32_t> nativas;
  I imagen;
  std::string rutinas;  // the emitters' labels present, in code order
};

// The image and the families are separate expectations. At levels 1.4 and 1.5 a family follows the
// natives called: {27} gives v14c yet has no w14b_estado, and {29} gives v15c with w15b_abrir
// alone. At level 1.6 the w16 families accumulate with the revision: {41} alone also brings
// w16b_entorno and w16c_cwd. The level does not fix the image either, since {5, {}} stays at v14a.
const std::vector<Caso> kCasos = {
    {0, {}, I::etapa5e, "fatal xh_alloc xio_write wsys_args wsys_line"},
    {1, {0, 21}, I::etapa5e, "fatal xh_alloc xio_write wsys_args wsys_line"},
    {2, {0, 20, 13}, I::etapa5e, "fatal xh_alloc xio_write wsys_args wsys_line"},
    {3, {}, I::v13, k13},
    {3, {22, 24}, I::v13, k13},
    {4, {}, I::v14a, k14},
    {4, {25, 23}, I::v14a, k14},
    {4, {26}, I::v14b, k14 + " w14b_estado"},
    {4, {27}, I::v14c, k14 + " w14c_listar"},
    {4, {27, 26}, I::v14c, k14 + " w14b_estado w14c_listar"},
    {5, {}, I::v14a, k14},
    {5, {26, 25}, I::v14b, k14 + " w14b_estado"},
    {5, {27}, I::v14c, k14 + " w14c_listar"},
    {5, {28}, I::v15a, k14 + " w15a_permisos"},
    {5, {28, 27, 26}, I::v15a, k14 + " w14b_estado w14c_listar w15a_permisos"},
    {5, {29}, I::v15c, k14 + " w15b_abrir"},
    {5, {30}, I::v15c, k14 + " w15b_abrir"},
    {5, {32}, I::v15c, k14 + " w15b_abrir w15c_leer"},
    {5, {33, 28}, I::v15d, k14 + " w15a_permisos w15b_abrir w15d_posicionar"},
    {5, {34, 31, 26}, I::v15d, k14 + " w14b_estado w15b_abrir w15c_leer w15d_posicionar"},
    {6, {}, I::v16a, k14 + " w16a_unix"},
    {6, {35, 36, 37}, I::v16a, k14 + " w16a_unix"},
    {6, {29, 27, 22}, I::v16a, k14 + " w14c_listar w15b_abrir w16a_unix"},
    {6, {38}, I::v16b, k14 + " w16a_unix w16b_entorno"},
    {6, {38, 33}, I::v16b, k14 + " w15b_abrir w15d_posicionar w16a_unix w16b_entorno"},
    {6, {40}, I::v16c, k14 + " w16a_unix w16b_entorno w16c_cwd"},
    {6, {39, 38}, I::v16c, k14 + " w16a_unix w16b_entorno w16c_cwd"},
    {6, {41}, I::v16d, k14 + " w16a_unix w16b_entorno w16c_cwd w16d_sistema"},
    {6, {28, 41, 38, 26}, I::v16d,
     k14 + " w14b_estado w15a_permisos w16a_unix w16b_entorno w16c_cwd w16d_sistema"},
};

std::string describir(const Caso& c) {
  return "1." + std::to_string(c.version) + " " + texto_nativas(c.nativas);
}

// The labels of kRutinas that the buffer defines, in code order.
std::string rutinas_presentes(BufferCodigo& b) {
  // Keyed by label value, so iterating gives ascending code positions whatever the order of
  // kRutinas. Two labels at one position would leave just the later name, so each entry of
  // kRutinas needs a position of its own.
  std::map<int64_t, std::string> por_posicion;
  for (const std::string& r : kRutinas)
    if (auto v = valor_etiqueta(b, r)) por_posicion[*v] = r;
  std::string s;
  for (const auto& [posicion, nombre] : por_posicion) s += (s.empty() ? "" : " ") + nombre;
  return s;
}

// KERNEL32.dll slot names, in slot order.
const std::vector<std::string> kKernel32 = {
    "iat_get",      "iat_write",     "iat_exit",      "iat_utf",      "iat_open",     "iat_close",
    "iat_read",     "iat_alloc",     "iat_free",      "iat_cmd",      "iat_wide",     "iat_localfree",
    "iat_lasterror", "iat_filetype", "iat_filesize",  "iat_finalpath", "iat_mkdir",   "iat_delete",
    "iat_rmdir",    "iat_move",      "iat_estado",    "iat_findfirst", "iat_findnext", "iat_findclose",
    "iat_setattr",  "iat_seek",      "iat_flush",     "iat_clock",    "iat_qpc",      "iat_qpf",
    "iat_sleep",    "iat_env",       "iat_freeenv",   "iat_cwd",      "iat_chdir",    "iat_computername",
    "iat_pid",
};

// Every fixed symbol a driver of levels 1.0 to 1.10 may bind, with the value
// each image of the old levels gives it.
std::map<std::string, int64_t> simbolos_esperados(I imagen) {
  // These defaults stand wherever a case below assigns nothing. An image with no case would keep
  // slot 0 and expect just iat_get from the import table, so a new image needs its own line.
  int ultimo_slot = 0;
  // The value for v14c and later. The earlier 0x400180 cannot serve them: with slots up to 23,
  // slot 22 lies at 0x4000D0 + 8 * 22 = 0x400180, the very same address.
  int64_t argv = 0x400410;
  bool fd = false;
  switch (imagen) {
    case I::etapa5e: ultimo_slot = 15; argv = 0x400170; break;
    case I::v13: ultimo_slot = 18; argv = 0x400170; break;
    case I::v14a: ultimo_slot = 19; argv = 0x400180; break;
    case I::v14b: ultimo_slot = 20; argv = 0x400180; break;
    case I::v14c: ultimo_slot = 23; break;
    case I::v15a: ultimo_slot = 24; break;
    case I::v15c: ultimo_slot = 24; fd = true; break;
    case I::v15d: ultimo_slot = 26; fd = true; break;
    case I::v16a: ultimo_slot = 30; fd = true; break;
    case I::v16b: ultimo_slot = 32; fd = true; break;
    case I::v16c: ultimo_slot = 34; fd = true; break;
    case I::v16d: ultimo_slot = 35; fd = true; break;
  }
  std::map<std::string, int64_t> s;
  // Slots are 8 bytes each and an image binds a prefix of kKernel32, so the position of a name in
  // that list is its address. For v14a the last one is slot 19, iat_move, at 0x4000D0 + 0x98 =
  // 0x400168. Inserting a name in the middle would shift the expected address of those after it.
  for (int k = 0; k <= ultimo_slot; ++k) s[kKernel32[k]] = 0x4000D0 + 8 * k;
  s["iat_argv"] = argv;
  if (imagen == I::v16d) s["iat_rtlversion"] = 0x400690;
  s["gc_meta"] = 0x401040;
  // The arena shares its start with gc_meta and ends where path_scratch begins, so 0x4401000
  // appears twice and both entries must move together. The descriptor table follows 0x2000 bytes
  // after path_scratch.
  s["arena_inicio"] = 0x401040;
  s["arena_fin"] = 0x4401000;
  s["path_scratch"] = 0x4401000;
  if (fd) s["fd_table"] = 0x4403000;
  return s;
}

// The names to probe, including those no old image binds, such as proc_table or iat_pid (slot 36,
// while v16d stops at 35). Walking simbolos_esperados alone would show missing symbols but not a
// surplus one, so a name has to be added here for its absence to be checked.
std::vector<std::string> todos_los_simbolos() {
  std::vector<std::string> n = kKernel32;
  for (const char* x : {"iat_argv", "iat_rtlversion", "iat_ppid", "gc_meta", "arena_inicio", "arena_fin",
                        "path_scratch", "fd_table", "proc_table", "socket_table", "socket_init",
                        "socket_refused", "iat_getbasic", "iat_setbasic", "iat_peekpipe", "iat_duplicate",
                        "iat_wsastartup"})
    n.push_back(x);
  return n;
}

// The whole chain from its top: the link that keeps the module, its
// runtime families in order and its symbols; the code assembles.
TEST(CadenaAntigua, ImagenRutinasYSimbolos) {
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(describir(c));
    ModuloPcode m = modulo_antiguo(c.version, c.nativas);
    // Entering at v16d makes the older modules go down through the links, so the image tells which
    // of them kept the module.
    TraduccionAntigua t = traducir_windows_v16d(m);
    EXPECT_STREQ(nombre_imagen(t.imagen), nombre_imagen(c.imagen));
    EXPECT_EQ(rutinas_presentes(t.buffer), c.rutinas);
    const auto esperados = simbolos_esperados(c.imagen);
    for (const std::string& n : todos_los_simbolos()) {
      SCOPED_TRACE(n);
      auto e = esperados.find(n);
      const std::optional<int64_t> v = valor_etiqueta(t.buffer, n);
      if (e == esperados.end()) {
        // A symbol outside the image's map must not be bound at all; a bound one with some odd
        // value would fail here too.
        EXPECT_FALSE(v.has_value());
      } else {
        // Both sides are optionals, so an unbound symbol shows up as a plain mismatch instead of
        // reading an empty optional.
        EXPECT_EQ(v, std::optional<int64_t>(e->second));
      }
    }
    const std::string codigo = codigo_de(t);
    // The explicit length 13 is needed because the expected bytes contain zeros: built from the
    // bare literal, the string would end after its third byte.
    EXPECT_EQ(codigo.substr(0, 13), std::string("\x68\x80\x1F\x00\x00\x0F\xAE\x14\x24\x48\x83\xC4\x08", 13));
  }
}

// Each link entered directly gives what the chain from the top gives for
// the modules it translates or hands down.
TEST(CadenaAntigua, CadaEslabonComoLaCadenaEntera) {
  using Driver = TraduccionAntigua (*)(ModuloPcode&);
  // Each row is a link below v16d with the highest level and newest image it handles. v16d itself
  // has no row because it is the reference the others are compared with.
  const struct {
    const char* nombre;
    Driver driver;
    int nivel_maximo;
    I imagen_maxima;  // the newest revision it translates
  } eslabones[] = {
      {"etapa5e", traducir_windows_etapa5e, 2, I::etapa5e}, {"v13", traducir_windows_v13, 3, I::v13},
      {"v14", traducir_windows_v14, 4, I::v14c},           {"v15", traducir_windows_v15, 5, I::v15d},
      {"v16a", traducir_windows_v16a, 6, I::v16a},         {"v16b", traducir_windows_v16b, 6, I::v16b},
      {"v16c", traducir_windows_v16c, 6, I::v16c},
  };
  for (const auto& e : eslabones) {
    for (const Caso& c : kCasos) {
      // Both tests are needed. The v14 link skips {5, {}} by level although its image is v14a, and
      // the v16a link skips {6, {38}} by image although its level fits. The second comparison
      // relies on ImagenAntigua listing its values from oldest to newest.
      if (c.version > e.nivel_maximo || c.imagen > e.imagen_maxima) continue;
      SCOPED_TRACE(std::string(e.nombre) + " " + describir(c));
      // Two separate modules, because a driver takes its module by reference and may link code
      // into it; a second driver on the same object would start from a changed module.
      ModuloPcode a = modulo_antiguo(c.version, c.nativas);
      ModuloPcode b = modulo_antiguo(c.version, c.nativas);
      TraduccionAntigua ta = e.driver(a);
      TraduccionAntigua tb = traducir_windows_v16d(b);
      EXPECT_STREQ(nombre_imagen(ta.imagen), nombre_imagen(tb.imagen));
      EXPECT_EQ(codigo_de(ta), codigo_de(tb));
    }
  }
}

// A level-1.5 module without natives 28 to 34 gets what level 1.4 gets.
TEST(CadenaAntigua, Nivel15SinSusNativasComoNivel14) {
  // The lists stop at native 27, the last one level 1.4 takes: v14 rejects 28, as kFallos shows.
  for (const std::vector<uint32_t>& nativas :
       std::vector<std::vector<uint32_t>>{{}, {25}, {26}, {27}, {26, 27, 22}}) {
    SCOPED_TRACE(texto_nativas(nativas));
    ModuloPcode m5 = modulo_antiguo(5, nativas);
    ModuloPcode m4 = modulo_antiguo(4, nativas);
    TraduccionAntigua t5 = traducir_windows_v15(m5);
    TraduccionAntigua t4 = traducir_windows_v14(m4);
    EXPECT_EQ(t5.imagen, t4.imagen);
    // Byte equality means the level number itself must leave no trace in the code, even though the
    // two modules enter at different links.
    EXPECT_EQ(codigo_de(t5), codigo_de(t4));
  }
}

// Only a CALL_NATIVE selects a revision: operand 38 to 41 of another opcode
// does not, and an unreachable CALL_NATIVE does.
TEST(CadenaAntigua, RevisionPorLlamadasDeNativa) {
  ConstructorModulo c(6);
  // 45 globals give indices 0 to 44, so the operands 41 and 38 below name existing globals.
  for (int k = 0; k < 45; ++k) c.global("g" + std::to_string(k));
  c.principal().op("LOAD_GLOBAL", 41).op("POP").op("LOAD_GLOBAL", 38).op("POP").op("PUSH_NULO").op("RET");
  ModuloPcode m = cargar(c);
  // Had the scan looked at operands alone, 41 would have given v16d here and 38 at least v16b.
  EXPECT_EQ(traducir_windows_v16d(m).imagen, I::v16a);

  ConstructorModulo d(6);
  // The first RET ends the function and no jump leads past it, so the call to 41 never runs. It
  // still selects v16d: the choice goes by the instructions present, not by the flow between them.
  d.principal().op("PUSH_NULO").op("RET").op("PUSH_NULO").op("CALL_NATIVE", 41, 1).op("RET");
  ModuloPcode n = cargar(d);
  EXPECT_EQ(traducir_windows_v16d(n).imagen, I::v16d);
}

// A module handed down the chain is linked once, by the driver that keeps it.
TEST(CadenaAntigua, EnlaceDeTextoARealUnaVez) {
  // Level 1.1 makes the longest trip, from v16d down to etapa5e, so a link made at each step on
  // the way would show up there most clearly.
  for (int version : {1, 3, 4, 5, 6}) {
    SCOPED_TRACE(version);
    ModuloPcode m = modulo_antiguo(version, {20});
    ModuloPcode una_vez = m;
    enlazar_realbits(una_vez);
    // Guards the comparisons below: if linking added nothing, they would also hold for a driver
    // that never links.
    ASSERT_GT(una_vez.num_instrucciones, m.num_instrucciones);
    // Called for its effect on m, which keeps the linked code afterwards; the translation is
    // dropped.
    traducir_windows_v16d(m);
    EXPECT_EQ(m.num_instrucciones, una_vez.num_instrucciones);
    EXPECT_EQ(m.funciones.size(), una_vez.funciones.size());
    EXPECT_EQ(m.constantes.size(), una_vez.constantes.size());
  }
}

// The scan covers every function, not only the main one.
TEST(CadenaAntigua, RevisionPorNativaDeOtraFuncion) {
  ConstructorModulo c(6);
  const uint32_t f = c.funcion("f", 0, 0);
  c.cuerpo(f).op("PUSH_NULO").op("CALL_NATIVE", 38, 1).op("RET");
  // Native 36 alone leaves a module at v16a, so the v16b expected below can come only from the
  // call to 38 inside f.
  c.principal().op("CALL", f, 0).op("POP").op("CALL_NATIVE", 36, 0).op("RET");
  ModuloPcode m = cargar(c);
  TraduccionAntigua t = traducir_windows_v16d(m);
  EXPECT_EQ(t.imagen, I::v16b);
  EXPECT_TRUE(valor_etiqueta(t.buffer, "fn:1").has_value());
}

// ---- failures

struct CasoFallo {
  const char* nombre;
  TraduccionAntigua (*driver)(ModuloPcode&);
  int version;
  std::vector<uint32_t> nativas;
  std::string mensaje;
};

// The level is checked ahead of the natives: v16b with a 1.7 module that calls 38 reports the
// level. For natives, the message names the link that ends up with the module, not the one
// entered. From v16d, {37, 42} goes down and fails as 1.6A, {38, 42} as 1.6B, {39, 69} as 1.6C and
// {41, 42} as 1.6D. etapa5e and v13 add the number of the native instead.
const std::vector<CasoFallo> kFallos = {
    {"etapa5e 1.3", traducir_windows_etapa5e, 3, {}, "Windows etapa5 requiere p-code 1.0 a 1.2"},
    {"v13 1.4", traducir_windows_v13, 4, {}, "Windows requiere p-code 1.0 a 1.3"},
    {"v14 1.5", traducir_windows_v14, 5, {}, "Windows requiere p-code 1.0 a 1.4"},
    {"v15 1.6", traducir_windows_v15, 6, {}, "Windows requiere p-code 1.0 a 1.5"},
    {"v16a 1.7", traducir_windows_v16a, 7, {}, "Windows requiere p-code 1.0 a 1.6"},
    {"v16b 1.7 with 38", traducir_windows_v16b, 7, {38}, "Windows requiere p-code 1.0 a 1.6"},
    {"v16c 1.7 with 39", traducir_windows_v16c, 7, {39}, "Windows requiere p-code 1.0 a 1.6"},
    {"v16d 1.7 with 41", traducir_windows_v16d, 7, {41}, "Windows requiere p-code 1.0 a 1.6"},
    {"v16d 1.10 without own natives", traducir_windows_v16d, 10, {48}, "Windows requiere p-code 1.0 a 1.6"},
    {"etapa5e native 22", traducir_windows_etapa5e, 2, {22}, "primitiva no soportada: 22"},
    {"etapa5e native 70", traducir_windows_etapa5e, 0, {70}, "primitiva no soportada: 70"},
    {"v13 native 25", traducir_windows_v13, 3, {22, 25}, "primitiva no soportada: 25"},
    {"v13 native 70", traducir_windows_v13, 3, {70}, "primitiva no soportada: 70"},
    {"v14 native 28", traducir_windows_v14, 4, {27, 28}, "Windows 1.4C: primitiva no soportada"},
    {"v14 native 30", traducir_windows_v14, 4, {30}, "Windows 1.4C: primitiva no soportada"},
    {"v15 native 35", traducir_windows_v15, 5, {34, 35}, "Windows 1.5D: primitiva no soportada"},
    {"v16a native 38", traducir_windows_v16a, 6, {37, 38}, "Windows 1.6A: primitiva no soportada"},
    {"v16d native 42", traducir_windows_v16d, 6, {37, 42}, "Windows 1.6A: primitiva no soportada"},
    {"v16b native 39", traducir_windows_v16b, 6, {38, 39}, "Windows 1.6B: primitiva no soportada"},
    {"v16d 38 and 42", traducir_windows_v16d, 6, {38, 42}, "Windows 1.6B: primitiva no soportada"},
    {"v16c native 41", traducir_windows_v16c, 6, {40, 41}, "Windows 1.6C: primitiva no soportada"},
    {"v16d 39 and 69", traducir_windows_v16d, 6, {39, 69}, "Windows 1.6C: primitiva no soportada"},
    {"v16d native 42", traducir_windows_v16d, 6, {41, 42}, "Windows 1.6D: primitiva no soportada"},
    {"v16d native 70", traducir_windows_v16d, 6, {41, 70}, "Windows 1.6D: primitiva no soportada"},
};

TEST(CadenaAntiguaMuerte, VersionesYNativasRechazadas) {
  for (const CasoFallo& c : kFallos) {
    SCOPED_TRACE(c.nombre);
    ModuloPcode m = modulo_antiguo(c.version, c.nativas);
    // EXPECT_EXIT runs the driver in a child process, so its exit does not stop the loop, and what
    // it does to m is not seen here.
    EXPECT_EXIT(c.driver(m), ::testing::ExitedWithCode(1), fallo_backend(c.mensaje));
  }
}

// The limits, counted after the link, at every level.
TEST(CadenaAntiguaMuerte, Limites) {
  // Without natives these levels settle on different links: 0 to 2 on etapa5e, 3 on v13, 4 and 5
  // on v14a, 6 on v16a.
  for (int version = 0; version <= 6; ++version) {
    SCOPED_TRACE(version);
    ConstructorModulo g(version);
    for (int k = 0; k < 1025; ++k) g.global("g" + std::to_string(k));
    g.principal().op("PUSH_NULO").op("RET");
    // Loading happens outside EXPECT_EXIT, so the loader has to accept 1025 globals; the failure
    // then belongs to the driver.
    ModuloPcode mg = cargar(g);
    EXPECT_EXIT(traducir_windows_v16d(mg), ::testing::ExitedWithCode(1),
                fallo_backend("limite de instrucciones o globales"));

    ConstructorModulo l(version);
    l.principal().op("PUSH_NULO").op("RET");
    // The excess sits in a second function while the main one is within bounds, so a check of the
    // main function alone would miss it.
    const uint32_t f = l.funcion("f", 0, 1025);
    l.cuerpo(f).op("PUSH_NULO").op("RET");
    ModuloPcode ml = cargar(l);
    EXPECT_EXIT(traducir_windows_v16d(ml), ::testing::ExitedWithCode(1), fallo_backend("limite de locales"));
  }
}

// 1024 globals and 1024 locals pass.
TEST(CadenaAntigua, LimitesJustos) {
  for (int version : {0, 3, 4, 5, 6}) {
    SCOPED_TRACE(version);
    ConstructorModulo c(version);
    for (int k = 0; k < 1024; ++k) c.global("g" + std::to_string(k));
    // Globals and locals reach their maximum in the same module, which shows that the two limits
    // are not added together.
    const uint32_t f = c.funcion("f", 0, 1024);
    c.cuerpo(f).op("PUSH_NULO").op("RET");
    c.principal().op("PUSH_NULO").op("RET");
    ModuloPcode m = cargar(c);
    TraduccionAntigua t = traducir_windows_v16d(m);
    EXPECT_FALSE(codigo_de(t).empty());
  }
}

// The linked text-to-real instructions count: a module of its own that fills
// the limit exactly passes, one instruction more fails.
TEST(CadenaAntiguaMuerte, InstruccionesConTextoAReal) {
  // Builds a module of exactly propias instructions, at least 3: two to convert a text, the
  // fillers and RET. For 10 that is 2 + 7 + 1. STORE_LOCAL serves as filler because it leaves the
  // value on the stack, so one instruction at a time can be added, odd or even; it needs the one
  // local declared here.
  auto modulo = [](uint32_t propias) {
    ConstructorModulo c(2);
    const uint32_t t = c.cadena("1");
    CuerpoFuncion& p = c.principal();
    p.locales = 1;
    p.op("PUSH_CONST", t).op("CALL_NATIVE", 20, 1);
    while (p.tamano() < propias - 1) p.op("STORE_LOCAL", 0);
    p.op("RET");
    return cargar(c);
  };
  ModuloPcode prueba = modulo(10);
  enlazar_realbits(prueba);
  // What the link adds is measured on a small module and taken as the same for the large ones.
  // Taking it off below leaves room for it, so the total after linking is 50000 or 50001.
  const uint32_t enlazadas = prueba.num_instrucciones - 10;
  ModuloPcode justo = modulo(50000 - enlazadas);
  // Runs in the test's own process: a rejection here would end the whole program instead of
  // failing one expectation.
  traducir_windows_v16d(justo);
  EXPECT_EQ(justo.num_instrucciones, 50000u);
  ModuloPcode largo = modulo(50001 - enlazadas);
  EXPECT_EXIT(traducir_windows_v16d(largo), ::testing::ExitedWithCode(1),
              fallo_backend("limite de instrucciones o globales"));
}

}  // namespace
}  // namespace zovezodid::prueba
