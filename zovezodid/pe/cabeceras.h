#pragma once

#include <cstdint>
#include <string>

namespace zovezodid::pe {

// What the 512 bytes of headers of an image depend on.
struct ValoresCabeceras {
  int64_t crudo_texto;        // .text SizeOfRawData, also SizeOfCode
  int64_t crudo_idata;        // .idata SizeOfRawData, also SizeOfInitializedData
  int64_t virtual_idata;      // .idata VirtualSize
  int64_t arena;              // .arena VirtualSize, also SizeOfUninitializedData
  int64_t rva_importaciones;  // data directory 1
  int64_t tamano_importaciones;
  int64_t tamano_iat;         // data directory 12, at RVA 0x4010D0
};

// DOS header, PE signature, COFF and optional headers and the section headers
// of .text (RVA 0x1000), .idata (RVA 0x401000) and .arena (RVA 0x402000),
// filled to 512 bytes.
std::string cabeceras_pe(const ValoresCabeceras& v);

}  // namespace zovezodid::pe
