#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zovezodid::pe {

// One item of a layout: its bytes and the offset where they start.
struct Elemento {
  int64_t desplazamiento;
  std::string bytes;
};

// Appends the items to s in ascending order of offset, each after zero bytes
// up to its offset (pe_rellenar: an item that would start inside what is
// already written stops the run).
std::string colocar_elementos(std::string s, std::vector<Elemento> elementos);

}  // namespace zovezodid::pe
