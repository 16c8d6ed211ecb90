#pragma once

#include <string>
#include <vector>

#include "zovezodid/etapas/driver_etapas.h"
#include "zovezodid/pcode/modulo.h"

// The Linux stage drivers: rows of the stage driver, each the Windows row of
// its stage on the Linux target (objetivo_linux.h), which supplies what the
// operating system changes. None is reachable from the nativizer's command
// line.
namespace zovezodid {

// linux_etapa1 .. linux_etapa5b, stage 1 first.
const std::vector<EtapaDriver>& tabla_etapas_linux();

std::string generar_linux_etapa1(ModuloPcode& modulo);
std::string generar_linux_etapa2(ModuloPcode& modulo);
std::string generar_linux_etapa3(ModuloPcode& modulo);
std::string generar_linux_etapa4(ModuloPcode& modulo);
std::string generar_linux_etapa5a(ModuloPcode& modulo);
std::string generar_linux_etapa5b(ModuloPcode& modulo);

}  // namespace zovezodid
