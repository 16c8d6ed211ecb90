/*
 * Turns a pcode module into the executable image of one bootstrap stage. Version, size and
 * constant checks come first; then start-up, translated functions, base block and runtime families
 * go into one buffer, which is assembled and wrapped by the target.
 */
#include "zovezodid/etapas/driver_etapas.h"

#include "zovezodid/fallo.h"
#include "zovezodid/generador/bucle_traduccion.h"
#include "zovezodid/generador/simbolos_v110.h"
#include "zovezodid/runtime/realbits.h"

namespace zovezodid {

namespace {

constexpr int kTipoReal = 5;

}  // namespace

std::string generar_etapa(const EtapaDriver& e, ModuloPcode& modulo) {
  const ObjetivoEtapas& objetivo = *e.objetivo;
  if (objetivo.comprueba_version &&
      (modulo.version_menor < e.version_minima || modulo.version_menor > e.version_maxima))
    fallar_backend(e.mensaje_version);

  EnlaceRealbits enlace{-1, modulo.num_instrucciones};
  // The limits and the constant check below see the module as this call leaves it.
  if (e.enlaza_realbits) enlace = enlazar_realbits(modulo);

  if (modulo.num_instrucciones > e.maximo_instrucciones || modulo.globales.size() > e.maximo_globales)
    fallar_backend("limite de instrucciones o globales");

  BufferCodigo buffer = nuevo_buffer_codigo();

  if (!e.admite_reales) {
    for (const ConstantePcode& c : modulo.constantes)
      if (c.tipo == kTipoReal) fallar_backend("constante real no soportada");
  }

  // Start-up, prologue and guard are taken from one entry, so the functions' stack checks agree
  // with the registers the start-up sets.
  const ArranqueObjetivo& arranque = objetivo.arranques[static_cast<size_t>(e.memoria)];
  if (e.mxcsr) x64_mxcsr(buffer);
  arranque.arranque(buffer, static_cast<int64_t>(modulo.globales.size()));

  const ReglasBucle reglas = {e.maximo_locales, arranque.prologo, arranque.guarda, e.puntos_seguros, e.operadores};
  traducir_funciones(buffer, modulo, reglas, [&](uint32_t a, int64_t ip) { e.nativa(buffer, a, ip, enlace); });

  objetivo.base(buffer);
  // The order of e.runtime is the order of the families in the code.
  for (FamiliaEtapa f : e.runtime) {
    const EmisorRuntime emitir = objetivo.familias[static_cast<size_t>(f)];
    if (emitir == nullptr) fatal();
    emitir(buffer);
  }

  plantar_simbolos(buffer, objetivo.simbolos(e));

  return objetivo.imagen(e, x64_ensamblar(buffer));
}

}  // namespace zovezodid
