/*
 * Runs the p-code instruction validators on single instructions and compares each result with an
 * expected message. The cases of kCasos go two ways, straight to validar_instruccion_v110 with a
 * hand-made module and through cargar_modulo_v110 inside a built file, and both must give the same
 * answer. Natives are then swept against regla_neta at minor versions 0 to 10, and the level
 * validators are tried one by one at the borders of their tables. The last tests hold the loader's
 * shortcut RangosFuncion to the validator's verdict and check that prefijo_aridades cuts the
 * shared table.
 */
#include <string>
#include <vector>

#include "tests/comun/constructor_modulo.h"
#include "tests/zovezodid/pcode/esperar.h"
#include "zovezodid/pcode/cargador.h"
#include "zovezodid/tabla_nativas.h"
#include "zovezodid/pcode/niveles.h"
#include "zovezodid/pcode/opcodes.h"
#include "zovezodid/pcode/validador.h"

using namespace zovezodid;

namespace {

// Two constants, three globals, functions [main, f(2 parameters), g(0)]; the
// instruction belongs to a function with region [10, 20) and 4 locals.
ModuloPcode modulo(int version) {
  ModuloPcode m;
  m.version_menor = version;
  m.constantes.resize(2);
  m.globales = {"a", "b", "c"};
  // Each function gives name, parameters, locals, first instruction and end. The regions are f [0,
  // 5), g [5, 10) and main [20, 30), which leaves 10 to 19 to kFuncion. That one is not in the
  // list, so a CALL can name only indices 0 to 2.
  m.funciones = {FuncionPcode{"main", 0, 0, 20, 30}, FuncionPcode{"f", 2, 2, 0, 5},
                 FuncionPcode{"g", 0, 0, 5, 10}};
  m.num_instrucciones = 30;
  return m;
}

const FuncionPcode kFuncion{"h", 1, 4, 10, 20};

using Validador = void (*)(const ModuloPcode&, const FuncionPcode&, const InstruccionPcode&,
                           TablaAridades);

// One instruction and the minor version of the module it is judged in. The message is that of the
// first rule broken, so a case that breaks two rules also fixes the order of the checks.
struct Caso {
  const char* nombre;
  int version;
  int opcode;
  uint32_t a;
  uint32_t b;
  std::string mensaje;  // empty: valid
};

std::ostream& operator<<(std::ostream& o, const Caso& c) { return o << c.nombre; }

constexpr uint32_t kMax = 0xFFFFFFFF;

// Many cases sit on both sides of a limit: with 2 constants, index 1 passes and 2 fails; with
// region [10, 20), jumps to 10 and 19 pass, 9 and 20 fail. Others break two rules: PUSH_CONST 2
// with b = 7 reports the missing constant, as the range of a goes before the reserved b. For
// natives below 22 the count goes before the version (16 with one argument at 1.0 is "nativa
// invalida"); from 22 up the version goes first (22 with five arguments at 1.2 asks for 1.3).
const std::vector<Caso> kCasos = {
    {"Opcode38", 10, 38, 0, 0, "opcode desconocido"},
    {"Opcode255ConOperandos", 10, 255, 7, 7, "opcode desconocido"},
    {"PushNuloConA", 10, PUSH_NULO, 1, 0, "operandos reservados no nulos"},
    {"RetConB", 10, RET, 0, 1, "operandos reservados no nulos"},
    {"AddConAMaxima", 10, ADD, kMax, 0, "operandos reservados no nulos"},
    {"DupConB", 10, DUP, 0, 1, "operandos reservados no nulos"},
    {"PushConstValidoConB", 10, PUSH_CONST, 1, 7, "operandos reservados no nulos"},
    {"PushConstInexistenteAntesQueB", 10, PUSH_CONST, 2, 7, "constante inexistente"},
    {"PushConstUltima", 10, PUSH_CONST, 1, 0, ""},
    {"PushConstIgualAlNumero", 10, PUSH_CONST, 2, 0, "constante inexistente"},
    {"LoadLocalUltimo", 10, LOAD_LOCAL, 3, 0, ""},
    {"LoadLocalIgualALocales", 10, LOAD_LOCAL, 4, 0, "local inexistente"},
    {"StoreLocalFuera", 10, STORE_LOCAL, kMax, 0, "local inexistente"},
    {"StoreLocalConB", 10, STORE_LOCAL, 0, 1, "operandos reservados no nulos"},
    {"LoadGlobalUltima", 10, LOAD_GLOBAL, 2, 0, ""},
    {"LoadGlobalFuera", 10, LOAD_GLOBAL, 3, 0, "global inexistente"},
    {"StoreGlobalFuera", 10, STORE_GLOBAL, 3, 0, "global inexistente"},
    {"SaltoAlInicio", 10, JMP, 10, 0, ""},
    {"SaltoALaUltima", 10, JMP_VERDADERO, 19, 0, ""},
    {"SaltoAlFin", 10, JMP, 20, 0, "salto fuera de funcion"},
    {"SaltoAntesDelInicio", 10, JMP_FALSO, 9, 0, "salto fuera de funcion"},
    {"SaltoAOtraFuncion", 10, JMP_VERDADERO, 3, 0, "salto fuera de funcion"},
    {"SaltoConB", 10, JMP, 12, 1, "operandos reservados no nulos"},
    {"LlamadaAPrincipal", 10, CALL, 0, 0, "llamada invalida"},
    {"LlamadaAInexistente", 10, CALL, 3, 0, "llamada invalida"},
    {"LlamadaConCuentaErronea", 10, CALL, 1, 1, "llamada invalida"},
    {"LlamadaValida", 10, CALL, 1, 2, ""},
    {"LlamadaSinParametros", 10, CALL, 2, 0, ""},
    {"ArregloVacio", 10, NEW_ARRAY, 0, 0, ""},
    {"ArregloMillon", 10, NEW_ARRAY, 1000000, 0, ""},
    {"ArregloMillonYUno", 10, NEW_ARRAY, 1000001, 0, "arreglo excesivo"},
    {"ArregloConB", 10, NEW_ARRAY, 3, 1, "operandos reservados no nulos"},
    {"Nativa16ConCuentaErroneaEn10", 0, CALL_NATIVE, 16, 1, "nativa invalida"},
    {"Nativa16En10", 0, CALL_NATIVE, 16, 0, "instruccion requiere una version superior de p-code"},
    {"Nativa20En10", 0, CALL_NATIVE, 20, 1, "instruccion requiere una version superior de p-code"},
    {"Nativa16En11", 1, CALL_NATIVE, 16, 0, ""},
    {"Nativa21En11", 1, CALL_NATIVE, 21, 1, "instruccion requiere una version superior de p-code"},
    {"Nativa21En12", 2, CALL_NATIVE, 21, 1, ""},
    {"Nativa15En10", 0, CALL_NATIVE, 15, 2, ""},
    {"Nativa22En12VersionAntesQueCuenta", 2, CALL_NATIVE, 22, 5, "instruccion requiere p-code 1.3"},
    {"Nativa22En13CuentaErronea", 3, CALL_NATIVE, 22, 5, "nativa invalida"},
    {"Nativa70En110", 10, CALL_NATIVE, 70, 0, "nativa invalida"},
    {"Nativa70En19", 9, CALL_NATIVE, 70, 0, "instruccion requiere p-code 1.10"},
    {"NativaMaximaEn10", 0, CALL_NATIVE, kMax, 0, "instruccion requiere p-code 1.10"},
    {"Nativa64En110", 10, CALL_NATIVE, 64, 1, ""},
    {"Nativa55En18", 8, CALL_NATIVE, 55, 4, ""},
    {"Nativa55En17", 7, CALL_NATIVE, 55, 4, "instruccion requiere p-code 1.8"},
    {"Nativa12SinArgumentos", 0, CALL_NATIVE, 12, 0, ""},
    {"Nativa0CuentaMaxima", 10, CALL_NATIVE, 0, kMax, "nativa invalida"},
};

class ValidarInstruccion : public testing::TestWithParam<Caso> {};

TEST_P(ValidarInstruccion, ConLaTablaCompleta) {
  const Caso& c = GetParam();
  const ModuloPcode m = modulo(c.version);
  // The fourth field is all ones in the valid cases too, so no rule may depend on it.
  const InstruccionPcode ins{c.opcode, c.a, c.b, 0xFFFFFFFF};
  EXPECT_RESULTADO(validar_instruccion_v110(m, kFuncion, ins, aridad_nativas), c.mensaje);
}

INSTANTIATE_TEST_SUITE_P(Reglas, ValidarInstruccion, testing::ValuesIn(kCasos),
                         [](const auto& info) { return std::string(info.param.nombre); });

// The same module as a file: functions f (instructions 0 to 9) and g (10 to
// 19, 4 locals) take the places of f and kFuncion, and the instruction is
// g's third, after its RET, where only the instruction rules reach it.
std::string archivo_con(const Caso& c) {
  // Constants, globals and functions match modulo() in number and order, because the operands in
  // kCasos count on them: function 1 is f with two parameters, 2 is g with none, and 3 does not
  // exist.
  prueba::ConstructorModulo m(c.version);
  m.entero(1);
  m.entero(2);
  for (const char* g : {"a", "b", "c"}) m.global(g);
  prueba::CuerpoFuncion& f = m.cuerpo(m.funcion("f", 2, 2));
  prueba::CuerpoFuncion& g = m.cuerpo(m.funcion("g", 0, 4));
  f.op("PUSH_NULO").op("RET");
  // The padding to 10 instructions each puts g at 10 to 19, so that jump targets such as 19
  // (valid) and 20 (outside) mean the same here as for kFuncion.
  g.op("PUSH_NULO").op("RET").op(c.opcode, c.a, c.b, 0xFFFFFFFF);
  while (f.tamano() < 10) f.op("PUSH_NULO");
  while (g.tamano() < 10) g.op("PUSH_NULO");
  m.principal().op("PUSH_NULO").op("RET");
  return m.bytes();
}

class ValidarEnElCargador : public testing::TestWithParam<Caso> {};

TEST_P(ValidarEnElCargador, ComoElValidador) {
  EXPECT_RESULTADO(cargar_modulo_v110(archivo_con(GetParam())), GetParam().mensaje);
}

INSTANTIATE_TEST_SUITE_P(Reglas, ValidarEnElCargador, testing::ValuesIn(kCasos),
                         [](const auto& info) { return std::string(info.param.nombre); });

// The net rule for CALL_NATIVE as the main loader applies it, written out
// independently of the validator chain.
std::string regla_neta(uint32_t a, uint32_t b, int version) {
  // From native 22 up the version is judged before the count. Numbers past the table count as
  // level 1.10, so native 70 gets "requiere p-code 1.10" in a 1.9 module and "nativa invalida" in
  // a 1.10 one.
  if (a >= 22) {
    const int nivel = a < NUM_NATIVAS ? tabla_nativas[a].version_menor : 10;
    if (version < nivel) return "instruccion requiere p-code 1." + std::to_string(nivel);
    if (a >= NUM_NATIVAS || b != aridad_nativas[a]) return "nativa invalida";
    return "";
  }
  // Below 22 the count comes first, and the version message names no level. Native 21 with one
  // argument at 1.1 passes the count and then fails because it needs 1.2.
  if (b != aridad_nativas[a]) return "nativa invalida";
  if ((a >= 16 && a <= 20 && version == 0) || (a == 21 && version < 2))
    return "instruccion requiere una version superior de p-code";
  return "";
}

class ReglaNeta : public testing::TestWithParam<int> {};

TEST_P(ReglaNeta, CadaNativaConSuCuentaYOtra) {
  const int version = GetParam();
  const ModuloPcode m = modulo(version);
  std::vector<uint32_t> nativas;
  for (uint32_t a = 0; a <= 72; ++a) nativas.push_back(a);
  nativas.push_back(kMax);
  for (uint32_t a : nativas) {
    // Numbers past the table have no arity to read, so 0 takes its place; both counts tried must
    // then be refused.
    const uint32_t aridad = a < NUM_NATIVAS ? aridad_nativas[a] : 0;
    for (uint32_t b : {aridad, aridad + 1}) {
      SCOPED_TRACE("nativa " + std::to_string(a) + " b " + std::to_string(b));
      const InstruccionPcode ins{CALL_NATIVE, a, b, 0};
      EXPECT_RESULTADO(validar_instruccion_v110(m, kFuncion, ins, aridad_nativas),
                       regla_neta(a, b, version));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Niveles, ReglaNeta, testing::Range(0, 11),
                         [](const auto& info) { return "v1_" + std::to_string(info.param); });

// Each level validator, given its level's table, decides the natives of its
// own level and hands the rest down.
struct Nivel {
  Validador validar;
  int nivel;
};

const Nivel kValidadores[] = {
    {validar_instruccion_v13, 3}, {validar_instruccion_v14, 4},  {validar_instruccion_v15, 5},
    {validar_instruccion_v16, 6}, {validar_instruccion_v17, 7},  {validar_instruccion_v18, 8},
    {validar_instruccion_v19, 9}, {validar_instruccion_v110, 10},
};

TEST(ValidadoresDeNivel, PrimeraYUltimaNativaDeSuNivel) {
  for (const Nivel& v : kValidadores) {
    // Indexing by level relies on row n of tabla_niveles describing level 1.n; a missing or
    // reordered row would pair a validator with the wrong table.
    const FilaNivel& fila = tabla_niveles[v.nivel];
    SCOPED_TRACE("nivel 1." + std::to_string(v.nivel));
    const TablaAridades tabla = prefijo_aridades(fila.longitud_tabla);
    const uint32_t primera = fila.primera_nativa;
    const uint32_t ultima = fila.longitud_tabla - 1;
    // These sit on the edges of the level: for 1.3 the first is native 22 and the last is the
    // final entry of the cut table. The next one lies just past that table, where no arity
    // applies, so its count of 0 is a filler.
    const InstruccionPcode ins_primera{CALL_NATIVE, primera, aridad_nativas[primera], 0};
    const InstruccionPcode ins_ultima{CALL_NATIVE, ultima, aridad_nativas[ultima], 0};
    const InstruccionPcode ins_siguiente{CALL_NATIVE, ultima + 1, 0, 0};
    EXPECT_RECHAZO(v.validar(modulo(v.nivel - 1), kFuncion, ins_primera, tabla),
                   std::string(fila.mensaje_version));
    EXPECT_ACEPTA(v.validar(modulo(v.nivel), kFuncion, ins_primera, tabla));
    EXPECT_ACEPTA(v.validar(modulo(v.nivel), kFuncion, ins_ultima, tabla));
    // Past its own table even for a module of the newest level.
    EXPECT_RECHAZO(v.validar(modulo(10), kFuncion, ins_siguiente, tabla), "nativa invalida");
    // Other instructions reach the rules of level 1.0.
    EXPECT_RECHAZO(v.validar(modulo(10), kFuncion, InstruccionPcode{LOAD_GLOBAL, 3, 0, 0}, tabla),
                   "global inexistente");
    // Native 21 is below the first native of each level tested here, so this message shows that
    // the call was handed down the whole chain.
    EXPECT_RECHAZO(v.validar(modulo(1), kFuncion, InstruccionPcode{CALL_NATIVE, 21, 1, 0}, tabla),
                   "instruccion requiere una version superior de p-code");
  }
}

TEST(ValidadoresDeNivel, ElInferiorRecibeLaTablaDeSuNivel) {
  // validar_instruccion_v13 decides natives 22 and up with the table it is
  // handed; below that it hands a 22-entry table down, whatever it was given.
  const ModuloPcode m = modulo(10);
  // A 25-entry table holds natives 0 to 24, so 25 falls just outside it; the same call passes
  // below with the full table.
  EXPECT_RECHAZO(validar_instruccion_v13(m, kFuncion, InstruccionPcode{CALL_NATIVE, 25, 2, 0},
                                         prefijo_aridades(25)),
                 "nativa invalida");
  EXPECT_ACEPTA(validar_instruccion_v13(m, kFuncion, InstruccionPcode{CALL_NATIVE, 25, 2, 0},
                                        aridad_nativas));
  EXPECT_ACEPTA(validar_instruccion_v13(m, kFuncion, InstruccionPcode{CALL_NATIVE, 21, 1, 0},
                                        prefijo_aridades(0)));
}

TEST(ValidarInstruccionBase, NativasDesde22SonInvalidasConLaTablaDe22) {
  const ModuloPcode m = modulo(10);
  for (uint32_t a : {22u, 30u, 69u, 70u}) {
    // The right count is given wherever the full table has one, so only the length of the short
    // table can cause the refusal.
    const InstruccionPcode ins{CALL_NATIVE, a, a < 70 ? aridad_nativas[a] : 0, 0};
    EXPECT_RECHAZO(validar_instruccion(m, kFuncion, ins, prefijo_aridades(22)), "nativa invalida");
  }
  EXPECT_ACEPTA(validar_instruccion(m, kFuncion, InstruccionPcode{CALL_NATIVE, 21, 1, 0},
                                    prefijo_aridades(22)));
}

TEST(ValidarInstruccionBase, TodosLosOpcodesSinOperandos) {
  // Every opcode that uses no operand is valid with zeros and in any module.
  const ModuloPcode m = modulo(0);
  for (const FilaOpcode& fila : tabla_opcodes) {
    if (fila.usa_a || fila.usa_b) continue;
    SCOPED_TRACE(std::string(fila.nombre));
    EXPECT_ACEPTA(validar_instruccion(m, kFuncion, InstruccionPcode{fila.codigo, 0, 0, 123},
                                      prefijo_aridades(22)));
  }
}

// The loader's shortcut admits only what the validator accepts; tried on
// every opcode byte with the operand values at the edges of every range.
TEST(RangosFuncion, SoloAdmiteLoQueElValidadorAcepta) {
  const ModuloPcode m = modulo(10);
  const RangosFuncion rangos(m, kFuncion);
  // The values lie on both sides of each limit: 1 and 2 for two constants, 2 and 3 for three
  // globals, 3 and 4 for four locals, 9, 10, 19 and 20 for the region, and the largest array with
  // the size above it.
  const uint32_t valores_a[] = {0, 1, 2, 3, 4, 9, 10, 19, 20, MAXIMO_ARREGLO, MAXIMO_ARREGLO + 1, kMax};
  // Counts what was admitted, because a shortcut that refused everything would pass the loop
  // without a single check.
  int admitidas = 0;
  for (int opcode = 0; opcode < 256; ++opcode) {
    for (uint32_t a : valores_a) {
      for (uint32_t b : {0u, 1u, 2u}) {
        const InstruccionPcode ins{opcode, a, b, 0};
        // A refusal is no error here: the shortcut may be stricter than the validator, but not
        // looser.
        if (!rangos.admite(ins)) continue;
        ++admitidas;
        SCOPED_TRACE("opcode " + std::to_string(opcode) + " a " + std::to_string(a) + " b " + std::to_string(b));
        // Natives also depend on the module's version, which operand ranges alone do not settle,
        // so the shortcut must leave them to the validator.
        EXPECT_NE(opcode, CALL_NATIVE);
        EXPECT_ACEPTA(validar_instruccion(m, kFuncion, ins, aridad_nativas));
      }
    }
  }
  // Every opcode without an operand, and a few values of each range.
  EXPECT_GT(admitidas, 40);
}

TEST(PrefijoAridades, EsUnPrefijoDeAridadNativas) {
  EXPECT_EQ(prefijo_aridades(0).size(), 0u);
  EXPECT_EQ(prefijo_aridades(25).size(), 25u);
  // The same address means no copy was made: the result is a view into aridad_nativas. A length
  // above the table's, as in the next check, is cut to its size.
  EXPECT_EQ(prefijo_aridades(25).data(), aridad_nativas.data());
  EXPECT_EQ(prefijo_aridades(1000).size(), aridad_nativas.size());
}

}  // namespace
