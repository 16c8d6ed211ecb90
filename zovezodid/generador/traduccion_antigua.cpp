#include "zovezodid/generador/traduccion_antigua.h"

#include <array>
#include <string_view>

#include "zovezodid/generador/bucle_traduccion.h"
#include "zovezodid/generador/nativas_antiguas.h"
#include "zovezodid/generador/runtime_antiguo.h"
#include "zovezodid/tabla_nativas.h"

namespace zovezodid {

namespace {

using I = ImagenAntigua;

// One driver of the chain. It hands a module below its level, or (with
// solo_propias) one in which no CALL_NATIVE calls a native of its own
// revision, unchanged to the driver before it; the first keeps every module.
struct Eslabon {
  int nivel;                         // the level it translates (the first: 1.0 to 1.2)
  char revision;                     // it knows the natives up to this revision of its level
  bool solo_propias;
  std::string_view mensaje_version;  // version_menor above nivel
  std::string_view rechazo;          // a native it does not know; empty: nativa_linea_ruta's failure
  I imagen;
  bool imagen_por_usos;              // imagen only when no use picks one of kImagenesPorUso
};

enum { kEtapa5e, kV13, kV14, kV15, kV16a, kV16b, kV16c, kV16d };

// Oldest first.
constexpr std::array<Eslabon, 8> kEslabones = {{
    {2, 'A', false, "Windows etapa5 requiere p-code 1.0 a 1.2", {}, I::etapa5e, false},
    {3, 'A', false, "Windows requiere p-code 1.0 a 1.3", {}, I::v13, false},
    {4, 'C', false, "Windows requiere p-code 1.0 a 1.4", "Windows 1.4C: primitiva no soportada", I::v14a, true},
    {5, 'D', false, "Windows requiere p-code 1.0 a 1.5", "Windows 1.5D: primitiva no soportada", I::v14a, true},
    {6, 'A', false, "Windows requiere p-code 1.0 a 1.6", "Windows 1.6A: primitiva no soportada", I::v16a, false},
    {6, 'B', true, "Windows requiere p-code 1.0 a 1.6", "Windows 1.6B: primitiva no soportada", I::v16b, false},
    {6, 'C', true, "Windows requiere p-code 1.0 a 1.6", "Windows 1.6C: primitiva no soportada", I::v16c, false},
    {6, 'D', true, "Windows requiere p-code 1.0 a 1.6", "Windows 1.6D: primitiva no soportada", I::v16d, false},
}};

// The images of levels 1.4 and 1.5 that a use picks, the first that the
// module's natives have.
constexpr struct {
  Usos uso;
  I imagen;
} kImagenesPorUso[] = {
    {uso::posicionar, I::v15d}, {uso::descriptores, I::v15c}, {uso::permisos, I::v15a},
    {uso::listar, I::v14c},     {uso::estado, I::v14b},
};

// Some CALL_NATIVE of the module, reachable or not, calls a native of the
// driver's own revision.
bool llama_nativas_propias(const ModuloPcode& modulo, const Eslabon& e) {
  const unsigned char* registro = registros(modulo, 0, modulo.num_instrucciones);
  const unsigned char* const fin = registro + size_t{BYTES_INSTRUCCION} * modulo.num_instrucciones;
  for (; registro != fin; registro += BYTES_INSTRUCCION) {
    if (registro[0] != CALL_NATIVE) continue;
    const uint32_t a = decodificar_registro(registro).a;
    if (a < NUM_NATIVAS && tabla_nativas[a].version_menor == e.nivel && tabla_nativas[a].revision == e.revision)
      return true;
  }
  return false;
}

bool entrega(const Eslabon& e, const ModuloPcode& modulo) {
  return modulo.version_menor < e.nivel || (e.solo_propias && !llama_nativas_propias(modulo, e));
}

I imagen_de(const Eslabon& e, Usos usos) {
  if (e.imagen_por_usos)
    for (const auto& p : kImagenesPorUso)
      if (usos & p.uso) return p.imagen;
  return e.imagen;
}

// The chain from the driver `desde` down to the one that keeps the module,
// and that driver's translation: version, link, limits, start-up, functions,
// runtime, symbols.
TraduccionAntigua traducir(ModuloPcode& modulo, size_t desde) {
  size_t k = desde;
  while (k > 0 && entrega(kEslabones[k], modulo)) --k;
  const Eslabon& e = kEslabones[k];
  if (modulo.version_menor > e.nivel) fallar_backend(e.mensaje_version);

  TraduccionAntigua t;
  EnlaceRealbits enlace;
  Usos usos = 0;
  iniciar_traduccion(modulo, t.buffer, enlace);
  const uint32_t umbral = primera_nativa_tras(e.nivel, e.revision);
  traducir_funciones(t.buffer, modulo, [&](uint32_t a, int64_t ip) {
    traducir_nativa_antigua(t.buffer, a, ip, enlace, usos, umbral, e.rechazo);
  });
  emitir_runtime_antiguo(t.buffer, e.nivel, e.revision, usos);
  t.imagen = imagen_de(e, usos);
  plantar_simbolos_antiguos(t.buffer, t.imagen);
  return t;
}

}  // namespace

TraduccionAntigua traducir_windows_etapa5e(ModuloPcode& m) { return traducir(m, kEtapa5e); }
TraduccionAntigua traducir_windows_v13(ModuloPcode& m) { return traducir(m, kV13); }
TraduccionAntigua traducir_windows_v14(ModuloPcode& m) { return traducir(m, kV14); }
TraduccionAntigua traducir_windows_v15(ModuloPcode& m) { return traducir(m, kV15); }
TraduccionAntigua traducir_windows_v16a(ModuloPcode& m) { return traducir(m, kV16a); }
TraduccionAntigua traducir_windows_v16b(ModuloPcode& m) { return traducir(m, kV16b); }
TraduccionAntigua traducir_windows_v16c(ModuloPcode& m) { return traducir(m, kV16c); }
TraduccionAntigua traducir_windows_v16d(ModuloPcode& m) { return traducir(m, kV16d); }

}  // namespace zovezodid
