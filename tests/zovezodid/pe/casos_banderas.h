#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/zovezodid/pe/lector_pe.h"
#include "zovezodid/pe/banderas_uso.h"

// Flag sets that the code generator can pass, and what the image must import
// for them.
namespace prueba_pe {

// Some flag of `u` holds in b.
inline bool tiene(zovezodid::BanderasUso b, zovezodid::Usos u) { return (b & u) != 0; }

// Every flag set that keeps the implications between the socket flags.
std::vector<zovezodid::BanderasUso> banderas_validas();

// Short text naming the flags that hold, for test messages.
std::string describir(zovezodid::BanderasUso b);

struct CasoBanderas {
  const char* nombre;
  zovezodid::BanderasUso banderas;
};

// One flag set per row of the import stages: none, processes, pipes,
// signals, each socket level, the 1.10 tables, both patches, everything.
std::vector<CasoBanderas> casos_representativos();

// The imports, in descriptor and slot order, with the DLL, name and slot RVA
// that the code generator binds its symbols to, and the RVA of each hint/name
// entry.
std::vector<ImportacionPe> importaciones_esperadas(zovezodid::BanderasUso b);

// The import descriptors in directory order.
std::vector<DescriptorPe> descriptores_esperados(zovezodid::BanderasUso b);

}  // namespace prueba_pe
