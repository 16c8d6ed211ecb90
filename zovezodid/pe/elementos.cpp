/*
 * Offsets count from the start of s, whose own bytes count as written: 60 bytes in s and an item
 * at 64 give four zeros between.
 */
#include "zovezodid/pe/elementos.h"

#include <algorithm>

#include "zovezodid/pe/disposicion.h"

namespace zovezodid::pe {

std::string colocar_elementos(std::string s, std::vector<Elemento> elementos) {
  std::stable_sort(elementos.begin(), elementos.end(), [](const Elemento& a, const Elemento& b) {
    return a.desplazamiento < b.desplazamiento;
  });
  for (const Elemento& e : elementos) s = pe_rellenar(s, e.desplazamiento) + e.bytes;
  return s;
}

}  // namespace zovezodid::pe
