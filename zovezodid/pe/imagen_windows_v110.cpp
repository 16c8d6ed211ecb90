#include "zovezodid/pe/imagen_windows_v110.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "zovezodid/fallo.h"
#include "zovezodid/pe/bytes_le.h"
#include "zovezodid/pe/disposicion.h"
#include "zovezodid/pe/elementos.h"
#include "zovezodid/pe/idata.h"
#include "zovezodid/pe/parches.h"

namespace zovezodid {

namespace {

using pe::bytes_le16;
using pe::bytes_le32;
using pe::bytes_le64;

constexpr int64_t kLimiteCodigo = 0x400000;
constexpr int64_t kRvaTexto = 0x1000;
constexpr int64_t kRvaIdata = 0x401000;
constexpr int64_t kRvaArena = 0x402000;
constexpr int64_t kRvaIat = 0x4010D0;
constexpr int64_t kTamanoCabeceras = 0x200;

int64_t tamano_arena(const BanderasUso& b) {
  int64_t tamano = 0x4003000 + (b.arena_128 ? 0x4000000 : 0);
  if (b.usa_procesos || b.usa_tuberias || b.usa_senales || b.usa_sockets) tamano += 0x1000;
  if (b.usa_sockets) tamano += 0x1000;
  return tamano;
}

// All .idata stages in their order.
pe::EstadoIdata construir_idata(const BanderasUso& b) {
  pe::EstadoIdata e = pe::idata_procesos_sockets(pe::idata_base(), b);
  if (b.usa_espera_sockets || b.usa_no_bloqueante) {
    e.idata = pe_parche_tuberias(pe_rellenar(e.idata, 4096));
    e.tamano_directorio = 140;
  }
  if (b.usa_permisos_ruta) {
    e.tamano_crudo = std::max<int64_t>(e.tamano_crudo, 3072);
    e.idata = pe_parche_permisos(pe_rellenar(e.idata, e.tamano_crudo), e.rva_directorio,
                                 e.tamano_directorio);
    e.rva_directorio = kRvaIdata + 2048;
    e.tamano_directorio += 20;
    e.tamano_iat = std::max<int64_t>(e.tamano_iat, 1824);
  }
  return e;
}

std::string directorios_de_datos(const pe::EstadoIdata& e) {
  std::string d;
  for (int i = 0; i < 16; ++i) {
    if (i == 1)
      d += pe_directorio(e.rva_directorio, e.tamano_directorio);
    else if (i == 12)
      d += pe_directorio(kRvaIat, e.tamano_iat);
    else
      d += pe_directorio(0, 0);
  }
  return d;
}

std::string cabeceras(int64_t crudo_texto, const pe::EstadoIdata& e, int64_t arena) {
  const int64_t longitud_idata = static_cast<int64_t>(e.idata.size());
  std::vector<pe::Elemento> campos = {
      {0x000, "MZ"},                          // e_magic
      {0x03C, bytes_le32(0x80)},              // e_lfanew
      {0x080, std::string("PE\0\0", 4)},      // Signature
      {0x084, bytes_le16(0x8664)},            // Machine
      {0x086, bytes_le16(3)},                 // NumberOfSections
      {0x088, bytes_le32(0)},                 // TimeDateStamp
      {0x08C, bytes_le32(0)},                 // PointerToSymbolTable
      {0x090, bytes_le32(0)},                 // NumberOfSymbols
      {0x094, bytes_le16(240)},               // SizeOfOptionalHeader
      {0x096, bytes_le16(0x23)},              // Characteristics
      {0x098, bytes_le16(0x20B)},             // Magic
      {0x09A, std::string(2, '\0')},          // linker version
      {0x09C, bytes_le32(crudo_texto)},       // SizeOfCode
      {0x0A0, bytes_le32(e.tamano_crudo)},    // SizeOfInitializedData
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
      {0x0D0, bytes_le32(kRvaArena + arena)}, // SizeOfImage
      {0x0D4, bytes_le32(kTamanoCabeceras)},  // SizeOfHeaders
      {0x0D8, bytes_le32(0)},                 // CheckSum
      {0x0DC, bytes_le16(3)},                 // Subsystem: console
      {0x0DE, bytes_le16(0x100)},             // DllCharacteristics: NX compatible
      {0x0E0, bytes_le64(0x800000)},          // SizeOfStackReserve
      {0x0E8, bytes_le64(0x400000)},          // SizeOfStackCommit
      {0x0F0, bytes_le64(0x100000)},          // SizeOfHeapReserve
      {0x0F8, bytes_le64(0x1000)},            // SizeOfHeapCommit
      {0x100, bytes_le32(0)},                 // LoaderFlags
      {0x104, bytes_le32(16)},                // NumberOfRvaAndSizes
      {0x108, directorios_de_datos(e)},
      {0x188, pe_seccion(".text", kLimiteCodigo, kRvaTexto, crudo_texto, kTamanoCabeceras,
                         0x60000020)},
      {0x1B0, pe_seccion(".idata", longitud_idata, kRvaIdata, e.tamano_crudo,
                         kTamanoCabeceras + crudo_texto, 0xC0000040)},
      {0x1D8, pe_seccion(".arena", arena, kRvaArena, 0, 0, 0xC0000080)},
  };
  return pe::colocar_elementos(std::string(), std::move(campos));
}

}  // namespace

std::string imagen_windows_v110(std::string_view codigo_final, const BanderasUso& banderas) {
  const int64_t longitud = static_cast<int64_t>(codigo_final.size());
  if (longitud > kLimiteCodigo) wsys_fail("Windows: codigo excesivo");
  const int64_t crudo_texto = (longitud + 511) / 512 * 512;
  const pe::EstadoIdata e = construir_idata(banderas);
  const int64_t arena = tamano_arena(banderas);
  return pe_rellenar(cabeceras(crudo_texto, e, arena), kTamanoCabeceras) +
         pe_rellenar(codigo_final, crudo_texto) + pe_rellenar(e.idata, e.tamano_crudo);
}

}  // namespace zovezodid
