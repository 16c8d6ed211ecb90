// libFuzzer target for cargar_modulo_v110: every input must be accepted as a
// sound module or rejected with one of the loader's messages, and with the
// outcome of the loader's steps taken one by one (the reader, the rules of
// each instruction, the stack pass of each function).
//
// The loader reports a rejection through wsys_fail and a broken contract
// through fatal, and in the program both end the process. Here the two are
// replaced, for this target only, by definitions that throw: the loader
// holds nothing but standard containers, so unwinding out of it is clean,
// and the fuzzer keeps running in one process with its coverage and the
// sanitizers intact. A rejection whose message is one of the loader's is an
// ordinary outcome; any other message, a fatal, a sanitizer report or a hang
// is a finding.

#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/comun.h"
#include "zovezodid/fallo.h"
#include "zovezodid/pcode/cargador.h"
#include "zovezodid/pcode/fallar_pcode.h"
#include "zovezodid/pcode/leer_modulo.h"
#include "zovezodid/pcode/niveles.h"
#include "zovezodid/pcode/pila.h"
#include "zovezodid/pcode/validador.h"
#include "zovezodid/tabla_nativas.h"

namespace {

struct Rechazo {
  std::string mensaje;
};
struct Fatal {};

}  // namespace

namespace zovezodid {

void wsys_fail(std::string_view mensaje) { throw Rechazo{std::string(mensaje)}; }
void fatal() { throw Fatal{}; }

}  // namespace zovezodid

namespace {

constexpr std::string_view kMensajes[] = {
    "archivo excesivo",
    "archivo truncado",
    "firma o version incompatible",
    "conteos invalidos",
    "conteos exceden archivo",
    "real no finito",
    "tipo de constante desconocido",
    "nombre invalido",
    "datos sobrantes",
    "opcode desconocido",
    "constante inexistente",
    "local inexistente",
    "global inexistente",
    "salto fuera de funcion",
    "llamada invalida",
    "nativa invalida",
    "instruccion requiere una version superior de p-code",
    "instruccion requiere p-code 1.3",
    "instruccion requiere p-code 1.4",
    "instruccion requiere p-code 1.5",
    "instruccion requiere p-code 1.6",
    "instruccion requiere p-code 1.7",
    "instruccion requiere p-code 1.8",
    "instruccion requiere p-code 1.9",
    "instruccion requiere p-code 1.10",
    "arreglo excesivo",
    "operandos reservados no nulos",
    "flujo fuera de funcion",
    "alturas de pila incompatibles",
    "RET exige exactamente un resultado",
    "pila insuficiente",
    "pila excesiva",
    "principal con parametros",
    "region de funcion invalida",
    "codigo sin funcion",
};

bool mensaje_conocido(std::string_view mensaje) {
  constexpr std::string_view prefijo = "p-code invalido: ";
  if (mensaje.substr(0, prefijo.size()) != prefijo) return false;
  mensaje.remove_prefix(prefijo.size());
  for (std::string_view m : kMensajes)
    if (m == mensaje) return true;
  return false;
}

using fuzz::hallazgo;

// What the code generators rely on in a module the loader returned.
void comprobar(const zovezodid::ModuloPcode& m) {
  using namespace zovezodid;
  if (m.version_menor < 0 || m.version_menor > 10) hallazgo("version");
  if (m.instrucciones.size() != uint64_t{BYTES_INSTRUCCION} * m.num_instrucciones)
    hallazgo("instrucciones");
  uint32_t cubiertas = 0;
  for (const FuncionPcode& f : m.funciones) {
    if (f.inicio >= f.fin || f.fin > m.num_instrucciones || f.parametros > f.locales)
      hallazgo("region");
    cubiertas += f.fin - f.inicio;
  }
  if (cubiertas != m.num_instrucciones) hallazgo("regiones");
  for (uint32_t ip = 0; ip < m.num_instrucciones; ++ip) {
    const InstruccionPcode i = decodificar_instruccion(m, ip);
    if (i.opcode >= 38) hallazgo("opcode");
    if (i.opcode == 33 && (i.a >= 70 || i.b != aridad_nativas[i.a])) hallazgo("nativa");
  }
}

// The steps of cargar_modulo_v110 one by one: every instruction through
// validar_instruccion_v110, every function through validar_pila.
void cargar_paso_a_paso(std::string_view bytes) {
  using namespace zovezodid;
  const ModuloPcode m = leer_modulo_v110(bytes);
  const TablaAridades aridades = prefijo_aridades(tabla_niveles[10].longitud_tabla);
  if (m.funciones[0].parametros != 0) fallar_pcode("principal con parametros");
  uint32_t fin_previo = 0;
  const size_t n = m.funciones.size();
  for (size_t i = 0; i < n; ++i) {
    const FuncionPcode& f = m.funciones[(i + 1) % n];
    exigir_region(f, fin_previo, m.num_instrucciones);
    fin_previo = f.fin;
    for (uint32_t ip = f.inicio; ip < f.fin; ++ip)
      validar_instruccion_v110(m, f, decodificar_instruccion(m, ip), aridades);
    validar_pila(m, f);
  }
  if (fin_previo != m.num_instrucciones) fallar_pcode("codigo sin funcion");
}

// The message of a rejection, empty for acceptance.
template <typename F>
std::string desenlace(F&& cargar) {
  try {
    cargar();
  } catch (const Rechazo& r) {
    if (!mensaje_conocido(r.mensaje)) hallazgo("mensaje desconocido", r.mensaje);
    return r.mensaje;
  } catch (const Fatal&) {
    hallazgo("fatal");
  }
  return "";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* datos, size_t largo) {
  const std::string_view bytes(reinterpret_cast<const char*>(datos), largo);
  const std::string cargador = desenlace([&] { comprobar(zovezodid::cargar_modulo_v110(bytes)); });
  const std::string pasos = desenlace([&] { cargar_paso_a_paso(bytes); });
  if (cargador != pasos) hallazgo("desenlace distinto paso a paso", "[" + cargador + "] [" + pasos + "]");
  return 0;
}
