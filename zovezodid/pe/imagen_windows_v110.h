#pragma once

#include <cstdint>
#include <string>

#include "zovezodid/pe/banderas_uso.h"
#include "zovezodid/pe/disposicion_v110.h"
#include "zovezodid/x64/bloques_grandes.h"

namespace zovezodid {

// The complete PE32+ console executable: the code at RVA 0x1000 (its first
// byte is the entry point), the import section at RVA 0x401000 as the flags
// ask for it, and the uninitialised arena at RVA 0x402000. A code longer
// than 0x400000 bytes stops the run with "Windows: codigo excesivo" before
// anything else is built.
std::string imagen_windows_v110(std::string codigo_final, BanderasUso banderas);

// The same over the layout of its flags, already computed.
std::string imagen_windows_v110(std::string codigo_final, const pe::DisposicionV110& disposicion);

// The same image built in the code's own block, where the code is left: the
// headers take the room in front of it (the code is moved once when there
// is too little), the zero fill and the import section follow it.
BytesEnBloque imagen_windows_v110(BytesEnBloque codigo_final, const pe::DisposicionV110& disposicion);

// .idata offset of the WS2_32.dll address table: 3584 with the 1.10 socket
// tables, else 2720. Slot i of that table lies at RVA 0x401000 + offset + 8i.
int64_t pe_iat_sockets(bool con_tablas_110);

}  // namespace zovezodid
