#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "zovezodid/generador/traducir_instruccion.h"
#include "zovezodid/pcode/modulo.h"
#include "zovezodid/pcode/opcodes.h"
#include "zovezodid/x64/buffer.h"
#include "zovezodid/x64/codificadores.h"
#include "zovezodid/x64/convenciones.h"
#include "zovezodid/x64/enlace_realbits.h"

// The steps every Windows driver shares: the text-to-real link and the
// limits, the buffer with the MXCSR record and the start-up, and the loop over
// the functions. Only the translation of CALL_NATIVE differs between drivers.

namespace zovezodid {

// Links the text-to-real module (when native 20 occurs), checks the limits
// on instructions and globals ("limite de instrucciones o globales"), makes
// the hashed buffer and appends the MXCSR record and the start-up code.
void iniciar_traduccion(ModuloPcode& modulo, BufferCodigo& buffer, EnlaceRealbits& enlace);

// True for the opcodes before which the collector may run.
constexpr bool punto_seguro(int opcode) {
  return opcode == ADD || opcode == CALL_NATIVE || opcode == NEW_ARRAY || opcode == INDEX || opcode == SET_INDEX;
}

// What the loop over the functions takes from its driver.
struct ReglasBucle {
  int64_t maximo_locales = 1024;  // more: "limite de locales"
  void (*prologo)(BufferCodigo&, int64_t parametros, int64_t locales, int64_t indice) = x64_prologo;
  void (*guarda)(BufferCodigo&) = x64_guarda_pila;
  bool puntos_seguros = true;  // call xg_gc before the opcodes of punto_seguro
  Operadores operadores = Operadores::reales;
};

namespace detalle {

// traducir_funciones with the guard apart from the rules, so that the
// current drivers' guard is written inline.
template <class Guarda, class Nativa>
void traducir_funciones(BufferCodigo& b, ModuloPcode& modulo, const ReglasBucle& reglas, Guarda&& guarda,
                        Nativa&& nativa) {
  for (size_t i = 0; i < modulo.funciones.size(); ++i) {
    const FuncionPcode f = modulo.funciones[i];
    if (f.locales > reglas.maximo_locales) fallar_backend("limite de locales");
    reglas.prologo(b, f.parametros, f.locales, static_cast<int64_t>(i));
    const unsigned char* registro = registros(modulo, f.inicio, f.fin > f.inicio ? f.fin - f.inicio : 0);
    for (uint32_t ip = f.inicio; ip < f.fin; ++ip, registro += BYTES_INSTRUCCION) {
      const InstruccionPcode ins = decodificar_registro(registro);
      x64_etiqueta(b, etiqueta_numerada(b, familia_fija("ip:"), ip));
      guarda(b);
      if (reglas.puntos_seguros && punto_seguro(ins.opcode)) x64_call(b, etiqueta_fija(b, nombre_fijo("xg_gc")));
      if (ins.opcode == CALL_NATIVE) {
        nativa(ins.a, static_cast<int64_t>(ip));
      } else {
        traducir_instruccion(b, modulo, ip, ins, reglas.operadores);
      }
    }
  }
}

}  // namespace detalle

// Every function in table order (the count is read again each turn, so the
// linked functions come last): "limite de locales", the prologue, and per
// instruction its "ip:" label, the stack guard, the collector safepoint and
// the code. `nativa(a, ip)` translates CALL_NATIVE a at ip; every other
// opcode goes to traducir_instruccion.
template <class Nativa>
void traducir_funciones(BufferCodigo& b, ModuloPcode& modulo, const ReglasBucle& reglas,
                        Nativa&& nativa) {
  detalle::traducir_funciones(b, modulo, reglas, reglas.guarda, std::forward<Nativa>(nativa));
}

// The same with the rules of the current drivers.
template <class Nativa>
void traducir_funciones(BufferCodigo& b, ModuloPcode& modulo, Nativa&& nativa) {
  detalle::traducir_funciones(b, modulo, ReglasBucle{}, [](BufferCodigo& c) { x64_guarda_pila(c); },
                              std::forward<Nativa>(nativa));
}

}  // namespace zovezodid
