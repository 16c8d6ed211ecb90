#include "zovezodid/generador/traduccion_v110.h"

#include <string>

#include "zovezodid/generador/nativas_v110.h"
#include "zovezodid/generador/runtime_v110.h"
#include "zovezodid/generador/simbolos_v110.h"
#include "zovezodid/generador/traducir_instruccion.h"
#include "zovezodid/pcode/opcodes.h"
#include "zovezodid/runtime/realbits.h"
#include "zovezodid/x64/codificadores.h"
#include "zovezodid/x64/convenciones.h"
#include "zovezodid/x64/etiqueta_numerada.h"

namespace zovezodid {

namespace {

using namespace std::string_literals;

constexpr uint32_t kMaximoInstrucciones = 50000;
constexpr size_t kMaximoGlobales = 1024;
constexpr uint32_t kMaximoLocales = 1024;

// push 0x1F80; ldmxcsr [rsp]; add rsp,8: every floating-point exception
// masked, rounding to nearest.
const std::string kMxcsr = "\x68\x80\x1F\x00\x00\x0F\xAE\x14\x24\x48\x83\xC4\x08"s;

// The opcodes before which the collector may run.
bool punto_seguro(int opcode) {
  return opcode == ADD || opcode == CALL_NATIVE || opcode == NEW_ARRAY || opcode == INDEX ||
         opcode == SET_INDEX;
}

// Room for what a module of n instructions typically needs, so that the
// lists do not grow step by step.
void reservar(BufferCodigo& b, uint32_t n) {
  const size_t instrucciones = n;
  b.partes.reserve(48 * instrucciones + 65536);
  b.parches.reserve(3 * instrucciones + 2048);
  // One "ip:" label per instruction and about as many local labels.
  b.etiquetas.reservar_registro(2 * instrucciones + 4096, instrucciones + 4096);
}

void traducir_funciones(TraduccionV110& t, ModuloPcode& modulo) {
  BufferCodigo& b = t.buffer;
  // The count is read again each turn: the linked functions come last.
  for (size_t i = 0; i < modulo.funciones.size(); ++i) {
    const FuncionPcode f = modulo.funciones[i];
    if (f.locales > kMaximoLocales) fallar_backend("limite de locales");
    x64_prologo(b, f, static_cast<int64_t>(i));
    for (uint32_t ip = f.inicio; ip < f.fin; ++ip) {
      const InstruccionPcode ins = decodificar_instruccion(modulo, ip);
      x64_etiqueta(b, EtiquetaNumerada("ip:", ip));
      x64_guarda_pila(b);
      if (punto_seguro(ins.opcode)) x64_call(b, "xg_gc");
      if (ins.opcode == CALL_NATIVE) {
        traducir_nativa_v110(b, ins.a, ip, t.enlace, t.banderas);
      } else {
        traducir_instruccion(b, modulo, ip, ins);
      }
    }
  }
}

}  // namespace

TraduccionV110 traducir_windows_v110(ModuloPcode& modulo, bool arena_128) {
  const int64_t ampliacion = ampliacion_arena(arena_128);
  if (modulo.version_menor > 10) fallar_backend("Windows requiere p-code 1.0 a 1.10");

  TraduccionV110 t;
  t.banderas = preexplorar_nativas(modulo);

  t.enlace = enlazar_realbits(modulo);
  if (modulo.num_instrucciones > kMaximoInstrucciones || modulo.globales.size() > kMaximoGlobales)
    fallar_backend("limite de instrucciones o globales");

  t.buffer = nuevo_buffer_codigo_disperso();
  reservar(t.buffer, modulo.num_instrucciones);
  x64_emitir(t.buffer, kMxcsr);
  arranque_windows(t.buffer, static_cast<int64_t>(modulo.globales.size()));

  traducir_funciones(t, modulo);
  emitir_runtime_v110(t.buffer, t.banderas, ampliacion);
  t.uso = banderas_uso(t.banderas, arena_128);
  return t;
}

}  // namespace zovezodid
