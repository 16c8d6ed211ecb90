#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/zovezodid/pe/lector_pe.h"

// Running the binary tools that read PE files, for the tests.
namespace prueba_pe {

// Standard output of a command line; the test fails when it does not exit 0.
std::string salida_de(const std::string& orden);

// s without leading and trailing blanks.
std::string recortar(const std::string& s);

// "Key: value" lines of llvm-readobj, the first occurrence of each key within
// each block, keyed by "Block.Key" (sections by "Section<n>.Key").
std::map<std::string, std::string> campos_readobj(const std::string& texto);

// Imports as llvm-readobj --coff-imports lists them, slot RVA from the
// address table of each descriptor (no hint/name RVA, no lookup check).
std::vector<ImportacionPe> importaciones_readobj(const std::string& texto);

// Names that a DLL exports, as llvm-readobj --coff-exports lists them.
std::set<std::string> exportaciones_readobj(const std::string& readobj, const std::string& dll);

}  // namespace prueba_pe
