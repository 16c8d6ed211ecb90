// Every message of the reader, the validator, the stack pass and the loader,
// as the command line reports it.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/comun/constructor_modulo.h"
#include "tests/comun/proceso.h"
#include "tests/zovezodid/principal/linea_de_ordenes.h"

using namespace zovezodid;
using namespace zovezodid::prueba;

namespace {

// One row of the table. bytes is a function rather than a string, so the module is built when its
// test runs and not while kCasos is being initialized. mensaje holds the varying part alone; the
// test adds the prefix and the line end.
struct Caso {
  const char* nombre;
  std::function<std::string()> bytes;
  const char* mensaje;
};

// Lets googletest show a failing parameter by its name; a std::function member has no readable
// form of its own.
std::ostream& operator<<(std::ostream& o, const Caso& c) { return o << c.nombre; }

std::function<std::string()> texto(const char* t) {
  // The lambda keeps the pointer, not a copy of the text, so t must outlive kCasos; the string
  // literals passed here do.
  return [t] { return modulo_de_texto(t); };
}

template <typename F>
std::function<std::string()> archivo(const char* t, F cambio) {
  // Assembles the text first and then lets cambio alter the file's fields before they are turned
  // into bytes. That reaches states such as conteo_globales = 1000001 in a module whose text
  // declares no globals. Each call works on a fresh ArchivoPcode.
  return [t, cambio] {
    ArchivoPcode a = desde_texto(t).archivo();
    cambio(a);
    return a.bytes();
  };
}

const char* kMinimo = "principal 0\n PUSH_NULO\n RET\n";

// A module of level 1.(n-1) calling the first native of level 1.n.
std::function<std::string()> nativa_de_nivel(int n, uint32_t nativa, uint32_t aridad) {
  // Captures by value because the parameters are gone when the lambda runs. For n = 3, nativa =
  // 22, aridad = 1 it builds m(2), pushes one null, then calls native 22 with one argument, and
  // the expected answer names p-code 1.3.
  return [=] {
    ConstructorModulo m(n - 1);
    // Pushes as many nulls as the call takes, so that the level is the thing left to object to.
    for (uint32_t k = 0; k < aridad; ++k) m.principal().op("PUSH_NULO");
    m.principal().op("CALL_NATIVE", nativa, aridad).op("RET");
    return m.bytes();
  };
}

// When adding a row, keep the rest of the module valid, since the test compares one exact message.
// AlturasIncompatibles reaches @i with height 0 at first and with height 1 through the jump; in
// CodigoSinFuncion, fin = 2 leaves the third instruction, the second RET, outside the function.
const std::vector<Caso> kCasos = {
    // Reader.
    {"ArchivoTruncado", [] { return std::string("QUIRPC\x01", 7); }, "archivo truncado"},
    {"Firma", archivo(kMinimo, [](ArchivoPcode& a) { a.firma = "QUIRPC\x02"; }),
     "firma o version incompatible"},
    {"VersionOnce", archivo(kMinimo, [](ArchivoPcode& a) { a.version_menor = 11; }),
     "firma o version incompatible"},
    {"ConteosInvalidos", archivo(kMinimo, [](ArchivoPcode& a) { a.conteo_globales = 1000001; }),
     "conteos invalidos"},
    {"ConteosExcedenArchivo",
     archivo(kMinimo, [](ArchivoPcode& a) { a.conteo_constantes = 1000000; }),
     "conteos exceden archivo"},
    {"RealNoFinito", texto("real_bits 0x7FF8000000000000\nprincipal 0\n PUSH_NULO\n RET\n"),
     "real no finito"},
    {"TipoDesconocido", texto("version 0\nreal 1.5\nprincipal 0\n PUSH_NULO\n RET\n"),
     "tipo de constante desconocido"},
    {"NombreInvalido", texto("global \"a\\0b\"\nprincipal 0\n PUSH_NULO\n RET\n"),
     "nombre invalido"},
    {"DatosSobrantes", archivo(kMinimo, [](ArchivoPcode& a) { a.sobrantes = "!"; }),
     "datos sobrantes"},
    // Instructions.
    {"OpcodeDesconocido", [] {
       ConstructorModulo m;
       m.principal().op(38).op("PUSH_NULO").op("RET");
       return m.bytes();
     },
     "opcode desconocido"},
    {"ConstanteInexistente", texto("principal 0\n PUSH_CONST 0\n RET\n"), "constante inexistente"},
    {"LocalInexistente", texto("principal 1\n LOAD_LOCAL 1\n RET\n"), "local inexistente"},
    {"GlobalInexistente", texto("global g\nprincipal 0\n LOAD_GLOBAL 1\n RET\n"),
     "global inexistente"},
    {"SaltoFueraDeFuncion",
     texto("funcion f 0 0\n PUSH_NULO\n RET\nprincipal 0\n JMP 0\n"), "salto fuera de funcion"},
    {"LlamadaInvalida", texto("principal 0\n CALL 0 0\n RET\n"), "llamada invalida"},
    {"NativaInvalida", texto("principal 0\n CALL_NATIVE 70 0\n RET\n"), "nativa invalida"},
    {"VersionSuperior", texto("version 1\ncadena \"/\"\nprincipal 0\n PUSH_CONST 0\n"
                              " CALL_NATIVE 21 1\n RET\n"),
     "instruccion requiere una version superior de p-code"},
    {"Requiere13", nativa_de_nivel(3, 22, 1), "instruccion requiere p-code 1.3"},
    {"Requiere14", nativa_de_nivel(4, 25, 2), "instruccion requiere p-code 1.4"},
    {"Requiere15", nativa_de_nivel(5, 28, 2), "instruccion requiere p-code 1.5"},
    {"Requiere16", nativa_de_nivel(6, 35, 0), "instruccion requiere p-code 1.6"},
    {"Requiere17", nativa_de_nivel(7, 42, 0), "instruccion requiere p-code 1.7"},
    {"Requiere18", nativa_de_nivel(8, 48, 1), "instruccion requiere p-code 1.8"},
    {"Requiere19", nativa_de_nivel(9, 59, 3), "instruccion requiere p-code 1.9"},
    {"Requiere110", nativa_de_nivel(10, 64, 1), "instruccion requiere p-code 1.10"},
    {"ArregloExcesivo", texto("principal 0\n NEW_ARRAY 1000001\n RET\n"), "arreglo excesivo"},
    {"OperandosReservados", texto("principal 0\n PUSH_NULO 1\n RET\n"),
     "operandos reservados no nulos"},
    // Stack heights.
    {"FlujoFueraDeFuncion", texto("principal 0\n PUSH_NULO\n"), "flujo fuera de funcion"},
    {"AlturasIncompatibles", texto("principal 0\n@i:\n PUSH_NULO\n JMP @i\n"),
     "alturas de pila incompatibles"},
    {"RetExigeUnResultado", texto("principal 0\n RET\n"), "RET exige exactamente un resultado"},
    {"PilaInsuficiente", texto("principal 0\n ADD\n RET\n"), "pila insuficiente"},
    {"PilaExcesiva", texto("principal 1000000\n PUSH_NULO\n RET\n"), "pila excesiva"},
    // Loader.
    {"PrincipalConParametros",
     archivo(kMinimo, [](ArchivoPcode& a) { a.funciones[0].parametros = 1; a.funciones[0].locales = 1; }),
     "principal con parametros"},
    {"RegionDeFuncionInvalida",
     archivo(kMinimo, [](ArchivoPcode& a) { a.funciones[0].inicio = 1; }),
     "region de funcion invalida"},
    {"CodigoSinFuncion",
     archivo("principal 0\n PUSH_NULO\n RET\n RET\n", [](ArchivoPcode& a) { a.funciones[0].fin = 2; }),
     "codigo sin funcion"},
};

class Mensajes : public testing::TestWithParam<Caso> {};

// The message, exit status 1, and the output path as it was: absent, or a
// file left unchanged; no other file appears.
TEST_P(Mensajes, PorLaLineaDeOrdenes) {
  DirectorioTemporal dir;
  escribir_archivo(dir.en("m.zpc"), GetParam().bytes());
  const std::string error = kPrefijo + "p-code invalido: " + GetParam().mensaje + "\n";
  esperar_fallo(correr_zovezodid({dir.en("m.zpc"), dir.en("s.exe")}), error);
  // Compares the whole directory listing, so a leftover file of whatever name fails the test just
  // as s.exe would.
  EXPECT_EQ(dir.nombres(), std::vector<std::string>{"m.zpc"});
  // The second run starts with an output already in place and adds the option, which must not
  // alter the message.
  escribir_archivo(dir.en("s.exe"), "anterior");
  esperar_fallo(correr_zovezodid({dir.en("m.zpc"), dir.en("s.exe"), "--arena-128"}), error);
  EXPECT_EQ(leer_archivo(dir.en("s.exe")), "anterior");
  EXPECT_EQ(dir.nombres(), (std::vector<std::string>{"m.zpc", "s.exe"}));
}

// nombre becomes part of the test's name, so it must be unique and limited to letters, digits and
// underscores, as in Requiere110 for level 1.10.
INSTANTIATE_TEST_SUITE_P(Todos, Mensajes, testing::ValuesIn(kCasos),
                         [](const auto& info) { return std::string(info.param.nombre); });

}  // namespace
