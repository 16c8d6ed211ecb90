#include "zovezodid/etapas/tabla_etapas.h"

#include "zovezodid/etapas/arranques.h"
#include "zovezodid/etapas/imagenes_etapas.h"
#include "zovezodid/etapas/runtimes_etapas.h"
#include "zovezodid/fallo.h"
#include "zovezodid/generador/simbolos_v110.h"
#include "zovezodid/runtime/base.h"
#include "zovezodid/runtime/xio.h"
#include "zovezodid/x64/convenciones.h"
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
void lea_r12_arena(BufferCodigo& b) { x64_rel32(b, "\x4C\x8D\x25", "arena_inicio"); }

// The import slots of a builder: KERNEL32.dll's in table order, then
// iat_argv.
std::vector<SimboloFijo> slots(const DisposicionEtapa& d) {
  std::vector<SimboloFijo> s;
  const int64_t iat = kRvaIdataEtapas - 0x1000 + iat_kernel32_etapa(d);
  for (int i = 0; i < d.slots_kernel32; ++i) s.push_back({std::string(nombre_slot_kernel32(i)), iat + 8 * i});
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


std::vector<EtapaDriver> construir_tabla() {
  using Emisores = std::vector<EmisorRuntime>;
  const Emisores base = {runtime_windows_base};
  const Emisores etapa5a = {runtime_windows_base, runtime_heap_etapa5};
  const Emisores etapa5b = etapa5a + Emisores{emitir_xio_windows};
  const Emisores etapa5c = etapa5b + Emisores{emitir_wsys_args};
  const Emisores etapa5d = etapa5c + Emisores{emitir_wsys_linea_ruta};
  const std::string etapa5 = "Windows etapa5 requiere p-code 1.0 a 1.2";
  return {
      {"etapa1", 0, "Windows etapa1 requiere p-code 1.0", false, kInstrucciones, kGlobales, false, nullptr,
       arranque_windows_etapa1, kBucleEtapa1, nativa_etapa1, base, slots(kImagenEtapa1),
       imagen_windows_etapa1},
      {"etapa2", 0, "Windows etapa2 requiere p-code 1.0", false, kInstrucciones, kGlobales, false,
       lea_r12_arena, arranque_windows_etapa1, kBucleEtapa2, nativa_etapa2,
       {runtime_windows_base, runtime_heap_windows_etapa2}, slots(kImagenEtapa2) + kArenaEtapa2,
       imagen_windows_etapa2},
      {"etapa3", 1, "Windows etapa3 requiere p-code 1.0 o 1.1", false, kInstrucciones, kGlobales, false,
       nullptr, arranque_windows_etapa3, kBucleEtapa3, nativa_etapa3,
       {runtime_windows_base, runtime_heap_etapa3}, slots(kImagenEtapa2) + kHeapEtapa3,
       imagen_windows_etapa2},
      {"etapa4", 2, "Windows etapa4 requiere p-code 1.0 a 1.2", false, kInstrucciones, kGlobales, true,
       x64_mxcsr, arranque_windows_etapa3, kBucleEtapa4, nativa_etapa4,
       {runtime_windows_base, runtime_heap_etapa4}, slots(kImagenEtapa2) + kHeapEtapa3,
       imagen_windows_etapa2},
      {"etapa5a", 2, etapa5, true, kInstrucciones, kGlobales, true, x64_mxcsr, arranque_windows_etapa3,
       kBucleEtapa4, x64_nativa_etapa5, etapa5a, slots(kImagenEtapa2) + kHeapEtapa3, imagen_windows_etapa2},
      {"etapa5b", 2, etapa5, true, kInstrucciones, kGlobales, true, x64_mxcsr, arranque_windows_etapa3,
       kBucleEtapa4, nativa_xio, etapa5b, slots(kImagenEtapa5b) + kHeapEtapa5b, imagen_windows_etapa5b},
      {"etapa5c", 2, etapa5, true, kInstrucciones, kGlobales, true, x64_mxcsr, arranque_windows_etapa3,
       kBucleEtapa4, nativa_args_fallo, etapa5c, slots(kImagenEtapa5c) + kHeapEtapa5b,
       imagen_windows_etapa5c},
      {"etapa5d", 2, etapa5, true, kInstrucciones, kGlobales, true, x64_mxcsr, arranque_windows_etapa3,
       kBucleEtapa4, nativa_linea_ruta, etapa5d, slots(kImagenEtapa5d) + kHeapEtapa5b,
       imagen_windows_etapa5d},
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
