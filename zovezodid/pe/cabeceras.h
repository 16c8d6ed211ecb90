#pragma once

#include <cstdint>
#include <string>

#include "zovezodid/pe/arena.h"
#include "zovezodid/pe/piezas_importacion.h"

namespace zovezodid::pe {

// The bytes of the headers, before .text in the file (SizeOfHeaders).
inline constexpr int64_t kTamanoCabeceras = 0x200;

// What the 512 bytes of headers of an image depend on.
struct ValoresCabeceras {
  int64_t crudo_texto;        // .text SizeOfRawData, also SizeOfCode
  int64_t crudo_idata;        // .idata SizeOfRawData, also SizeOfInitializedData
  int64_t virtual_idata;      // .idata VirtualSize
  int64_t arena;              // .arena VirtualSize, also SizeOfUninitializedData
  int64_t rva_importaciones;  // data directory 1
  int64_t tamano_importaciones;
  int64_t tamano_iat;         // data directory 12
  // The frame: where .idata, its address table and .arena lie, the .text
  // VirtualSize, the stack commit, whether there is an .arena section (its
  // RVA still ends SizeOfImage without one) and data directory 3.
  int64_t rva_idata = kRvaIdata;
  int64_t rva_iat = 0x4010D0;
  int64_t rva_arena = kRvaArena;
  int64_t virtual_texto = 0x400000;
  int64_t reserva_pila = 0x800000;
  int64_t compromiso_pila = 0x400000;
  bool con_arena = true;
  int64_t rva_excepciones = 0;
  int64_t tamano_excepciones = 0;
};

// DOS header, PE signature, COFF and optional headers and the section headers
// of .text (RVA 0x1000), .idata and .arena, filled to 512 bytes.
std::string cabeceras_pe(const ValoresCabeceras& v);

}  // namespace zovezodid::pe
