#include "zovezodid/pe/marco_antiguo.h"

#include <array>
#include <utility>

#include "zovezodid/fallo.h"
#include "zovezodid/pe/disposicion.h"
#include "zovezodid/pe/elementos.h"
#include "zovezodid/pe/piezas_importacion.h"
#include "zovezodid/x64/bytes_le.h"

namespace zovezodid::pe {

namespace {

constexpr int64_t kLimiteCodigo = 0x400000;
constexpr int64_t kRvaTexto = 0x1000;
constexpr int64_t kRvaArena = 0x402000;
constexpr int64_t kTamanoCabeceras = 0x200;

// KERNEL32.dll slot i lies at RVA 0x4010D0 + 8i in every builder.
constexpr int64_t kIatKernel32 = 208;
constexpr std::array<std::string_view, 36> kFuncionesKernel32 = {
    "GetStdHandle",          "WriteFile",
    "ExitProcess",           "MultiByteToWideChar",
    "CreateFileW",           "CloseHandle",
    "ReadFile",              "VirtualAlloc",
    "VirtualFree",           "GetCommandLineW",
    "WideCharToMultiByte",   "LocalFree",
    "GetLastError",          "GetFileType",
    "GetFileSizeEx",         "GetFinalPathNameByHandleW",
    "CreateDirectoryW",      "DeleteFileW",
    "RemoveDirectoryW",      "MoveFileExW",
    "GetFileAttributesExW",  "FindFirstFileW",
    "FindNextFileW",         "FindClose",
    "SetFileAttributesW",    "SetFilePointerEx",
    "FlushFileBuffers",      "GetSystemTimePreciseAsFileTime",
    "QueryPerformanceCounter", "QueryPerformanceFrequency",
    "Sleep",                 "GetEnvironmentStringsW",
    "FreeEnvironmentStringsW", "GetCurrentDirectoryW",
    "SetCurrentDirectoryW",  "GetComputerNameW",
};

// Items that stand at the same offsets in every builder.
constexpr int64_t kNombreKernel32 = 682;
constexpr int64_t kNombreShell32 = 696;
constexpr int64_t kEntradaArgv = 660;
constexpr int64_t kIatNtdll = 1680;
constexpr int64_t kBusquedaNtdll = 1696;
constexpr int64_t kNombreNtdll = 1712;
constexpr int64_t kEntradaVersion = 1728;

std::string directorios_de_datos(int64_t tamano_importaciones, int64_t tamano_iat) {
  std::string d;
  for (int i = 0; i < 16; ++i) {
    if (i == 1)
      d += pe_directorio(kRvaIdata, tamano_importaciones);
    else if (i == 12)
      d += pe_directorio(kRvaIdata + kIatKernel32, tamano_iat);
    else
      d += pe_directorio(0, 0);
  }
  return d;
}

std::string cabeceras(int64_t crudo_texto, int64_t longitud_idata, const DisposicionAntigua& d) {
  const int64_t arena = d.tamano_arena;
  const int64_t crudo_idata = d.tamano_crudo_idata;
  const int64_t importaciones = 20 * (d.con_ntdll ? 4 : 3);
  std::vector<Elemento> campos = {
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
      {0x108, directorios_de_datos(importaciones, d.tamano_directorio_iat)},
      {0x188, pe_seccion(".text", kLimiteCodigo, kRvaTexto, crudo_texto, kTamanoCabeceras,
                         0x60000020)},
      {0x1B0, pe_seccion(".idata", longitud_idata, kRvaIdata, crudo_idata,
                         kTamanoCabeceras + crudo_texto, 0xC0000040)},
      {0x1D8, pe_seccion(".arena", arena, kRvaArena, 0, 0, 0xC0000080)},
  };
  return colocar_elementos(std::string(), std::move(campos));
}

}  // namespace

int64_t pe_slots_kernel32() { return static_cast<int64_t>(kFuncionesKernel32.size()); }

std::string_view pe_funcion_kernel32(int64_t slot) {
  return kFuncionesKernel32.at(static_cast<size_t>(slot));
}

std::string idata_antigua(const DisposicionAntigua& d) {
  std::string descriptores =
      pe_descriptor_importacion(kRvaIdata + d.busqueda_kernel32, kRvaIdata + kNombreKernel32,
                                kRvaIdata + kIatKernel32) +
      pe_descriptor_importacion(kRvaIdata + d.busqueda_shell32, kRvaIdata + kNombreShell32,
                                kRvaIdata + d.iat_shell32);
  std::vector<Elemento> elementos = {
      {kNombreKernel32, nombre_dll("KERNEL32.dll")},
      {kNombreShell32, nombre_dll("SHELL32.dll")},
      {kEntradaArgv, entrada_nombre("CommandLineToArgvW")},
  };
  for (size_t i = 0; i < d.nombres_kernel32.size(); ++i)
    elementos.push_back({d.nombres_kernel32[i], entrada_nombre(kFuncionesKernel32.at(i))});
  const std::string kernel32 = tabla_importacion(d.nombres_kernel32);
  const std::string shell32 = tabla_importacion({kEntradaArgv});
  elementos.push_back({kIatKernel32, kernel32});
  elementos.push_back({d.busqueda_kernel32, kernel32});
  elementos.push_back({d.iat_shell32, shell32});
  elementos.push_back({d.busqueda_shell32, shell32});
  if (d.con_ntdll) {
    descriptores += pe_descriptor_importacion(kRvaIdata + kBusquedaNtdll, kRvaIdata + kNombreNtdll,
                                              kRvaIdata + kIatNtdll);
    const std::string ntdll = tabla_importacion({kEntradaVersion});
    elementos.push_back({kIatNtdll, ntdll});
    elementos.push_back({kBusquedaNtdll, ntdll});
    elementos.push_back({kNombreNtdll, nombre_dll("ntdll.dll")});
    elementos.push_back({kEntradaVersion, entrada_nombre("RtlGetVersion")});
  }
  return colocar_elementos(std::move(descriptores), std::move(elementos));
}

std::string imagen_antigua(std::string_view codigo_final, const DisposicionAntigua& d) {
  const int64_t longitud = static_cast<int64_t>(codigo_final.size());
  if (longitud > kLimiteCodigo) wsys_fail("Windows: codigo excesivo");
  const int64_t crudo_texto = (longitud + 511) / 512 * 512;
  const std::string idata = idata_antigua(d);
  return pe_rellenar(cabeceras(crudo_texto, static_cast<int64_t>(idata.size()), d),
                     kTamanoCabeceras) +
         pe_rellenar(codigo_final, crudo_texto) + pe_rellenar(idata, d.tamano_crudo_idata);
}

}  // namespace zovezodid::pe
