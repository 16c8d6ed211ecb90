#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zovezodid {

// Adds the KERNEL32.dll descriptor of PeekNamedPipe and SetNamedPipeHandleState
// (slots at RVA 0x401758 and 0x401760) to a 4096-byte .idata that holds the
// 1.10 socket tables; the directory at 0x401800 grows to 140 bytes.
std::string pe_parche_tuberias(std::string_view idata);

// Turns KERNEL32.dll slot 24 (RVA 0x401190) into GetFileInformationByHandleEx
// and adds SetFileInformationByHandle (slot at RVA 0x4017E0) in a descriptor
// of its own at the end of the import directory, which ends up at 0x401800.
std::string pe_parche_permisos(std::string_view idata, int64_t rva_directorio,
                               int64_t tamano_directorio);

}  // namespace zovezodid
