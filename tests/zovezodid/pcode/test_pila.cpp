/*
 * Checks the pass that follows the stack height through a function's code. It starts at inicio
 * with height 0, applies the effect of each instruction it reaches and hands the new height to the
 * successors through propagar_altura, which records it and queues an instruction on the first
 * visit. The table runs whole modules through cargar_modulo_v110, and the last two tests call
 * validar_pila and propagar_altura directly. Where a case has several faults, the expected message
 * also fixes which one is found first.
 */
#include <string>
#include <vector>

#include "tests/comun/constructor_modulo.h"
#include "tests/zovezodid/pcode/esperar.h"
#include "zovezodid/pcode/cargador.h"
#include "zovezodid/pcode/leer_modulo.h"
#include "zovezodid/pcode/pila.h"

using namespace zovezodid;
using namespace zovezodid::prueba;

namespace {

struct Caso {
  const char* nombre;
  const char* texto;  // a whole module
  // Empty when the module must be accepted.
  std::string mensaje;
};

std::ostream& operator<<(std::ostream& o, const Caso& c) { return o << c.nombre; }

// Locals plus height may reach one million: 999999 locals leave room for one value, and a second
// push makes 1000001 and fails. Instructions that no path reaches are not judged, as in
// PopInalcanzable. In TerminaEnJmpFalsoReal instructions 0, 1 and 2 are entered at heights 0, 1
// and 2; JMP_FALSO pops to 1, which agrees with its target 1, and then the next instruction, 3,
// lies outside. In DestinoAntesQueSiguiente the jump leaves 2 where its target has 1, so the
// height fault comes first.
const std::vector<Caso> kCasos = {
    {"NuloRet", "principal 0\n PUSH_NULO\n RET\n", ""},
    {"SoloRet", "principal 0\n RET\n", "RET exige exactamente un resultado"},
    {"DosValoresRet", "principal 0\n PUSH_NULO\n PUSH_NULO\n RET\n",
     "RET exige exactamente un resultado"},
    {"TerminaEnPush", "principal 0\n PUSH_NULO\n", "flujo fuera de funcion"},
    {"TerminaEnPop", "principal 0\n PUSH_NULO\n POP\n", "flujo fuera de funcion"},
    {"JmpFalsoConDestinoYSiguienteIguales", "principal 0\n PUSH_NULO\n PUSH_NULO\n JMP_FALSO @a\n@a:\n RET\n", ""},
    {"TerminaEnJmpFalsoReal", "principal 0\n PUSH_NULO\n@a:\n PUSH_NULO\n JMP_FALSO @a\n",
     "flujo fuera de funcion"},
    {"TerminaEnJmpFalsoCuyoDestinoFalla", "principal 0\n PUSH_NULO\n@a:\n PUSH_NULO\n POP\n JMP_FALSO @a\n",
     "alturas de pila incompatibles"},
    {"TerminaEnNativa14",
     "version 0\ncadena \"x\"\nprincipal 0\n PUSH_CONST 0\n CALL_NATIVE 14 1\n",
     "flujo fuera de funcion"},
    {"PopInalcanzable", "principal 0\n PUSH_NULO\n RET\n POP\n", ""},
    {"PushInalcanzableAlFinal", "principal 0\n PUSH_NULO\n RET\n PUSH_NULO\n", ""},
    {"PopVacio", "principal 0\n POP\n PUSH_NULO\n RET\n", "pila insuficiente"},
    // 0 PUSH_NULO, 1 JMP_FALSO 3, 2 POP, 3 RET: the queue is 0, 1, 3, 2.
    {"OrdenEnAnchura", "principal 0\n PUSH_NULO\n JMP_FALSO @r\n POP\n@r:\n RET\n",
     "RET exige exactamente un resultado"},
    {"BucleInfinito", "principal 0\n@i:\n JMP @i\n", ""},
    {"BucleConCondicion",
     "principal 0\n@c:\n PUSH_VERDADERO\n JMP_FALSO @fin\n PUSH_NULO\n POP\n JMP @c\n@fin:\n PUSH_NULO\n RET\n", ""},
    // Code first reached by a jump back from below it.
    {"SaltoAtrasACodigoSaltado",
     "principal 0\n JMP @c\n@b:\n PUSH_NULO\n POP\n@c:\n PUSH_VERDADERO\n JMP_VERDADERO @b\n PUSH_NULO\n RET\n", ""},
    {"SaltoAtrasACodigoSaltadoQueVacia",
     "principal 0\n JMP @c\n@b:\n POP\n PUSH_NULO\n@c:\n PUSH_VERDADERO\n JMP_VERDADERO @b\n PUSH_NULO\n RET\n",
     "pila insuficiente"},
    {"SaltoAtrasACodigoSaltadoQueDejaUnValor",
     "principal 0\n JMP @c\n@b:\n PUSH_NULO\n@c:\n PUSH_VERDADERO\n JMP_VERDADERO @b\n PUSH_NULO\n RET\n",
     "alturas de pila incompatibles"},
    // The same in the main function, after a function whose second
    // instruction is entered at height 0 as well.
    {"SaltoAtrasACodigoSaltadoTrasOtraFuncion",
     "funcion f 0 0\n JMP @s\n@s:\n PUSH_NULO\n RET\n"
     "principal 0\n JMP @c\n@b:\n POP\n POP\n@c:\n PUSH_VERDADERO\n JMP_VERDADERO @b\n PUSH_NULO\n RET\n",
     "pila insuficiente"},
    {"SaltoAtrasAlInicio", "principal 0\n@i:\n PUSH_NULO\n POP\n JMP @i\n", ""},
    {"SaltoAtrasConAltura1", "principal 0\n@i:\n PUSH_NULO\n JMP @i\n",
     "alturas de pila incompatibles"},
    {"JmpFalsoASiMismo", "principal 0\n PUSH_NULO\n@j:\n JMP_FALSO @j\n PUSH_NULO\n RET\n",
     "alturas de pila incompatibles"},
    {"CaminosConAlturas1y2",
     "principal 0\n PUSH_VERDADERO\n JMP_VERDADERO @dos\n PUSH_NULO\n JMP @fin\n@dos:\n PUSH_NULO\n"
     " PUSH_NULO\n@fin:\n RET\n",
     "alturas de pila incompatibles"},
    {"CaminosConAlturas2y1",
     "principal 0\n PUSH_VERDADERO\n JMP_VERDADERO @uno\n PUSH_NULO\n PUSH_NULO\n JMP @fin\n"
     "@uno:\n PUSH_NULO\n@fin:\n RET\n",
     "alturas de pila incompatibles"},
    {"CaminosIguales",
     "principal 0\n PUSH_VERDADERO\n JMP_VERDADERO @b\n PUSH_NULO\n JMP @fin\n@b:\n PUSH_FALSO\n"
     "@fin:\n RET\n",
     ""},
    {"AmbosSucesoresSinLaCondicion",
     "principal 0\n PUSH_NULO\n PUSH_VERDADERO\n JMP_FALSO @f\n RET\n@f:\n RET\n", ""},
    {"ArregloVacioSube", "principal 0\n NEW_ARRAY 0\n RET\n", ""},
    {"ArregloDeTresConDos", "principal 0\n PUSH_NULO\n PUSH_NULO\n NEW_ARRAY 3\n RET\n",
     "pila insuficiente"},
    {"ArregloDeTres", "principal 0\n PUSH_NULO\n PUSH_NULO\n PUSH_NULO\n NEW_ARRAY 3\n RET\n", ""},
    {"SetIndexConTres", "principal 0\n PUSH_NULO\n PUSH_NULO\n PUSH_NULO\n SET_INDEX\n RET\n", ""},
    {"SetIndexConDos", "principal 0\n PUSH_NULO\n PUSH_NULO\n SET_INDEX\n RET\n", "pila insuficiente"},
    {"AddConUno", "principal 0\n PUSH_NULO\n ADD\n RET\n", "pila insuficiente"},
    {"DupConCero", "principal 0\n DUP\n RET\n", "pila insuficiente"},
    {"StoreLocalConservaElValor", "principal 1\n PUSH_NULO\n STORE_LOCAL 0\n RET\n", ""},
    {"NativaSinArgumentos", "principal 0\n CALL_NATIVE 12 0\n RET\n", ""},
    {"NativaConArgumentoFaltante", "principal 0\n CALL_NATIVE 0 1\n RET\n", "pila insuficiente"},
    {"LlamadaConDosParametros",
     "funcion f 2 2\n PUSH_NULO\n RET\nprincipal 0\n PUSH_NULO\n PUSH_NULO\n CALL f 2\n RET\n", ""},
    {"LlamadaConParametroFaltante",
     "funcion f 2 2\n PUSH_NULO\n RET\nprincipal 0\n PUSH_NULO\n CALL f 2\n RET\n",
     "pila insuficiente"},
    {"Locales999999Altura1", "principal 999999\n PUSH_NULO\n RET\n", ""},
    {"Locales999999Altura2", "principal 999999\n PUSH_NULO\n PUSH_NULO\n POP\n RET\n",
     "pila excesiva"},
    {"LocalesMillonPrimerPush", "principal 1000000\n PUSH_NULO\n RET\n", "pila excesiva"},
    {"LocalesMillonJmp", "principal 1000000\n@i:\n JMP @i\n", ""},
    // "pila excesiva" before the propagation to the next instruction.
    {"ExcesivaAntesQueFlujo", "principal 1000000\n PUSH_NULO\n", "pila excesiva"},
    // The jump target is propagated before the next instruction.
    {"DestinoAntesQueSiguiente",
     "principal 0\n PUSH_NULO\n@a:\n PUSH_NULO\n PUSH_NULO\n JMP_FALSO @a\n",
     "alturas de pila incompatibles"},
};

class ValidarPila : public testing::TestWithParam<Caso> {};

TEST_P(ValidarPila, MensajeOAceptacion) {
  // The loader applies its other tests to these modules as well, so a new text must be valid in
  // all but its stack or flow for the message to come from this pass.
  const std::string bytes = modulo_de_texto(GetParam().texto);
  EXPECT_RESULTADO(cargar_modulo_v110(bytes), GetParam().mensaje);
}

INSTANTIATE_TEST_SUITE_P(Funciones, ValidarPila, testing::ValuesIn(kCasos),
                         [](const auto& info) { return std::string(info.param.nombre); });

// The pass only looks at the region it is given, from its inicio.
TEST(ValidarPila, SoloLaRegionDeLaFuncion) {
  // Read without the loader, which would end the process at the POP of f and leave no module to
  // pass on. Entry 0 is main, entry 1 is f and entry 2 is g.
  const ModuloPcode m = leer_modulo_v110(modulo_de_texto(
      "funcion f 0 0\n POP\n RET\nfuncion g 0 0\n PUSH_NULO\n RET\nprincipal 0\n RET\n"));
  // The pass accepts g although f and main are both faulty.
  EXPECT_ACEPTA(validar_pila(m, m.funciones[2]));
  EXPECT_RECHAZO(validar_pila(m, m.funciones[1]), "pila insuficiente");
  // Main is a lone RET reached at height 0, so there is no result to return.
  EXPECT_RECHAZO(validar_pila(m, m.funciones[0]), "RET exige exactamente un resultado");
}

TEST(PropagarAltura, RegistraEncolaYCompara) {
  // A region that does not start at 0 shows which numbers are relative: alturas is indexed from
  // inicio, while cola holds instruction numbers of the module.
  const FuncionPcode f{"f", 0, 0, 10, 13};
  // One entry for each of instructions 10, 11 and 12; -1 means not reached yet.
  std::vector<int32_t> alturas(3, -1);
  std::vector<uint32_t> cola;
  propagar_altura(f, alturas, cola, 12, 5);
  propagar_altura(f, alturas, cola, 10, 0);
  propagar_altura(f, alturas, cola, 12, 5);  // same height: not queued again
  // Instruction 12 is stored at index 12 - 10 = 2, and 11 keeps its -1 because nothing led to it.
  EXPECT_EQ(alturas, (std::vector<int32_t>{0, -1, 5}));
  EXPECT_EQ(cola, (std::vector<uint32_t>{12, 10}));
  // Instruction 12 already has height 5, and a second path arriving with 4 is refused. The
  // rejections run in child processes, so the vectors here stay as they were.
  EXPECT_RECHAZO(propagar_altura(f, alturas, cola, 12, 4), "alturas de pila incompatibles");
  // fin is exclusive, so 13 is the first instruction outside.
  EXPECT_RECHAZO(propagar_altura(f, alturas, cola, 13, 0), "flujo fuera de funcion");
  // The range must be tested before the vector is indexed, as 9 - 10 would fall before its start.
  EXPECT_RECHAZO(propagar_altura(f, alturas, cola, 9, 0), "flujo fuera de funcion");
  EXPECT_RECHAZO(propagar_altura(f, alturas, cola, -1, 0), "flujo fuera de funcion");
}

}  // namespace
