#pragma once

#include <string_view>
#include <vector>

#include "zovezodid/pe/disposicion_v110.h"
#include "zovezodid/pe/simbolo_fijo.h"
#include "zovezodid/usos.h"
#include "zovezodid/x64/buffer.h"

namespace zovezodid {

// Fixed symbols of an image: import slots and arena objects. A symbol's value
// is the RVA of its object minus 0x1000 (the RVA of the first code byte); the
// image's layout gives every RVA.

// The fixed symbols of the current driver, from the layout of its image: each
// slot of the base tables, the second KERNEL32.dll table and WS2_32.dll, and
// each arena object, whose uses (FilaImportacion::liga, ObjetoArena::liga) the
// translation has; one that the layout does not place is a broken contract
// (fatal). The patches' slots come with their runtime binders
// (simbolos_iat_permisos, simbolos_iat_tuberia).
void plantar_simbolos_v110(BufferCodigo& buffer, const pe::DisposicionV110& disposicion, Usos usos);

// Every symbol of the list.
void plantar_simbolos(BufferCodigo& buffer, const std::vector<SimboloFijo>& simbolos);

// The symbol of slot i of the first KERNEL32.dll table.
std::string_view nombre_slot_kernel32(int slot);

}  // namespace zovezodid
