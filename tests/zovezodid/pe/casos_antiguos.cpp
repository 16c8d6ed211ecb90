/*
 * Holds one row per earlier image builder with the section sizes, directory sizes, slots and
 * descriptors its image must show, and expands a row into the full list of expected imports. The
 * rows store only how many KERNEL32.dll slots an image has; importaciones_antiguas takes that many
 * names from the front of kKernel32, so the array and the counts depend on each other.
 */
#include "tests/zovezodid/pe/casos_antiguos.h"

#include "zovezodid/pe/imagenes_antiguas.h"

namespace prueba_pe {

namespace {

// The order is the slot order in the images, so a name may be added only at the end. There are 36
// names, which v16d uses in full; a larger slots_kernel32 would read past the array.
const char* const kKernel32[] = {
    "GetStdHandle", "WriteFile", "ExitProcess", "MultiByteToWideChar", "CreateFileW",
    "CloseHandle", "ReadFile", "VirtualAlloc", "VirtualFree", "GetCommandLineW",
    "WideCharToMultiByte", "LocalFree", "GetLastError", "GetFileType", "GetFileSizeEx",
    "GetFinalPathNameByHandleW", "CreateDirectoryW", "DeleteFileW", "RemoveDirectoryW",
    "MoveFileExW", "GetFileAttributesExW", "FindFirstFileW", "FindNextFileW", "FindClose",
    "SetFileAttributesW", "SetFilePointerEx", "FlushFileBuffers",
    "GetSystemTimePreciseAsFileTime", "QueryPerformanceCounter", "QueryPerformanceFrequency",
    "Sleep", "GetEnvironmentStringsW", "FreeEnvironmentStringsW", "GetCurrentDirectoryW",
    "SetCurrentDirectoryW", "GetComputerNameW",
};

constexpr uint32_t kA = 0x4002000, kB = 0x4003000;

// The name and address table of KERNEL32.dll stay put in all these images; only the lookup table
// moves. For SHELL32.dll the address table moves as well.
DescriptorPe k32(uint32_t busqueda) { return {busqueda, 0, 0, 0x4012AA, 0x4010D0}; }
DescriptorPe s32(uint32_t busqueda, uint32_t iat) { return {busqueda, 0, 0, 0x4012B8, iat}; }
const DescriptorPe kNtdll = {0x4016A0, 0, 0, 0x4016B0, 0x401690};

}  // namespace

const std::vector<CasoAntiguo>& casos_antiguos() {
  using namespace zovezodid;
  // The directory sizes follow from the other columns. Import descriptors take 20 bytes and end
  // with an empty one, so two give 60 and the three of v16d give 80. From v14c on, the address
  // directory spans the KERNEL32.dll slots and their zero slot: 24 slots give 25 * 8 = 200. Before
  // that it also takes in the SHELL32.dll table.
  static const std::vector<CasoAntiguo> casos = {
      {"etapa5e", imagen_windows_etapa5e, 1024, 708, 60, 176, kA, 16, 0x401170, false,
       {k32(0x401040), s32(0x401160, 0x401170)}},
      {"v13", imagen_windows_v13, 1024, 976, 60, 176, kA, 19, 0x401170, false,
       {k32(0x401320), s32(0x4013C0, 0x401170)}},
      {"v14a", imagen_windows_v14a, 1024, 1016, 60, 192, kA, 20, 0x401180, false,
       {k32(0x401320), s32(0x4013E8, 0x401180)}},
      {"v14b", imagen_windows_v14b, 1024, 1016, 60, 192, kA, 21, 0x401180, false,
       {k32(0x401320), s32(0x4013E8, 0x401180)}},
      {"v14c", imagen_windows_v14c, 1536, 1336, 60, 200, kA, 24, 0x401410, false,
       {k32(0x401450), s32(0x401528, 0x401410)}},
      {"v15a", imagen_windows_v15a, 1536, 1336, 60, 208, kA, 25, 0x401410, false,
       {k32(0x401450), s32(0x401528, 0x401410)}},
      {"v15c", imagen_windows_v15c, 1536, 1336, 60, 208, kB, 25, 0x401410, false,
       {k32(0x401450), s32(0x401528, 0x401410)}},
      {"v15d", imagen_windows_v15d, 1536, 1360, 60, 224, kB, 27, 0x401410, false,
       {k32(0x401450), s32(0x401540, 0x401410)}},
      {"v16a", imagen_windows_v16a, 1536, 1392, 60, 256, kB, 31, 0x401410, false,
       {k32(0x401450), s32(0x401560, 0x401410)}},
      {"v16b", imagen_windows_v16b, 1536, 1498, 60, 272, kB, 33, 0x401410, false,
       {k32(0x401450), s32(0x401570, 0x401410)}},
      {"v16c", imagen_windows_v16c, 2048, 1639, 60, 288, kB, 35, 0x401410, false,
       {k32(0x401450), s32(0x401600, 0x401410)}},
      {"v16d", imagen_windows_v16d, 2048, 1744, 80, 296, kB, 36, 0x401410, true,
       {k32(0x401450), s32(0x401600, 0x401410), kNtdll}},
  };
  return casos;
}

std::vector<ImportacionPe> importaciones_antiguas(const CasoAntiguo& c) {
  std::vector<ImportacionPe> r;
  // Slots are 8 bytes apart, so the last one of v16d, number 35, is at 0x4010D0 + 280 = 0x4011E8.
  for (int i = 0; i < c.slots_kernel32; ++i)
    r.push_back({"KERNEL32.dll", kKernel32[i], static_cast<uint32_t>(0x4010D0 + 8 * i), 0, true});
  r.push_back({"SHELL32.dll", "CommandLineToArgvW", c.slot_shell32, 0, true});
  if (c.con_ntdll) r.push_back({"ntdll.dll", "RtlGetVersion", 0x401690, 0, true});
  return r;
}

}  // namespace prueba_pe
