#include "zovezodid/etapas/objetivo_windows.h"

#include "zovezodid/etapas/arranques.h"
#include "zovezodid/etapas/runtimes_etapas.h"
#include "zovezodid/generador/simbolos_v110.h"
#include "zovezodid/runtime/base.h"
#include "zovezodid/runtime/xio.h"
#include "zovezodid/x64/convenciones.h"

namespace zovezodid {

namespace {

// Code offsets of the arena: its first byte, the heap after the 64 bytes of
// the runtime context, the end of the first 16 MiB (path_scratch after it).
constexpr int64_t kArena = 0x41000;
constexpr int64_t kGcMeta = kArena + 64;
constexpr int64_t kArenaFin = kArena + 0x1000000;

// The import slots of the layout (KERNEL32.dll's in table order, then
// iat_argv), the arena places of the row's memory, and path_scratch where the
// arena goes on past the heap.
std::vector<SimboloFijo> simbolos(const EtapaDriver& e) {
  const DisposicionEtapa& d = *e.disposicion;
  std::vector<SimboloFijo> s;
  const int64_t iat = valor_simbolo(kRvaIdataEtapas + iat_kernel32_etapa(d));
  for (int i = 0; i < d.slots_kernel32; ++i) s.push_back({nombre_slot_kernel32(i), iat + 8 * i});
  if (d.con_shell32) s.push_back({"iat_argv", valor_simbolo(kRvaIdataEtapas + iat_shell32_etapa(d))});
  switch (e.memoria) {
    case MemoriaEtapa::pila: break;
    case MemoriaEtapa::heap_lineal:
      s.push_back({"arena_inicio", kArena});
      s.push_back({"arena_fin", kArenaFin});
      break;
    case MemoriaEtapa::heap_colectado:
      s.push_back({"gc_meta", kGcMeta});
      s.push_back({"arena_inicio", kGcMeta});
      s.push_back({"arena_fin", kArenaFin});
      break;
  }
  if (d.arena > kArenaFin - kArena) s.push_back({"path_scratch", kArenaFin});
  return s;
}

std::string imagen(const EtapaDriver& e, std::string_view codigo_final) {
  return imagen_windows_etapa(codigo_final, *e.disposicion);
}

}  // namespace

constinit const ObjetivoEtapas kObjetivoWindows = {
    .comprueba_version = true,
    .arranques = {{
        {arranque_windows_etapa1, x64_prologo_etapa1, x64_guarda_pila_r14},
        {arranque_windows_etapa2, x64_prologo_etapa1, x64_guarda_pila_r14},
        {arranque_windows_etapa3, x64_prologo_etapa3, x64_guarda_pila},
    }},
    .base = runtime_windows_base,
    .familias = {runtime_heap_windows_etapa2, runtime_heap_etapa3, runtime_heap_etapa4, runtime_heap_etapa5,
                 emitir_xio_windows, emitir_wsys_args, emitir_wsys_linea_ruta},
    .simbolos = simbolos,
    .imagen = imagen,
};

}  // namespace zovezodid
