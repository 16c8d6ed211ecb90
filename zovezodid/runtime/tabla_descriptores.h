#pragma once

// Descriptor numbers of the system natives: 0 to 255 index fd_table (0, 1
// and 2 are the standard handles), 256 to 511 name socket_table entries.
// An fd_table entry from 3 on is the HANDLE plus 1, or 0 when free; entries
// 0 to 2 are 0 while the standard handle is open and 1 once it was closed.

#include <optional>

#include "zovezodid/runtime/sistema_comun.h"

namespace zovezodid::sistema {

// Where resolve_descriptor sends the numbers that give no handle.
struct SaltosDescriptor {
  Salto no_abierto;                  // names no open entry (-6 as a rule)
  std::optional<x64::Local> socket;  // 256 to 511, in a routine that also takes sockets
  Salto invalido;                    // GetStdHandle gave INVALID_HANDLE_VALUE
};

// Argument k must be an entero from 0 to 2147483647 (otherwise fatal);
// `numero` receives it and `handle` its Windows handle: the fd_table entry
// minus 1 from 3 on, GetStdHandle(-10 - d) for an open standard descriptor.
// Both registers must survive Windows calls (rbx, rsi or rdi).
void resolver_descriptor(Rutina& r, int k, x64::R64 numero, x64::R64 handle, const SaltosDescriptor& saltos);

// `indice` holds the first index to try (3 for a new descriptor, one more
// than the first for the second end of a pipe); it becomes the lowest index
// from there whose fd_table entry is 0, or the code goes to `lleno` when
// there is none below 256. Changes rax.
void descriptor_libre(x64::Ensamblador& a, x64::R64 indice, Salto lleno);

}  // namespace zovezodid::sistema
