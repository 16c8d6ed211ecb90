/*
 * Cross-checks imagen_windows_v110 with llvm-readobj and objdump over the representative flag
 * combinations. The fixture writes an image for each case, the tool prints it, and parsers turn
 * the text into values to compare with the expected tables or with what ImagenPe reads from the
 * same bytes. The two tools complement each other: llvm-readobj covers headers, sections and
 * import slots, while objdump supplies descriptor addresses and hint/name positions. The last test
 * checks the expected function names against the exports of the Wine DLLs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/comun/proceso.h"
#include "tests/zovezodid/pe/herramientas_externas.h"
#include "tests/zovezodid/pe/casos_banderas.h"
#include "zovezodid/pe/imagen_windows_v110.h"

#ifndef ZV_LLVM_READOBJ
#define ZV_LLVM_READOBJ "llvm-readobj"
#endif
#ifndef ZV_OBJDUMP
#define ZV_OBJDUMP "objdump"
#endif
#ifndef ZV_WINE_DLLS
#define ZV_WINE_DLLS "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows"
#endif

namespace {

using prueba_pe::CasoBanderas;
using prueba_pe::ImportacionPe;
using prueba_pe::campos_readobj;
using prueba_pe::importaciones_readobj;
using prueba_pe::recortar;
using prueba_pe::salida_de;

// Holds what is kept from one member row of objdump. Such a row carries no slot address, so
// expected imports are reduced to these fields before comparing.
struct ImportacionObjdump {
  std::string dll, funcion;
  uint32_t rva_nombre;
  bool operator==(const ImportacionObjdump&) const = default;
};

// The descriptors (hint table, name, first thunk) and the "DLL Name" blocks
// of objdump -p.
void importaciones_objdump(const std::string& texto, std::vector<std::vector<uint32_t>>& descriptores,
                           std::vector<ImportacionObjdump>& importaciones) {
  std::istringstream in(texto);
  std::string linea, dll;
  // Two states drive the parser: en_tablas turns on once and stays on, while en_dll is on between
  // a member heading and the next descriptor row.
  bool en_tablas = false, en_dll = false;
  while (std::getline(in, linea)) {
    if (linea.find("The Import Tables") != std::string::npos) en_tablas = true;
    // Everything before the import heading is skipped, so that numeric rows of other parts of the
    // dump are not taken for descriptors.
    if (!en_tablas) continue;
    std::istringstream campos(linea);
    std::vector<std::string> palabras;
    for (std::string p; campos >> p;) palabras.push_back(p);
    // Collecting the words ends with a failed extraction. Without clearing that state and going
    // back to the start, the member row could not be read again from this stream further down.
    campos.clear();
    campos.seekg(0);
    // A descriptor row is recognised by its shape alone: exactly six words of lower-case
    // hexadecimal digits. Headings and member rows do not fit it.
    const bool hexadecimales =
        palabras.size() == 6 &&
        std::all_of(palabras.begin(), palabras.end(), [](const std::string& p) {
          return p.find_first_not_of("0123456789abcdef") == std::string::npos;
        });
    if (hexadecimales) {  // vma, hint table, stamp, chain, name, first thunk
      std::vector<uint32_t> d;
      for (const std::string& p : palabras) d.push_back(static_cast<uint32_t>(std::stoul(p, nullptr, 16)));
      // The closing descriptor has neither a hint table nor a name, so it is not stored, though it
      // still ends the current member list. Column 0, the address of the row itself, is dropped.
      if (d[1] | d[4]) descriptores.push_back({d[1], d[4], d[5]});
      en_dll = false;
      continue;
    }
    const std::string l = recortar(linea);
    // rfind limited to position 0 is a prefix test, and the prefix is 10 characters long. The name
    // is remembered for the member rows that follow.
    if (l.rfind("DLL Name: ", 0) == 0) {
      dll = l.substr(10);
      continue;
    }
    if (l.find("Member-Name") != std::string::npos) {
      en_dll = true;
      continue;
    }
    // Blank lines do not end the list; only the next descriptor row does.
    if (en_dll && !l.empty()) {
      std::string vma, hint, nombre;
      // The hint is read only to get past it to the name.
      campos >> vma >> hint >> nombre;
      importaciones.push_back({dll, nombre, static_cast<uint32_t>(std::stoul(vma, nullptr, 16))});
    }
  }
}

class LectorExterno : public testing::Test {
 protected:
  // Takes the code from codigo_, which the header test also uses to rebuild the same image in
  // memory, so both must keep using the same bytes.
  std::string escribir(const CasoBanderas& c) {
    return dir_.escribir(std::string(c.nombre) + ".exe", zovezodid::imagen_windows_v110(codigo_, c.banderas));
  }
  // 1500 bytes become 1536 in the file, which gives the expected SizeOfCode and, after 0x200 of
  // headers, the .idata pointer 0x800.
  const std::string codigo_ = std::string(1500, '\x90');
  zovezodid::prueba::DirectorioTemporal dir_;
};

TEST_F(LectorExterno, LlvmReadobjCabecerasYSecciones) {
  for (const CasoBanderas& c : prueba_pe::casos_representativos()) {
    const std::string exe = escribir(c);
    const std::string texto = salida_de(std::string(ZV_LLVM_READOBJ) +
                                        " --file-headers --sections '" + exe + "'");
    auto campos = campos_readobj(texto);
    // The first two values are the file and DLL characteristics; the other three belong to .text,
    // .idata and .arena. They are searched for in the whole text, not in the parsed fields.
    for (const char* flags : {"Characteristics [ (0x23)", "Characteristics [ (0x100)",
                              "Characteristics [ (0x60000020)", "Characteristics [ (0xC0000040)",
                              "Characteristics [ (0xC0000080)"})
      EXPECT_NE(texto.find(flags), std::string::npos) << c.nombre << " " << flags;
    // Sizes that vary with the flags are taken from ImagenPe, so for them the test asks whether
    // both readers agree on the same bytes. Its sections count from 0, while the parsed keys count
    // from 1: index 1 is Section2.
    const prueba_pe::ImagenPe img(zovezodid::imagen_windows_v110(codigo_, c.banderas));
    const prueba_pe::SeccionPe& idata = img.secciones()[1];
    const uint64_t arena = img.secciones()[2].tamano_virtual;
    const std::map<std::string, std::string> esperados = {
        {"ImageFileHeader.Machine", "IMAGE_FILE_MACHINE_AMD64 (0x8664)"},
        {"ImageFileHeader.SectionCount", "3"},
        {"ImageFileHeader.TimeDateStamp", "1970-01-01 00:00:00 (0x0)"},
        {"ImageFileHeader.OptionalHeaderSize", "240"},
        {"ImageOptionalHeader.Magic", "0x20B"},
        {"ImageOptionalHeader.SizeOfCode", "1536"},
        {"ImageOptionalHeader.SizeOfInitializedData", std::to_string(idata.tamano_crudo)},
        {"ImageOptionalHeader.SizeOfUninitializedData", std::to_string(arena)},
        {"ImageOptionalHeader.AddressOfEntryPoint", "0x1000"},
        {"ImageOptionalHeader.BaseOfCode", "0x1000"},
        {"ImageOptionalHeader.ImageBase", "0x140000000"},
        {"ImageOptionalHeader.SectionAlignment", "4096"},
        {"ImageOptionalHeader.FileAlignment", "512"},
        {"ImageOptionalHeader.MajorSubsystemVersion", "6"},
        {"ImageOptionalHeader.SizeOfImage", std::to_string(0x402000 + arena)},
        {"ImageOptionalHeader.SizeOfHeaders", "512"},
        {"ImageOptionalHeader.Subsystem", "IMAGE_SUBSYSTEM_WINDOWS_CUI (0x3)"},
        {"ImageOptionalHeader.SizeOfStackReserve", "8388608"},
        {"ImageOptionalHeader.SizeOfStackCommit", "4194304"},
        {"ImageOptionalHeader.NumberOfRvaAndSize", "16"},
        {"DataDirectory.IATRVA", "0x4010D0"},
        {"Section1.Name", ".text (2E 74 65 78 74 00 00 00)"},
        {"Section1.VirtualSize", "0x400000"},
        {"Section1.VirtualAddress", "0x1000"},
        {"Section1.RawDataSize", "1536"},
        {"Section1.PointerToRawData", "0x200"},
        {"Section2.Name", ".idata (2E 69 64 61 74 61 00 00)"},
        {"Section2.VirtualAddress", "0x401000"},
        {"Section2.RawDataSize", std::to_string(idata.tamano_crudo)},
        {"Section2.PointerToRawData", "0x800"},
        {"Section3.Name", ".arena (2E 61 72 65 6E 61 00 00)"},
        {"Section3.VirtualAddress", "0x402000"},
        {"Section3.RawDataSize", "0"},
        {"Section3.PointerToRawData", "0x0"},
    };
    // A field missing from the output reads as an empty string and so fails with its key in the
    // message.
    for (const auto& [clave, valor] : esperados)
      EXPECT_EQ(campos[clave], valor) << c.nombre << " " << clave;
    auto h = [](uint64_t x) {
      std::ostringstream o;
      o << "0x" << std::uppercase << std::hex << x;
      return o.str();
    };
    // Directory 1 is the import table and 12 the import address table, whose fixed RVA is already
    // in the table above.
    EXPECT_EQ(campos["DataDirectory.ImportTableRVA"], h(img.rva_directorio(1))) << c.nombre;
    EXPECT_EQ(campos["DataDirectory.ImportTableSize"], h(img.tamano_directorio(1))) << c.nombre;
    EXPECT_EQ(campos["DataDirectory.IATSize"], h(img.tamano_directorio(12))) << c.nombre;
    EXPECT_EQ(campos["Section2.VirtualSize"], h(idata.tamano_virtual)) << c.nombre;
    EXPECT_EQ(campos["Section3.VirtualSize"], h(arena)) << c.nombre;
  }
}

TEST_F(LectorExterno, LlvmReadobjImportaciones) {
  for (const CasoBanderas& c : prueba_pe::casos_representativos()) {
    const std::string exe = escribir(c);
    const std::vector<ImportacionPe> leidas = importaciones_readobj(
        salida_de(std::string(ZV_LLVM_READOBJ) + " --coff-imports '" + exe + "'"));
    std::vector<ImportacionPe> esperadas = prueba_pe::importaciones_esperadas(c.banderas);
    for (auto& imp : esperadas) {
      // Hint/name positions are left to the objdump test, which does compare them; here they are
      // zeroed along with the lookup flag to match the parsed rows.
      imp.rva_nombre = 0;
      imp.busqueda_igual = false;
    }
    EXPECT_EQ(leidas, esperadas) << c.nombre;
  }
}

TEST_F(LectorExterno, ObjdumpDescriptoresYNombres) {
  for (const CasoBanderas& c : prueba_pe::casos_representativos()) {
    const std::string exe = escribir(c);
    // The parser appends to both vectors, so each case needs fresh ones.
    std::vector<std::vector<uint32_t>> descriptores;
    std::vector<ImportacionObjdump> importaciones;
    importaciones_objdump(salida_de(std::string(ZV_OBJDUMP) + " -p '" + exe + "'"), descriptores,
                          importaciones);
    std::vector<std::vector<uint32_t>> esperados;
    // The order must match the one the parser stores: hint table, name, first thunk.
    for (const auto& d : prueba_pe::descriptores_esperados(c.banderas))
      esperados.push_back({d.busqueda, d.nombre, d.tabla});
    EXPECT_EQ(descriptores, esperados) << c.nombre;
    std::vector<ImportacionObjdump> esperadas;
    for (const auto& imp : prueba_pe::importaciones_esperadas(c.banderas))
      esperadas.push_back({imp.dll, imp.funcion, imp.rva_nombre});
    EXPECT_EQ(importaciones, esperadas) << c.nombre;
  }
}

// wine resolves a missing function only when it is called; every name must
// be one that the DLL exports.
TEST_F(LectorExterno, CadaFuncionLaExportaSuDllDeWine) {
  std::map<std::string, std::set<std::string>> exportadas;
  // Keys are lower case and without extension, the form to which the import's DLL name is reduced
  // below. A DLL absent from this list would get an empty set there, and its functions would fail.
  for (const char* dll : {"kernel32", "shell32", "ntdll", "ws2_32"}) {
    exportadas[dll] = prueba_pe::exportaciones_readobj(ZV_LLVM_READOBJ,
                                                      std::string(ZV_WINE_DLLS) + "/" + dll + ".dll");
    ASSERT_FALSE(exportadas[dll].empty()) << dll;
  }
  for (const CasoBanderas& c : prueba_pe::casos_representativos())
    for (const ImportacionPe& imp : prueba_pe::importaciones_esperadas(c.banderas)) {
      std::string dll = imp.dll.substr(0, imp.dll.find('.'));
      for (char& ch : dll) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      EXPECT_TRUE(exportadas[dll].count(imp.funcion)) << imp.dll << "!" << imp.funcion;
    }
}

}  // namespace
