#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "zovezodid/etapas/driver_etapas.h"
#include "zovezodid/pcode/modulo.h"

// The stage table and the stage drivers. Each driver is generar_etapa with
// its row; none is reachable from the nativizer's command line.
namespace zovezodid {

// Every row, stage 1 first.
const std::vector<EtapaDriver>& tabla_etapas();

// The row of that name; an unknown name is a broken contract (fatal).
const EtapaDriver& fila_etapa(std::string_view nombre);

std::string generar_windows_etapa1(ModuloPcode& modulo);
std::string generar_windows_etapa2(ModuloPcode& modulo);
std::string generar_windows_etapa3(ModuloPcode& modulo);
std::string generar_windows_etapa4(ModuloPcode& modulo);
std::string generar_windows_etapa5a(ModuloPcode& modulo);
std::string generar_windows_etapa5b(ModuloPcode& modulo);
std::string generar_windows_etapa5c(ModuloPcode& modulo);
std::string generar_windows_etapa5d(ModuloPcode& modulo);

}  // namespace zovezodid
