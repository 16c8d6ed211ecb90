/*
 * Verifies the import section that every other table is added to, against a second copy assembled
 * here from names and offsets. One test compares that copy with idata_base directly; the other
 * builds an image without flags, checks the same bytes and their zero padding, and then reads the
 * imports back through the PE reader. Changing an offset in the layout therefore means changing
 * the slot list, the descriptors and the tables that point to it together.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/zovezodid/pe/bytes_idata.h"
#include "tests/zovezodid/pe/lector_pe.h"
#include "zovezodid/pe/banderas_uso.h"
#include "zovezodid/pe/idata.h"
#include "zovezodid/pe/imagen_windows_v110.h"

namespace {

using prueba_pe::descriptor;
using prueba_pe::hint_nombre;
using prueba_pe::le;

// KERNEL32.dll slots in order, with the offset of each hint/name entry.
const std::vector<std::pair<int, std::string>> kSlotsKernel32 = {
    {1060, "GetStdHandle"},
    {800, "WriteFile"},
    {816, "ExitProcess"},
    {880, "MultiByteToWideChar"},
    {1408, "CreateFileW"},
    {1424, "CloseHandle"},
    {1568, "ReadFile"},
    {1760, "VirtualAlloc"},
    {520, "VirtualFree"},
    {534, "GetCommandLineW"},
    {552, "WideCharToMultiByte"},
    {574, "LocalFree"},
    {586, "GetLastError"},
    {602, "GetFileType"},
    {616, "GetFileSizeEx"},
    {632, "GetFinalPathNameByHandleW"},
    {720, "CreateDirectoryW"},
    {740, "DeleteFileW"},
    {756, "RemoveDirectoryW"},
    {780, "MoveFileExW"},
    {80, "GetFileAttributesExW"},
    {104, "FindFirstFileW"},
    {124, "FindNextFileW"},
    {144, "FindClose"},
    {164, "SetFileAttributesW"},
    {832, "SetFilePointerEx"},
    {856, "FlushFileBuffers"},
    {912, "GetSystemTimePreciseAsFileTime"},
    {952, "QueryPerformanceCounter"},
    {984, "QueryPerformanceFrequency"},
    {1016, "Sleep"},
    {1440, "GetEnvironmentStringsW"},
    {1472, "FreeEnvironmentStringsW"},
    {1584, "GetCurrentDirectoryW"},
    {1616, "SetCurrentDirectoryW"},
    {1648, "GetComputerNameW"},
    {1856, "GetCurrentProcessId"},
};

// The base .idata built item by item from its layout.
std::string idata_esperada() {
  // The length is the end of the last item: "GetCurrentProcessId" starts at 1856 and takes 2 + 19
  // + 1 bytes. Gaps and the zero descriptor at 60 come from this fill.
  std::string s(1878, '\0');
  // An ASSERT needs a function returning void, which this lambda is. A failure leaves only this
  // item out, and an equal-length replace keeps the size.
  auto poner = [&s](size_t o, const std::string& item) {
    ASSERT_LE(o + item.size(), s.size());
    s.replace(o, item.size(), item);
  };
  // The fields are the lookup table, the DLL name and the address table: offsets 1104, 682 and 208
  // here.
  poner(0, descriptor(0x401450, 0x4012AA, 0x4010D0));
  poner(20, descriptor(0x401600, 0x4012B8, 0x401410));
  poner(40, descriptor(0x401700, 0x4016B0, 0x401690));
  std::string k32;
  for (const auto& [o, f] : kSlotsKernel32) {
    poner(static_cast<size_t>(o), hint_nombre(f));
    // Each entry is the address of a hint/name item, so "SetFileAttributesW" at 164 becomes
    // 0x4010A4.
    k32 += le(0x401000 + static_cast<uint64_t>(o), 8);
  }
  k32 += le(0, 8);
  // 37 functions and the closing zero, 38 entries of 8 bytes.
  EXPECT_EQ(k32.size(), 304u);
  poner(208, k32);
  poner(1104, k32);
  const std::string shell32 = le(0x401294, 8) + le(0, 8);
  poner(1040, shell32);
  poner(1536, shell32);
  poner(660, hint_nombre("CommandLineToArgvW"));
  const std::string ntdll = le(0x4016C0, 8) + le(0x401720, 8) + le(0, 8);
  poner(1680, ntdll);
  poner(1792, ntdll);
  poner(1728, hint_nombre("RtlGetVersion"));
  poner(1824, hint_nombre("NtQueryInformationProcess"));
  // DLL names have no two-byte hint before them, unlike function names.
  poner(682, std::string("KERNEL32.dll") + '\0');
  poner(696, std::string("SHELL32.dll") + '\0');
  poner(1712, std::string("ntdll.dll") + '\0');
  return s;
}

TEST(TablasBase, CadaElementoEnSuDesplazamiento) {
  const zovezodid::pe::EstadoIdata e = zovezodid::pe::idata_base();
  EXPECT_EQ(e.idata.size(), 0x756u);
  EXPECT_TRUE(e.idata == idata_esperada());
  EXPECT_EQ(e.tamano_crudo, 2048);
  EXPECT_EQ(e.rva_directorio, 0x401000);
  // Three descriptors and the zero one; the first hint/name entry follows at 80.
  EXPECT_EQ(e.tamano_directorio, 80);
  EXPECT_EQ(e.tamano_iat, 304);
}

TEST(TablasBase, EnLaImagenSinBanderas) {
  const prueba_pe::ImagenPe img(zovezodid::imagen_windows_v110("\xC3", zovezodid::BanderasUso{}));
  const std::string idata = img.idata();
  ASSERT_EQ(idata.size(), 2048u);
  EXPECT_TRUE(idata.substr(0, 1878) == idata_esperada());
  EXPECT_EQ(idata.substr(1878), std::string(2048 - 1878, '\0'));
  // The lookup tables are copies of the address tables.
  EXPECT_EQ(idata.substr(1104, 304), idata.substr(208, 304));
  EXPECT_EQ(idata.substr(1536, 16), idata.substr(1040, 16));
  EXPECT_EQ(idata.substr(1792, 24), idata.substr(1680, 24));
  // Back-to-back entries; "Sleep" ends at 1024; an odd entry is followed by
  // one zero byte.
  EXPECT_EQ(idata.substr(534, 18 + 22 + 12 + 15),
            hint_nombre("GetCommandLineW") + hint_nombre("WideCharToMultiByte") +
                hint_nombre("LocalFree") + hint_nombre("GetLastError"));
  EXPECT_EQ(idata.substr(1016, 8), hint_nombre("Sleep"));
  // "GetLastError" takes 15 bytes from 586 to 600, so this byte pads the next entry to an even
  // offset.
  EXPECT_EQ(idata[601], '\0');
  EXPECT_EQ(idata.substr(602, 14), hint_nombre("GetFileType"));

  ASSERT_EQ(img.error(), "");
  ASSERT_EQ(img.descriptores().size(), 3u);
  // 37 from KERNEL32.dll, one from SHELL32.dll and two from ntdll.dll.
  ASSERT_EQ(img.importaciones().size(), 40u);
  // KERNEL32.dll has the first descriptor, so its slots lead the list and share their index with
  // the table above.
  for (size_t i = 0; i < kSlotsKernel32.size(); ++i) {
    const prueba_pe::ImportacionPe& imp = img.importaciones()[i];
    EXPECT_EQ(imp.dll, "KERNEL32.dll");
    EXPECT_EQ(imp.funcion, kSlotsKernel32[i].second);
    EXPECT_EQ(imp.rva_slot, 0x4010D0 + 8 * i);
    EXPECT_EQ(imp.rva_nombre, 0x401000u + kSlotsKernel32[i].first);
    EXPECT_TRUE(imp.busqueda_igual);
  }
}

}  // namespace
