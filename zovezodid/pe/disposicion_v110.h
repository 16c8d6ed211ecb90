#pragma once

#include <cstdint>

#include "zovezodid/pe/arena.h"
#include "zovezodid/pe/banderas_uso.h"
#include "zovezodid/pe/idata.h"
#include "zovezodid/tabla_importaciones.h"

namespace zovezodid::pe {

// Where the current image puts what its code reaches through fixed symbols,
// for one set of flags: the import section with the slot of every import it
// holds, and the arena with its objects. The driver computes it once per
// translation: it binds the fixed symbols from it, and the image writer lays
// the file out by it.
struct DisposicionV110 {
  EstadoIdata idata;  // after all four stages
  Arena arena;

  // RVA of the slot of an import row; 0 when the image has none for it. Slot
  // 24 keeps its place under the permission patch, which renames its import.
  int64_t ranura(const FilaImportacion& f) const { return idata.ranuras[indice_importacion(f)]; }
  // RVA of object i of kObjetosArena; 0 when the arena does not hold it.
  int64_t objeto(size_t i) const { return rva_arena(arena, i); }
};

// The layout for the 19 flags of BanderasUso (any other bit is ignored).
DisposicionV110 disposicion_v110(BanderasUso banderas);

}  // namespace zovezodid::pe
