#pragma once

#include <cstddef>
#include <cstdint>

#include "zovezodid/tabla_arena.h"

namespace zovezodid {

// 0x4000000 with the 128 MiB heap, else 0: added to every arena object above
// the heap.
constexpr int64_t ampliacion_arena(bool arena_128) { return arena_128 ? 0x4000000 : 0; }

}  // namespace zovezodid

namespace zovezodid::pe {

inline constexpr int64_t kRvaArena = 0x402000;

// The .arena of one image: the objects of kObjetosArena up to `ultimo`, the
// heap `ampliacion` bytes larger.
struct Arena {
  size_t ultimo = 0;
  int64_t ampliacion = 0;
};

// RVA of object i; 0 when the arena does not hold it.
constexpr int64_t rva_arena(const Arena& a, size_t i) {
  if (i > a.ultimo) return 0;
  const int64_t d = kObjetosArena[i].desplazamiento;
  return kRvaArena + d + (d >= kFinHeap ? a.ampliacion : 0);
}

// The size of the section: the whole pages that hold its objects.
constexpr int64_t tamano_arena(const Arena& a) {
  const int64_t fin = rva_arena(a, a.ultimo) + kObjetosArena[a.ultimo].tamano - kRvaArena;
  return (fin + 0xFFF) / 0x1000 * 0x1000;
}

}  // namespace zovezodid::pe
