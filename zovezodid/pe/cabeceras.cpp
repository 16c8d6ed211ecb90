/*
 * Builds the bytes in front of .text as a list of fields, each with its file offset; what varies
 * between images comes from ValoresCabeceras. colocar_elementos joins the list: gaps become zeros,
 * and a field that runs into the next one stops the run. A field that is too narrow is not
 * noticed, because the zero fill hides it.
 */
#include "zovezodid/pe/cabeceras.h"

#include <utility>
#include <vector>

#include "zovezodid/pe/disposicion.h"
#include "zovezodid/pe/elementos.h"
#include "zovezodid/pe/simbolo_fijo.h"
#include "zovezodid/x64/bytes_le.h"

namespace zovezodid::pe {

namespace {

// Serves as entry point, base of code and address of .text at once, so execution starts at the
// first byte of the code.
constexpr int64_t kRvaTexto = kRvaCodigo;

std::string directorios_de_datos(const ValoresCabeceras& v) {
  std::string d;
  // Sixteen entries of 8 bytes take 128 bytes, from 0x108 up to 0x188, where the first section
  // header starts. The count must agree with NumberOfRvaAndSizes.
  for (int i = 0; i < 16; ++i) {
    if (i == 1)
      d += pe_directorio(v.rva_importaciones, v.tamano_importaciones);
    else if (i == 3)
      d += pe_directorio(v.rva_excepciones, v.tamano_excepciones);
    else if (i == 12)
      d += pe_directorio(v.rva_iat, v.tamano_iat);
    else
      d += pe_directorio(0, 0);
  }
  return d;
}

}  // namespace

std::string cabeceras_pe(const ValoresCabeceras& v) {
  const int64_t crudo_texto = v.crudo_texto, crudo_idata = v.crudo_idata, arena = v.arena;
  // The optional header runs from 0x098 to 0x188, which is the 240 of SizeOfOptionalHeader; the
  // loader finds the section headers by that size. The signature needs its explicit length, since
  // a plain C string would end at the first zero byte. SizeOfImage is written unrounded, and the
  // format wants a multiple of SectionAlignment there.
  std::vector<Elemento> campos = {
      {0x000, "MZ"},                          // e_magic
      {0x03C, bytes_le32(0x80)},              // e_lfanew
      {0x080, std::string("PE\0\0", 4)},      // Signature
      {0x084, bytes_le16(0x8664)},            // Machine
      {0x086, bytes_le16(v.con_arena ? 3 : 2)},  // NumberOfSections
      {0x088, bytes_le32(0)},                 // TimeDateStamp
      {0x08C, bytes_le32(0)},                 // PointerToSymbolTable
      {0x090, bytes_le32(0)},                 // NumberOfSymbols
      {0x094, bytes_le16(240)},               // SizeOfOptionalHeader
      {0x096, bytes_le16(0x23)},              // Characteristics
      {0x098, bytes_le16(0x20B)},             // Magic
      {0x09A, std::string(2, '\0')},          // linker version
      {0x09C, bytes_le32(crudo_texto)},       // SizeOfCode
      {0x0A0, bytes_le32(crudo_idata)},       // SizeOfInitializedData
      {0x0A4, bytes_le32(arena)},             // SizeOfUninitializedData
      {0x0A8, bytes_le32(kRvaTexto)},         // AddressOfEntryPoint
      {0x0AC, bytes_le32(kRvaTexto)},         // BaseOfCode
      {0x0B0, bytes_le64(0x140000000)},       // ImageBase
      {0x0B8, bytes_le32(0x1000)},            // SectionAlignment
      {0x0BC, bytes_le32(0x200)},             // FileAlignment
      {0x0C0, bytes_le16(6)},                 // MajorOperatingSystemVersion
      {0x0C2, bytes_le16(0)},                 // MinorOperatingSystemVersion
      {0x0C4, bytes_le16(0)},                 // MajorImageVersion
      {0x0C6, bytes_le16(0)},                 // MinorImageVersion
      {0x0C8, bytes_le16(6)},                 // MajorSubsystemVersion
      {0x0CA, bytes_le16(0)},                 // MinorSubsystemVersion
      {0x0CC, bytes_le32(0)},                 // Win32VersionValue
      {0x0D0, bytes_le32(v.rva_arena + arena)},  // SizeOfImage
      {0x0D4, bytes_le32(kTamanoCabeceras)},  // SizeOfHeaders
      {0x0D8, bytes_le32(0)},                 // CheckSum
      {0x0DC, bytes_le16(3)},                 // Subsystem: console
      {0x0DE, bytes_le16(0x100)},             // DllCharacteristics: NX compatible
      {0x0E0, bytes_le64(v.reserva_pila)},    // SizeOfStackReserve
      {0x0E8, bytes_le64(v.compromiso_pila)}, // SizeOfStackCommit
      {0x0F0, bytes_le64(0x100000)},          // SizeOfHeapReserve
      {0x0F8, bytes_le64(0x1000)},            // SizeOfHeapCommit
      {0x100, bytes_le32(0)},                 // LoaderFlags
      {0x104, bytes_le32(16)},                // NumberOfRvaAndSizes
      {0x108, directorios_de_datos(v)},
      {0x188, pe_seccion(".text", v.virtual_texto, kRvaTexto, crudo_texto, kTamanoCabeceras,
                         0x60000020)},
      {0x1B0, pe_seccion(".idata", v.virtual_idata, v.rva_idata, crudo_idata,
                         kTamanoCabeceras + crudo_texto, 0xC0000040)},
  };
  // Same condition as NumberOfSections, so that count and headers agree. Raw size and file pointer
  // are 0 because the arena takes no bytes in the file. This header ends at 0x1D8 + 40 = 0x200,
  // which leaves no room for a fourth.
  if (v.con_arena) campos.push_back({0x1D8, pe_seccion(".arena", arena, v.rva_arena, 0, 0, 0xC0000080)});
  // Without an arena the last 40 bytes are filled here; with one the length is already 512.
  return pe_rellenar(colocar_elementos(std::string(), std::move(campos)), kTamanoCabeceras);
}


}  // namespace zovezodid::pe
