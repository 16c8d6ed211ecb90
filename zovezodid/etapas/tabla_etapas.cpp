#include "zovezodid/etapas/tabla_etapas.h"

#include <utility>

#include "zovezodid/etapas/arranques.h"
#include "zovezodid/etapas/imagenes_etapas.h"
#include "zovezodid/etapas/runtimes_etapas.h"
#include "zovezodid/fallo.h"
#include "zovezodid/generador/simbolos_v110.h"
#include "zovezodid/runtime/base.h"
#include "zovezodid/runtime/xio.h"
#include "zovezodid/x64/convenciones.h"
#include "zovezodid/x64/ensamblador.h"
#include "zovezodid/x64/nativas.h"

namespace zovezodid {

namespace {

constexpr uint32_t kInstrucciones = 10000;
constexpr size_t kGlobales = 128;
constexpr int64_t kLocales = 128;

// Code offsets of the arena: its first byte, the heap after the 64 bytes of
// the runtime context, the end of the first 16 MiB (path_scratch after it).
constexpr int64_t kArena = 0x41000;
constexpr int64_t kGcMeta = kArena + 64;
constexpr int64_t kArenaFin = kArena + 0x1000000;

const ReglasBucle kBucleEtapa1 = {kLocales, x64_prologo_etapa1, x64_guarda_pila_r14, false,
                                  Operadores::enteros};
const ReglasBucle kBucleEtapa2 = {kLocales, x64_prologo_etapa1, x64_guarda_pila_r14, false,
                                  Operadores::cadenas};
const ReglasBucle kBucleEtapa3 = {kLocales, x64_prologo_etapa3, x64_guarda_pila, true, Operadores::cadenas};
const ReglasBucle kBucleEtapa4 = {kLocales, x64_prologo_etapa3, x64_guarda_pila, true, Operadores::reales};

// The translators of stages 1 to 4 take no link.
void nativa_etapa1(BufferCodigo& b, int64_t a, int64_t ip, const EnlaceRealbits&) { x64_nativa_etapa1(b, a, ip); }
void nativa_etapa2(BufferCodigo& b, int64_t a, int64_t ip, const EnlaceRealbits&) { x64_nativa_etapa2(b, a, ip); }
void nativa_etapa3(BufferCodigo& b, int64_t a, int64_t ip, const EnlaceRealbits&) { x64_nativa_etapa3(b, a, ip); }
void nativa_etapa4(BufferCodigo& b, int64_t a, int64_t ip, const EnlaceRealbits&) { x64_nativa_etapa4(b, a, ip); }

// lea r12,[rip+arena_inicio]: the bump pointer of stage 2.
void lea_r12_arena(BufferCodigo& b) {
  x64::Ensamblador a(b);
  a.lea(x64::r12, x64::etq("arena_inicio"));
}

// The import slots of a builder: KERNEL32.dll's in table order, then
// iat_argv.
std::vector<SimboloFijo> slots(const DisposicionEtapa& d) {
  std::vector<SimboloFijo> s;
  const int64_t iat = kRvaIdataEtapas - 0x1000 + iat_kernel32_etapa(d);
  for (int i = 0; i < d.slots_kernel32; ++i) s.push_back({nombre_slot_kernel32(i), iat + 8 * i});
  if (d.con_shell32) s.push_back({"iat_argv", kRvaIdataEtapas - 0x1000 + iat_shell32_etapa(d)});
  return s;
}

template <class T>
std::vector<T> operator+(std::vector<T> a, const std::vector<T>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const std::vector<SimboloFijo> kArenaEtapa2 = {{"arena_inicio", kArena}, {"arena_fin", kArenaFin}};
const std::vector<SimboloFijo> kHeapEtapa3 = {
    {"gc_meta", kGcMeta}, {"arena_inicio", kGcMeta}, {"arena_fin", kArenaFin}};
const std::vector<SimboloFijo> kHeapEtapa5b = kHeapEtapa3 + std::vector<SimboloFijo>{{"path_scratch", kArenaFin}};


// Stages 5a to 5d differ only in their translator, runtime families, slots and
// builder.
EtapaDriver etapa5(std::string nombre, TraductorNativas nativa, std::vector<EmisorRuntime> familias,
                   const DisposicionEtapa& imagen, std::vector<SimboloFijo> arena,
                   std::string (*constructor)(std::string_view)) {
  return {.nombre = std::move(nombre),
          .version_maxima = 2,
          .mensaje_version = "Windows etapa5 requiere p-code 1.0 a 1.2",
          .enlaza_realbits = true,
          .maximo_instrucciones = kInstrucciones,
          .maximo_globales = kGlobales,
          .admite_reales = true,
          .previo = x64_mxcsr,
          .arranque = arranque_windows_etapa3,
          .bucle = kBucleEtapa4,
          .nativa = nativa,
          .runtime = std::vector<EmisorRuntime>{runtime_windows_base, runtime_heap_etapa5} + familias,
          .simbolos = slots(imagen) + arena,
          .imagen = constructor};
}

std::vector<EtapaDriver> construir_tabla() {
  return {
      {.nombre = "etapa1",
       .version_maxima = 0,
       .version_minima = 0,
       .mensaje_version = "Windows etapa1 requiere p-code 1.0",
       .enlaza_realbits = false,
       .maximo_instrucciones = kInstrucciones,
       .maximo_globales = kGlobales,
       .admite_reales = false,
       .previo = nullptr,
       .arranque = arranque_windows_etapa1,
       .bucle = kBucleEtapa1,
       .nativa = nativa_etapa1,
       .runtime = {runtime_windows_base},
       .simbolos = slots(kImagenEtapa1),
       .imagen = imagen_windows_etapa1},
      {.nombre = "etapa2",
       .version_maxima = 0,
       .version_minima = 0,
       .mensaje_version = "Windows etapa2 requiere p-code 1.0",
       .enlaza_realbits = false,
       .maximo_instrucciones = kInstrucciones,
       .maximo_globales = kGlobales,
       .admite_reales = false,
       .previo = lea_r12_arena,
       .arranque = arranque_windows_etapa1,
       .bucle = kBucleEtapa2,
       .nativa = nativa_etapa2,
       .runtime = {runtime_windows_base, runtime_heap_windows_etapa2},
       .simbolos = slots(kImagenEtapa2) + kArenaEtapa2,
       .imagen = imagen_windows_etapa2},
      {.nombre = "etapa3",
       .version_maxima = 1,
       .mensaje_version = "Windows etapa3 requiere p-code 1.0 o 1.1",
       .enlaza_realbits = false,
       .maximo_instrucciones = kInstrucciones,
       .maximo_globales = kGlobales,
       .admite_reales = false,
       .previo = nullptr,
       .arranque = arranque_windows_etapa3,
       .bucle = kBucleEtapa3,
       .nativa = nativa_etapa3,
       .runtime = {runtime_windows_base, runtime_heap_etapa3},
       .simbolos = slots(kImagenEtapa2) + kHeapEtapa3,
       .imagen = imagen_windows_etapa2},
      {.nombre = "etapa4",
       .version_maxima = 2,
       .mensaje_version = "Windows etapa4 requiere p-code 1.0 a 1.2",
       .enlaza_realbits = false,
       .maximo_instrucciones = kInstrucciones,
       .maximo_globales = kGlobales,
       .admite_reales = true,
       .previo = x64_mxcsr,
       .arranque = arranque_windows_etapa3,
       .bucle = kBucleEtapa4,
       .nativa = nativa_etapa4,
       .runtime = {runtime_windows_base, runtime_heap_etapa4},
       .simbolos = slots(kImagenEtapa2) + kHeapEtapa3,
       .imagen = imagen_windows_etapa2},
      etapa5("etapa5a", x64_nativa_etapa5, {}, kImagenEtapa2, kHeapEtapa3, imagen_windows_etapa2),
      etapa5("etapa5b", nativa_xio, {emitir_xio_windows}, kImagenEtapa5b, kHeapEtapa5b, imagen_windows_etapa5b),
      etapa5("etapa5c", nativa_args_fallo, {emitir_xio_windows, emitir_wsys_args}, kImagenEtapa5c, kHeapEtapa5b,
             imagen_windows_etapa5c),
      etapa5("etapa5d", nativa_linea_ruta, {emitir_xio_windows, emitir_wsys_args, emitir_wsys_linea_ruta},
             kImagenEtapa5d, kHeapEtapa5b, imagen_windows_etapa5d),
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
