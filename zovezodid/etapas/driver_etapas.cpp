#include "zovezodid/etapas/driver_etapas.h"

#include "zovezodid/runtime/realbits.h"

namespace zovezodid {

namespace {

constexpr int kTipoReal = 5;

}  // namespace

std::string generar_etapa(const EtapaDriver& e, ModuloPcode& modulo) {
  if (e.version_maxima >= 0 && (modulo.version_menor < e.version_minima || modulo.version_menor > e.version_maxima))
    fallar_backend(e.mensaje_version);

  EnlaceRealbits enlace{-1, modulo.num_instrucciones};
  if (e.enlaza_realbits) enlace = enlazar_realbits(modulo);

  if (modulo.num_instrucciones > e.maximo_instrucciones || modulo.globales.size() > e.maximo_globales)
    fallar_backend("limite de instrucciones o globales");

  BufferCodigo buffer = nuevo_buffer_codigo();

  if (!e.admite_reales) {
    for (const ConstantePcode& c : modulo.constantes)
      if (c.tipo == kTipoReal) fallar_backend("constante real no soportada");
  }

  if (e.previo != nullptr) e.previo(buffer);
  e.arranque(buffer, static_cast<int64_t>(modulo.globales.size()));

  traducir_funciones(buffer, modulo, e.bucle,
                     [&](uint32_t a, int64_t ip) { e.nativa(buffer, a, ip, enlace); });

  for (EmisorRuntime emitir : e.runtime) emitir(buffer);

  for (const SimboloFijo& s : e.simbolos) plantar_simbolo(buffer, s.nombre, s.valor);

  return e.imagen(x64_ensamblar(buffer));
}

}  // namespace zovezodid
