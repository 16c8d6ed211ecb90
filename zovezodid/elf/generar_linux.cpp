#include "zovezodid/elf/generar_linux.h"

#include <string_view>

#include "zovezodid/elf/arranque_linux.h"
#include "zovezodid/elf/guarda_linux.h"
#include "zovezodid/elf/heap_linux_etapa2.h"
#include "zovezodid/elf/imagen_elf.h"
#include "zovezodid/elf/runtime_linux.h"
#include "zovezodid/elf/xio_linux.h"
#include "zovezodid/etapas/runtimes_etapas.h"
#include "zovezodid/etapas/tabla_etapas.h"
#include "zovezodid/runtime/base.h"
#include "zovezodid/runtime/xio.h"
#include "zovezodid/x64/convenciones.h"

namespace zovezodid {

namespace {

// The Linux rows: the Windows twin and the start-up.
struct Gemela {
  std::string_view nombre;
  std::string_view windows;
  void (*arranque)(BufferCodigo& buffer, int64_t globales);
};

constexpr Gemela kGemelas[] = {
    {"linux_etapa1", "etapa1", arranque_linux},
    {"linux_etapa2", "etapa2", arranque_linux_etapa2},
    {"linux_etapa3", "etapa3", arranque_linux_etapa3},
    {"linux_etapa4", "etapa4", arranque_linux_etapa3},
    {"linux_etapa5a", "etapa5a", arranque_linux_etapa3},
    {"linux_etapa5b", "etapa5b", arranque_linux_etapa3},
};

// The Linux emitter of a runtime family; the shared value runtimes stay.
EmisorRuntime emisor_linux(EmisorRuntime windows) {
  if (windows == runtime_windows_base) return runtime_linux;
  if (windows == runtime_heap_windows_etapa2) return runtime_heap_linux_etapa2;
  if (windows == emitir_xio_windows) return emitir_xio_linux;
  return windows;
}

std::string imagen_linux(std::string_view codigo) { return imagen_elf("linux-x86_64", codigo); }

EtapaDriver fila_linux(const Gemela& g) {
  EtapaDriver e = fila_etapa(g.windows);
  e.nombre = g.nombre;
  e.version_maxima = -1;
  e.mensaje_version.clear();
  // The MXCSR record stays; stage 2's lea of r12 gives way to the heap
  // mapping of the start-up.
  if (e.previo != x64_mxcsr) e.previo = nullptr;
  e.arranque = g.arranque;
  e.bucle.prologo = x64_prologo_linux;
  e.bucle.guarda = x64_guarda_pila_linux;
  for (EmisorRuntime& r : e.runtime) r = emisor_linux(r);
  e.simbolos.clear();
  e.imagen = imagen_linux;
  return e;
}

std::vector<EtapaDriver> construir_tabla() {
  std::vector<EtapaDriver> t;
  for (const Gemela& g : kGemelas) t.push_back(fila_linux(g));
  return t;
}

const EtapaDriver& fila(size_t etapa) { return tabla_etapas_linux()[etapa]; }

}  // namespace

const std::vector<EtapaDriver>& tabla_etapas_linux() {
  static const std::vector<EtapaDriver> tabla = construir_tabla();
  return tabla;
}

std::string generar_linux_etapa1(ModuloPcode& m) { return generar_etapa(fila(0), m); }
std::string generar_linux_etapa2(ModuloPcode& m) { return generar_etapa(fila(1), m); }
std::string generar_linux_etapa3(ModuloPcode& m) { return generar_etapa(fila(2), m); }
std::string generar_linux_etapa4(ModuloPcode& m) { return generar_etapa(fila(3), m); }
std::string generar_linux_etapa5a(ModuloPcode& m) { return generar_etapa(fila(4), m); }
std::string generar_linux_etapa5b(ModuloPcode& m) { return generar_etapa(fila(5), m); }

}  // namespace zovezodid
