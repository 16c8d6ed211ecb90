/*
 * Checks the older builders against tools that do not share the project's own PE reader. Each
 * image is written to a temporary directory and passed to llvm-readobj, whose text output is
 * parsed and compared with the CasoAntiguo table. A separate test needs no image: it reads the
 * export lists of the Wine DLLs and looks up each expected import there.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/wine/directorio_temporal.h"
#include "tests/zovezodid/pe/casos_antiguos.h"
#include "tests/zovezodid/pe/herramientas_externas.h"

#ifndef ZV_LLVM_READOBJ
#define ZV_LLVM_READOBJ "llvm-readobj"
#endif
#ifndef ZV_WINE_DLLS
#define ZV_WINE_DLLS "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows"
#endif

namespace {

using prueba_pe::CasoAntiguo;
using prueba_pe::ImportacionPe;

// std::uppercase affects the digits but not the literal prefix, giving 0x4010D0, the form in which
// the expected addresses are written.
std::string hex(uint64_t x) {
  std::ostringstream o;
  o << "0x" << std::uppercase << std::hex << x;
  return o.str();
}

class AntiguasExterno : public testing::Test {
 protected:
  // The 1500 bytes of code round up to 1536 (0x600), which fixes the expected SizeOfCode and puts
  // .idata at 0x200 + 0x600 = 0x800. Changing the length means changing those values too.
  std::string escribir(const CasoAntiguo& c) {
    return dir_.escribir(std::string(c.nombre) + ".exe", c.construir(std::string(1500, '\x90')));
  }
  wine::DirectorioTemporal dir_;
};

TEST_F(AntiguasExterno, LlvmReadobjCabeceras) {
  for (const CasoAntiguo& c : prueba_pe::casos_antiguos()) {
    auto campos = prueba_pe::campos_readobj(prueba_pe::salida_de(
        std::string(ZV_LLVM_READOBJ) + " --file-headers --sections '" + escribir(c) + "'"));
    const std::map<std::string, std::string> esperados = {
        {"ImageFileHeader.SectionCount", "3"},
        {"ImageOptionalHeader.SizeOfCode", "1536"},
        {"ImageOptionalHeader.SizeOfInitializedData", std::to_string(c.crudo_idata)},
        {"ImageOptionalHeader.SizeOfUninitializedData", std::to_string(c.arena)},
        {"ImageOptionalHeader.AddressOfEntryPoint", "0x1000"},
        {"ImageOptionalHeader.SizeOfImage", std::to_string(0x402000 + c.arena)},
        {"DataDirectory.ImportTableRVA", "0x401000"},
        {"DataDirectory.ImportTableSize", hex(c.directorio_importacion)},
        {"DataDirectory.IATRVA", "0x4010D0"},
        {"DataDirectory.IATSize", hex(c.directorio_iat)},
        {"Section2.VirtualSize", hex(c.virtual_idata)},
        {"Section2.RawDataSize", std::to_string(c.crudo_idata)},
        {"Section2.PointerToRawData", "0x800"},
        {"Section3.VirtualSize", hex(c.arena)},
    };
    // Indexing the map yields an empty string for a field that the output lacks, so its absence is
    // reported as a mismatch.
    for (const auto& [clave, valor] : esperados)
      EXPECT_EQ(campos[clave], valor) << c.nombre << " " << clave;
  }
}

TEST_F(AntiguasExterno, LlvmReadobjImportaciones) {
  for (const CasoAntiguo& c : prueba_pe::casos_antiguos()) {
    const std::vector<ImportacionPe> leidas = prueba_pe::importaciones_readobj(prueba_pe::salida_de(
        std::string(ZV_LLVM_READOBJ) + " --coff-imports '" + escribir(c) + "'"));
    std::vector<ImportacionPe> esperadas = prueba_pe::importaciones_antiguas(c);
    // The rows parsed from the text are expected with this flag false, so it is cleared here for
    // the whole-row comparison.
    for (ImportacionPe& imp : esperadas) imp.busqueda_igual = false;
    EXPECT_EQ(leidas, esperadas) << c.nombre;
  }
}

// wine resolves a missing function only when it is called; every name must
// be one that the DLL exports.
TEST(AntiguasWineDlls, CadaFuncionLaExportaSuDll) {
  std::map<std::string, std::set<std::string>> exportadas;
  for (const char* dll : {"kernel32", "shell32", "ntdll"}) {
    exportadas[dll] = prueba_pe::exportaciones_readobj(
        ZV_LLVM_READOBJ, std::string(ZV_WINE_DLLS) + "/" + dll + ".dll");
    // An empty list means the DLL could not be read as expected; stopping here avoids reporting
    // each of its functions as missing.
    ASSERT_FALSE(exportadas[dll].empty()) << dll;
  }
  for (const CasoAntiguo& c : prueba_pe::casos_antiguos())
    for (const ImportacionPe& imp : prueba_pe::importaciones_antiguas(c)) {
      std::string dll = imp.dll.substr(0, imp.dll.find('.'));
      // Import names may carry capitals, while the keys are lower case: SHELL32.dll becomes
      // shell32. The cast is needed because tolower is undefined for negative char values.
      for (char& ch : dll) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      EXPECT_TRUE(exportadas[dll].count(imp.funcion)) << c.nombre << " " << imp.dll << "!" << imp.funcion;
    }
}

}  // namespace
