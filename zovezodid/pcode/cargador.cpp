/*
 * Loads a module in two stages: the reader of the level parses the bytes, then one walk over the
 * functions checks regions, instructions and stack heights. The public loaders differ only in the
 * level number they pass, which selects the reader's limit, the arity table and the instruction
 * validator.
 */
#include "zovezodid/pcode/cargador.h"

#include <utility>

#include "zovezodid/pcode/barrido_pila.h"
#include "zovezodid/pcode/fallar_pcode.h"
#include "zovezodid/pcode/leer_modulo.h"
#include "zovezodid/pcode/niveles.h"
#include "zovezodid/pcode/pila.h"
#include "zovezodid/pcode/validador.h"

namespace zovezodid {

namespace {

// The loader of level 1.nivel after its reader: its validator and the arity
// table of its level.
ModuloPcode validar(ModuloPcode modulo, int nivel) {
  const TablaAridades aridades = prefijo_aridades(tabla_niveles[nivel].longitud_tabla);
  // Function 0 exists, since the reader rejects a count of zero functions.
  if (modulo.funciones[0].parametros != 0) fallar_pcode("principal con parametros");
  uint32_t fin_previo = 0;
  std::vector<int32_t> alturas;
  const size_t n = modulo.funciones.size();
  for (size_t i = 0; i < n; ++i) {
    // Rotates the order so that the main function comes last: with n = 3 the walk visits 1, 2, 0,
    // and with n = 1 just 0.
    const FuncionPcode& f = modulo.funciones[(i + 1) % n];
    exigir_region(f, fin_previo, modulo.num_instrucciones);
    fin_previo = f.fin;
    // Most instructions are judged by their operand's range, the rest by the
    // validator of the level; a function the sweep leaves unproved gets
    // validar_pila.
    const RangosFuncion rangos(modulo, f);
    const bool probado = barrer_funcion(modulo, f, alturas, [&](const InstruccionPcode& ins) {
      if (!rangos.admite(ins)) validar_en_nivel(nivel, modulo, f, ins, aridades);
    });
    // An unproved function is not yet a faulty one; validar_pila has the final word.
    if (!probado) validar_pila(modulo, f);
  }
  // Each region starts where the previous one ended, so only instructions after the last region
  // can still be uncovered.
  if (fin_previo != modulo.num_instrucciones) fallar_pcode("codigo sin funcion");
  return modulo;
}

ModuloPcode cargar(std::string_view bytes, int nivel) { return validar(leer_en_nivel(bytes, nivel), nivel); }

}  // namespace

void exigir_region(const FuncionPcode& f, uint32_t fin_previo, uint32_t num_instrucciones) {
  // Equality with fin_previo rules out gaps and overlaps alike: after a region ending at 10, the
  // next must start at 10.
  if (f.inicio != fin_previo || f.fin <= f.inicio || f.fin > num_instrucciones || f.parametros > f.locales ||
      f.locales > MAXIMO_LOCALES)
    fallar_pcode("region de funcion invalida");
}

ModuloPcode cargar_modulo_v12(std::string_view bytes) { return cargar(bytes, 2); }
ModuloPcode cargar_modulo_v13(std::string_view bytes) { return cargar(bytes, 3); }
ModuloPcode cargar_modulo_v14(std::string_view bytes) { return cargar(bytes, 4); }
ModuloPcode cargar_modulo_v15(std::string_view bytes) { return cargar(bytes, 5); }
ModuloPcode cargar_modulo_v16(std::string_view bytes) { return cargar(bytes, 6); }
ModuloPcode cargar_modulo_v17(std::string_view bytes) { return cargar(bytes, 7); }
ModuloPcode cargar_modulo_v18(std::string_view bytes) { return cargar(bytes, 8); }
ModuloPcode cargar_modulo_v19(std::string_view bytes) { return cargar(bytes, 9); }
ModuloPcode cargar_modulo_v110(std::string_view bytes) { return cargar(bytes, 10); }
// The move selects the reader that takes over the string; a plain `bytes` would be read as a view
// and its records copied.
ModuloPcode cargar_modulo_v110(std::string&& bytes) { return validar(leer_en_nivel(std::move(bytes), 10), 10); }

}  // namespace zovezodid
