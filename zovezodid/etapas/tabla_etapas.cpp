#include "zovezodid/etapas/tabla_etapas.h"

#include <utility>

#include "zovezodid/etapas/imagenes_etapas.h"
#include "zovezodid/etapas/objetivo_windows.h"
#include "zovezodid/fallo.h"
#include "zovezodid/x64/nativas.h"

namespace zovezodid {

namespace {

using enum FamiliaEtapa;

constexpr uint32_t kInstrucciones = 10000;
constexpr size_t kGlobales = 128;
constexpr int64_t kLocales = 128;

// The translators of stages 1 to 4 take no link.
void nativa_etapa1(BufferCodigo& b, int64_t a, int64_t ip, const EnlaceRealbits&) { x64_nativa_etapa1(b, a, ip); }
void nativa_etapa2(BufferCodigo& b, int64_t a, int64_t ip, const EnlaceRealbits&) { x64_nativa_etapa2(b, a, ip); }
void nativa_etapa3(BufferCodigo& b, int64_t a, int64_t ip, const EnlaceRealbits&) { x64_nativa_etapa3(b, a, ip); }
void nativa_etapa4(BufferCodigo& b, int64_t a, int64_t ip, const EnlaceRealbits&) { x64_nativa_etapa4(b, a, ip); }

// Stages 5a to 5d differ only in their translator, runtime families and
// layout.
EtapaDriver etapa5(std::string nombre, TraductorNativas nativa, std::vector<FamiliaEtapa> familias,
                   const DisposicionEtapa& disposicion) {
  familias.insert(familias.begin(), heap_etapa5);
  return {.nombre = std::move(nombre),
          .objetivo = &kObjetivoWindows,
          .version_maxima = 2,
          .mensaje_version = "Windows etapa5 requiere p-code 1.0 a 1.2",
          .enlaza_realbits = true,
          .maximo_instrucciones = kInstrucciones,
          .maximo_globales = kGlobales,
          .admite_reales = true,
          .mxcsr = true,
          .memoria = MemoriaEtapa::heap_colectado,
          .maximo_locales = kLocales,
          .puntos_seguros = true,
          .operadores = Operadores::reales,
          .nativa = nativa,
          .runtime = std::move(familias),
          .disposicion = &disposicion};
}

std::vector<EtapaDriver> construir_tabla() {
  return {
      {.nombre = "etapa1",
       .objetivo = &kObjetivoWindows,
       .version_maxima = 0,
       .version_minima = 0,
       .mensaje_version = "Windows etapa1 requiere p-code 1.0",
       .enlaza_realbits = false,
       .maximo_instrucciones = kInstrucciones,
       .maximo_globales = kGlobales,
       .admite_reales = false,
       .mxcsr = false,
       .memoria = MemoriaEtapa::pila,
       .maximo_locales = kLocales,
       .puntos_seguros = false,
       .operadores = Operadores::enteros,
       .nativa = nativa_etapa1,
       .runtime = {},
       .disposicion = &kImagenEtapa1},
      {.nombre = "etapa2",
       .objetivo = &kObjetivoWindows,
       .version_maxima = 0,
       .version_minima = 0,
       .mensaje_version = "Windows etapa2 requiere p-code 1.0",
       .enlaza_realbits = false,
       .maximo_instrucciones = kInstrucciones,
       .maximo_globales = kGlobales,
       .admite_reales = false,
       .mxcsr = false,
       .memoria = MemoriaEtapa::heap_lineal,
       .maximo_locales = kLocales,
       .puntos_seguros = false,
       .operadores = Operadores::cadenas,
       .nativa = nativa_etapa2,
       .runtime = {heap_lineal},
       .disposicion = &kImagenEtapa2},
      {.nombre = "etapa3",
       .objetivo = &kObjetivoWindows,
       .version_maxima = 1,
       .mensaje_version = "Windows etapa3 requiere p-code 1.0 o 1.1",
       .enlaza_realbits = false,
       .maximo_instrucciones = kInstrucciones,
       .maximo_globales = kGlobales,
       .admite_reales = false,
       .mxcsr = false,
       .memoria = MemoriaEtapa::heap_colectado,
       .maximo_locales = kLocales,
       .puntos_seguros = true,
       .operadores = Operadores::cadenas,
       .nativa = nativa_etapa3,
       .runtime = {heap_etapa3},
       .disposicion = &kImagenEtapa2},
      {.nombre = "etapa4",
       .objetivo = &kObjetivoWindows,
       .version_maxima = 2,
       .mensaje_version = "Windows etapa4 requiere p-code 1.0 a 1.2",
       .enlaza_realbits = false,
       .maximo_instrucciones = kInstrucciones,
       .maximo_globales = kGlobales,
       .admite_reales = true,
       .mxcsr = true,
       .memoria = MemoriaEtapa::heap_colectado,
       .maximo_locales = kLocales,
       .puntos_seguros = true,
       .operadores = Operadores::reales,
       .nativa = nativa_etapa4,
       .runtime = {heap_etapa4},
       .disposicion = &kImagenEtapa2},
      etapa5("etapa5a", x64_nativa_etapa5, {}, kImagenEtapa2),
      etapa5("etapa5b", nativa_xio, {xio}, kImagenEtapa5b),
      etapa5("etapa5c", nativa_args_fallo, {xio, args}, kImagenEtapa5c),
      etapa5("etapa5d", nativa_linea_ruta, {xio, args, linea_ruta}, kImagenEtapa5d),
  };
}

}  // namespace

const std::vector<EtapaDriver>& tabla_etapas() {
  static const std::vector<EtapaDriver> tabla = construir_tabla();
  return tabla;
}

const EtapaDriver& fila_etapa(std::string_view nombre) {
  for (const EtapaDriver& e : tabla_etapas())
    if (e.nombre == nombre) return e;
  fatal();
}

std::string generar_windows_etapa1(ModuloPcode& m) { return generar_etapa(fila_etapa("etapa1"), m); }
std::string generar_windows_etapa2(ModuloPcode& m) { return generar_etapa(fila_etapa("etapa2"), m); }
std::string generar_windows_etapa3(ModuloPcode& m) { return generar_etapa(fila_etapa("etapa3"), m); }
std::string generar_windows_etapa4(ModuloPcode& m) { return generar_etapa(fila_etapa("etapa4"), m); }
std::string generar_windows_etapa5a(ModuloPcode& m) { return generar_etapa(fila_etapa("etapa5a"), m); }
std::string generar_windows_etapa5b(ModuloPcode& m) { return generar_etapa(fila_etapa("etapa5b"), m); }
std::string generar_windows_etapa5c(ModuloPcode& m) { return generar_etapa(fila_etapa("etapa5c"), m); }
std::string generar_windows_etapa5d(ModuloPcode& m) { return generar_etapa(fila_etapa("etapa5d"), m); }

}  // namespace zovezodid
