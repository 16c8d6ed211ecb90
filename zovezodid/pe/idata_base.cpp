#include <span>
#include <vector>

#include "zovezodid/pe/disposicion.h"
#include "zovezodid/pe/elementos.h"
#include "zovezodid/pe/piezas_importacion.h"
#include "zovezodid/pe/idata.h"

namespace zovezodid::pe {

namespace {

struct Importacion {
  const char* funcion;
  int64_t nombre;  // offset of its hint/name entry
};

// KERNEL32.dll slots in order; slot i lies at RVA 0x4010D0 + 8i.
constexpr Importacion kKernel32[] = {
    {"GetStdHandle", 1060},
    {"WriteFile", 800},
    {"ExitProcess", 816},
    {"MultiByteToWideChar", 880},
    {"CreateFileW", 1408},
    {"CloseHandle", 1424},
    {"ReadFile", 1568},
    {"VirtualAlloc", 1760},
    {"VirtualFree", 520},
    {"GetCommandLineW", 534},
    {"WideCharToMultiByte", 552},
    {"LocalFree", 574},
    {"GetLastError", 586},
    {"GetFileType", 602},
    {"GetFileSizeEx", 616},
    {"GetFinalPathNameByHandleW", 632},
    {"CreateDirectoryW", 720},
    {"DeleteFileW", 740},
    {"RemoveDirectoryW", 756},
    {"MoveFileExW", 780},
    {"GetFileAttributesExW", 80},
    {"FindFirstFileW", 104},
    {"FindNextFileW", 124},
    {"FindClose", 144},
    {"SetFileAttributesW", 164},
    {"SetFilePointerEx", 832},
    {"FlushFileBuffers", 856},
    {"GetSystemTimePreciseAsFileTime", 912},
    {"QueryPerformanceCounter", 952},
    {"QueryPerformanceFrequency", 984},
    {"Sleep", 1016},
    {"GetEnvironmentStringsW", 1440},
    {"FreeEnvironmentStringsW", 1472},
    {"GetCurrentDirectoryW", 1584},
    {"SetCurrentDirectoryW", 1616},
    {"GetComputerNameW", 1648},
    {"GetCurrentProcessId", 1856},
};

constexpr Importacion kShell32[] = {
    {"CommandLineToArgvW", 660},
};

constexpr Importacion kNtdll[] = {
    {"RtlGetVersion", 1728},
    {"NtQueryInformationProcess", 1824},
};

struct DllBase {
  const char* dll;
  int64_t nombre;    // offset of the DLL name
  int64_t tabla;     // offset of the address table
  int64_t busqueda;  // offset of the lookup table
  std::span<const Importacion> funciones;
};

// In the order of their descriptors.
constexpr DllBase kDllsBase[] = {
    {"KERNEL32.dll", 682, 208, 1104, kKernel32},
    {"SHELL32.dll", 696, 1040, 1536, kShell32},
    {"ntdll.dll", 1712, 1680, 1792, kNtdll},
};

}  // namespace

EstadoIdata idata_base() {
  std::string directorio;
  std::vector<Elemento> elementos;
  for (const DllBase& d : kDllsBase) {
    directorio += pe_descriptor_importacion(kRvaIdata + d.busqueda, kRvaIdata + d.nombre,
                                            kRvaIdata + d.tabla);
    std::vector<int64_t> nombres;
    for (const Importacion& f : d.funciones) {
      nombres.push_back(f.nombre);
      elementos.push_back({f.nombre, entrada_nombre(f.funcion)});
    }
    const std::string tabla = tabla_importacion(nombres);
    elementos.push_back({d.tabla, tabla});
    elementos.push_back({d.busqueda, tabla});
    elementos.push_back({d.nombre, nombre_dll(d.dll)});
  }
  EstadoIdata estado;
  estado.idata = colocar_elementos(directorio, std::move(elementos));
  estado.tamano_crudo = 2048;
  estado.rva_directorio = kRvaIdata;
  estado.tamano_directorio = 80;
  estado.tamano_iat = 304;
  return estado;
}

}  // namespace zovezodid::pe
