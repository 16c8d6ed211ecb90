#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "zovezodid/usos.h"

// The objects of .arena that generated code reaches through fixed symbols,
// one row each in address order. An image's arena holds the rows up to one of
// them; the image writers size each arena from here (pe/arena.h), the current
// driver binds the symbols by the uses of each row.
namespace zovezodid {

// End of the 64 MiB heap, from the start of .arena; what lies beyond it moves
// up with the larger heap (ampliacion_arena).
inline constexpr int64_t kFinHeap = 0x4000000;

struct ObjetoArena {
  std::string_view simbolo;
  int64_t desplazamiento;  // from the start of .arena, with the 64 MiB heap
  int64_t tamano;          // bytes it takes from there
  // The uses whose routines use it: the current driver binds the symbol when
  // the program has one of them, and in every program when there are none.
  Usos liga = 0;
};

inline constexpr ObjetoArena kObjetosArena[] = {
    {"gc_meta", 0x40, 0},       // the runtime context lies in the 56 bytes below it
    {"arena_inicio", 0x40, 0},  // the heap, up to arena_fin
    {"arena_fin", kFinHeap, 0},
    {"path_scratch", kFinHeap, 0x2000},
    {"fd_table", kFinHeap + 0x2000, 0x800},
    {"proc_table", kFinHeap + 0x2800, 0x1000, uso::procesos},
    {"socket_table", kFinHeap + 0x4000, 0x800, uso::sockets},
    {"socket_init", kFinHeap + 0x4800, 8, uso::sockets},
    {"socket_refused", kFinHeap + 0x4810, 0x100, uso::conectar6 | uso::getsockopt},
};

// Position of an object in kObjetosArena (a compile-time error if there is
// none).
constexpr size_t objeto_arena(std::string_view simbolo) {
  for (size_t i = 0; i < std::size(kObjetosArena); ++i)
    if (kObjetosArena[i].simbolo == simbolo) return i;
  throw "objeto de arena desconocido";
}

}  // namespace zovezodid
