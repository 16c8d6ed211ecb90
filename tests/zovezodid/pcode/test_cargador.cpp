/*
 * Builds p-code modules from text, some with file fields altered afterwards, and checks whether a
 * loader accepts them or ends the process with an exact message. The table cases go through
 * cargar_modulo_v110. Several hold two faults, so that the expected message fixes the order of the
 * tests: main's parameters first, then for one function after another its region, its instructions
 * and its stack, with main last, and finally code that belongs to no function. The Cargadores
 * tests compare the loaders of the different levels and inspect the module they return.
 */
#include <functional>
#include <string>
#include <vector>

#include "tests/comun/constructor_modulo.h"
#include "tests/zovezodid/pcode/esperar.h"
#include "zovezodid/pcode/cargador.h"
#include "zovezodid/tabla_nativas.h"
#include "zovezodid/pcode/niveles.h"

using namespace zovezodid;
using namespace zovezodid::prueba;

namespace {

struct Caso {
  const char* nombre;
  // Deferred, so that the module is built when its case runs and not while the static table is
  // initialised.
  std::function<std::string()> bytes;
  // Empty when the module must be accepted; otherwise the part of the message after the fixed
  // prefix that EXPECT_RECHAZO adds.
  std::string mensaje;
};

// GoogleTest prints the parameter of a case with this; without it a report would show the raw
// bytes of the struct.
std::ostream& operator<<(std::ostream& o, const Caso& c) { return o << c.nombre; }

std::function<std::string()> texto(const char* t) {
  return [t] { return modulo_de_texto(t); };
}

// The module of a text with its file fields changed.
template <typename F>
std::function<std::string()> editado(const char* t, F cambio) {
  // The text and the edit are held by copy and the text is parsed anew on each call, so an edit
  // cannot carry over into another case.
  return [t, cambio] {
    ArchivoPcode a = desde_texto(t).archivo();
    cambio(a);
    return a.bytes();
  };
}

// [main, g]: g is instructions 0 to 4, main 5 to 8.
const char* kDos =
    "funcion g 0 1\n PUSH_NULO\n STORE_LOCAL 0\n POP\n LOAD_LOCAL 0\n RET\n"
    "principal 0\n CALL g 0\n POP\n PUSH_NULO\n RET\n";

// Three functions of two instructions each, main last: f 0-1, g 2-3, main 4-5.
const char* kTres =
    "funcion f 0 0\n PUSH_NULO\n RET\nfuncion g 0 0\n PUSH_NULO\n RET\n"
    "principal 0\n PUSH_NULO\n RET\n";

// Entry 0 of funciones is main even though its code comes last; in kTres, f is entry 1 and g is
// entry 2. A region runs from inicio up to but excluding fin, and the regions must join up from
// instruction 0. Hueco moves the start of g from 2 to 3 while f ends at 2, which leaves
// instruction 2 uncovered; Solapadas starts g at 1, inside f.
const std::vector<Caso> kCasos = {
    {"DosFuncionesBienDispuestas", texto(kDos), ""},
    {"PrincipalPrimero",
     editado(kDos,
             [](ArchivoPcode& a) {
               // Main gets instructions 0 to 3 and g gets 4 to 8. The regions still cover all nine
               // without gap or overlap, so what is rejected here is main lying before g.
               a.funciones[0].inicio = 0;
               a.funciones[0].fin = 4;
               a.funciones[1].inicio = 4;
               a.funciones[1].fin = 9;
             }),
     "region de funcion invalida"},
    {"PrincipalConParametros",
     editado(kDos, [](ArchivoPcode& a) { a.funciones[0].parametros = 1; a.funciones[0].locales = 1; }),
     "principal con parametros"},
    {"PrincipalConParametrosYRegionMala",
     editado(kDos, [](ArchivoPcode& a) { a.funciones[0].parametros = 1; a.funciones[1].inicio = 3; }),
     "principal con parametros"},
    {"UnaFuncionCorta", editado("principal 0\n PUSH_NULO\n RET\n POP\n",
                                [](ArchivoPcode& a) { a.funciones[0].fin = 2; }),
     "codigo sin funcion"},
    {"UnaFuncionLarga", editado("principal 0\n PUSH_NULO\n RET\n",
                                [](ArchivoPcode& a) { a.funciones[0].fin = 3; }),
     "region de funcion invalida"},
    {"Hueco",
     editado(kTres, [](ArchivoPcode& a) { a.funciones[2].inicio = 3; }),
     "region de funcion invalida"},
    {"RegionVacia",
     editado(kTres, [](ArchivoPcode& a) { a.funciones[2].inicio = 2; a.funciones[2].fin = 2; }),
     "region de funcion invalida"},
    {"Solapadas", editado(kTres, [](ArchivoPcode& a) { a.funciones[2].inicio = 1; }),
     "region de funcion invalida"},
    {"PrimeraNoEmpiezaEnCero",
     editado(kTres, [](ArchivoPcode& a) { a.funciones[1].inicio = 1; }),
     "region de funcion invalida"},
    {"LocalesMillon", texto("principal 1000000\n@i:\n JMP @i\n"), ""},
    {"LocalesMillonYUno", texto("principal 1000001\n@i:\n JMP @i\n"), "region de funcion invalida"},
    {"ParametrosIgualALocales",
     texto("funcion f 3 3\n PUSH_NULO\n RET\nprincipal 0\n PUSH_NULO\n RET\n"), ""},
    {"ParametrosMasQueLocales",
     texto("funcion f 4 3\n PUSH_NULO\n RET\nprincipal 0\n PUSH_NULO\n RET\n"),
     "region de funcion invalida"},
    {"InstruccionAntesQueRegionDeLaSiguiente",
     editado("funcion f 0 0\n LOAD_GLOBAL 0\n RET\nfuncion g 0 0\n PUSH_NULO\n RET\n"
             "principal 0\n PUSH_NULO\n RET\n",
             [](ArchivoPcode& a) { a.funciones[2].inicio = 3; }),
     "global inexistente"},
    {"PilaAntesQueInstruccionDelPrincipal",
     texto("funcion f 0 0\n POP\n PUSH_NULO\n RET\nprincipal 0\n LOAD_GLOBAL 0\n RET\n"),
     "pila insuficiente"},
    {"RegionAntesQueInstrucciones",
     editado("funcion f 0 0\n LOAD_GLOBAL 0\n RET\nprincipal 0\n PUSH_NULO\n RET\n",
             [](ArchivoPcode& a) { a.funciones[1].locales = 1000001; }),
     "region de funcion invalida"},
    {"InstruccionesAntesQuePila",
     texto("principal 0\n POP\n PUSH_NULO\n RET\n LOAD_GLOBAL 0\n"), "global inexistente"},
    {"InstruccionInalcanzableValidada", texto("principal 0\n PUSH_NULO\n RET\n LOAD_GLOBAL 5\n"),
     "global inexistente"},
    {"PrincipalAlFinalDeLaValidacion",
     texto("funcion f 0 0\n PUSH_NULO\n RET 1\nprincipal 0\n LOAD_GLOBAL 0\n RET\n"),
     "operandos reservados no nulos"},
    {"PilaAntesQueCodigoSinFuncion",
     editado("principal 0\n PUSH_NULO\n PUSH_NULO\n RET\n PUSH_NULO\n RET\n",
             [](ArchivoPcode& a) { a.funciones[0].fin = 3; }),
     "RET exige exactamente un resultado"},
    // The call is checked against the callee's parametros before the callee's
    // own region test, which then fails.
    {"LlamadaAntesQueRegionDelLlamado",
     texto("funcion f 0 0\n PUSH_NULO\n PUSH_NULO\n PUSH_NULO\n CALL g 3\n RET\n"
           "funcion g 3 0\n PUSH_NULO\n RET\nprincipal 0\n PUSH_NULO\n RET\n"),
     "region de funcion invalida"},
};

class CargarModulo : public testing::TestWithParam<Caso> {};

TEST_P(CargarModulo, MensajeOAceptacion) {
  // Built before the expectation starts its child process, so that the child's stderr holds just
  // what the loader writes.
  const std::string bytes = GetParam().bytes();
  EXPECT_RESULTADO(cargar_modulo_v110(bytes), GetParam().mensaje);
}

INSTANTIATE_TEST_SUITE_P(Modulos, CargarModulo, testing::ValuesIn(kCasos),
                         [](const auto& info) { return std::string(info.param.nombre); });

using Cargador = ModuloPcode (*)(std::string_view);
struct Entrada {
  const char* nombre;
  Cargador cargar;
  // Highest minor version that cargar accepts.
  int nivel;
};

const Entrada kCargadores[] = {
    {"v12", cargar_modulo_v12, 2},   {"v13", cargar_modulo_v13, 3},
    {"v14", cargar_modulo_v14, 4},   {"v15", cargar_modulo_v15, 5},
    {"v16", cargar_modulo_v16, 6},   {"v17", cargar_modulo_v17, 7},
    {"v18", cargar_modulo_v18, 8},   {"v19", cargar_modulo_v19, 9},
    {"v110", cargar_modulo_v110, 10},
};

// A module of level 1.nivel that calls native n with its arity.
std::string llama_nativa(int nivel, uint32_t n) {
  // Each argument is pushed as a null and the call replaces them with one result, which is the
  // single value RET demands. A native of arity 0 gets no pushes.
  ConstructorModulo m(nivel);
  CuerpoFuncion& p = m.principal();
  for (uint32_t k = 0; k < aridad_nativas[n]; ++k) p.op("PUSH_NULO");
  p.op("CALL_NATIVE", n, aridad_nativas[n]).op("RET");
  return m.bytes();
}

TEST(Cargadores, CadaUnoAdmiteHastaSuNivel) {
  for (const Entrada& e : kCargadores) {
    // Each loader meets all eleven levels: v12, for example, must take 0, 1 and 2 and refuse 3 to
    // 10 by version.
    for (int nivel = 0; nivel <= 10; ++nivel) {
      SCOPED_TRACE(std::string(e.nombre) + " con un modulo de nivel 1." + std::to_string(nivel));
      // The newest native of the module's own level.
      const uint32_t n = nivel == 0 ? 15 : nivel == 1 ? 20 : tabla_niveles[nivel].longitud_tabla - 1;
      const std::string bytes = llama_nativa(nivel, n);
      if (nivel <= e.nivel) {
        // Loaded in the test process itself so that the result can be inspected; a wrong rejection
        // here would end the whole test program, not just fail one expectation.
        const ModuloPcode m = e.cargar(bytes);
        EXPECT_EQ(m.version_menor, nivel);
      } else {
        EXPECT_RECHAZO(e.cargar(bytes), "firma o version incompatible");
      }
    }
  }
}

TEST(Cargadores, NativaDeNivelSuperiorSegunElCargador) {
  // Native 25 (level 1.4) in a level-1.3 module: beyond the table of
  // cargar_modulo_v13, a version fault for the newer loaders.
  const std::string bytes = llama_nativa(3, 25);
  EXPECT_RECHAZO(cargar_modulo_v13(bytes), "nativa invalida");
  EXPECT_RECHAZO(cargar_modulo_v14(bytes), "instruccion requiere p-code 1.4");
  EXPECT_RECHAZO(cargar_modulo_v110(bytes), "instruccion requiere p-code 1.4");
  // The text-to-real loader knows no native from 22 on, whatever the level.
  EXPECT_RECHAZO(cargar_modulo_v12(llama_nativa(2, 22)), "nativa invalida");
  // The level is tested before the instructions: native 69 is unknown to this loader too, yet the
  // version message wins.
  EXPECT_RECHAZO(cargar_modulo_v12(llama_nativa(10, 69)), "firma o version incompatible");
  EXPECT_ACEPTA(cargar_modulo_v110(llama_nativa(10, 69)));
}

// The same module whether the loader reads the bytes where they are or takes
// the string that holds them (and keeps its records), at a level read
// directly and at one read through the adapters.
TEST(Cargadores, ElModuloDevueltoEstaIntacto) {
  for (int nivel : {2, 10}) {
    ArchivoPcode a = desde_texto(kDos).archivo();
    a.version_menor = static_cast<uint8_t>(nivel);
    const std::string bytes = a.bytes();
    for (bool tomado : {false, true}) {
      // The taken case gives away a copy, because bytes is still needed for the comparison below.
      const ModuloPcode m = tomado ? cargar_modulo_v110(std::string(bytes)) : cargar_modulo_v110(bytes);
      SCOPED_TRACE(std::to_string(nivel) + (tomado ? " taken" : " viewed"));
      EXPECT_EQ(m.version_menor, nivel);
      EXPECT_EQ(m.num_instrucciones, 9u);
      // Instruction records are 13 bytes each and close the file, so the nine of kDos are its last
      // 117 bytes.
      EXPECT_EQ(m.instrucciones, bytes.substr(bytes.size() - 9 * 13));
      ASSERT_EQ(m.funciones.size(), 2u);
      // Entry 1 is g, whose code comes first; entry 0 is main, and its inicio equals the fin of g.
      EXPECT_EQ(m.funciones[1].inicio, 0u);
      EXPECT_EQ(m.funciones[1].fin, 5u);
      EXPECT_EQ(m.funciones[0].inicio, 5u);
      EXPECT_EQ(m.funciones[0].fin, 9u);
    }
  }
}

}  // namespace
