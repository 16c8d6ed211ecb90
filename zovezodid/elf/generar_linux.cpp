/*
 * Builds the Linux stage drivers by copying the Windows row of each stage and changing just its
 * name and target. Each generator then picks its row by position and hands it to generar_etapa
 * with the module, so the indices 0 to 5 must follow the order of kGemelas.
 */
#include "zovezodid/elf/generar_linux.h"

#include <string_view>

#include "zovezodid/elf/objetivo_linux.h"
#include "zovezodid/etapas/tabla_etapas.h"

namespace zovezodid {

namespace {

// The Linux rows: the Windows twin of each, on the Linux target.
constexpr std::string_view kGemelas[] = {"etapa1", "etapa2", "etapa3", "etapa4", "etapa5a", "etapa5b"};

std::vector<EtapaDriver> construir_tabla() {
  std::vector<EtapaDriver> t;
  for (std::string_view g : kGemelas) {
    // A copy, so the Windows row keeps its own name and target.
    EtapaDriver e = fila_etapa(g);
    e.nombre = "linux_" + e.nombre;
    e.objetivo = &kObjetivoLinux;
    t.push_back(std::move(e));
  }
  return t;
}

const EtapaDriver& fila(size_t etapa) { return tabla_etapas_linux()[etapa]; }

}  // namespace

const std::vector<EtapaDriver>& tabla_etapas_linux() {
  // Built once, at the first call, even when several threads ask for it.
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
