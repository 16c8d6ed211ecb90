// The image builders of the stages: header fields, the import section item
// by item, the sizes and the code limit.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/zovezodid/pe/lector_pe.h"
#include "zovezodid/etapas/imagenes_etapas.h"

namespace zovezodid {
namespace {

using Constructor = std::string (*)(std::string_view);

struct Caso {
  const char* nombre;
  Constructor constructor;
  int secciones;
  uint32_t arena, tamano_imagen, crudo_idata, virtual_idata;
  uint32_t tamano_importaciones, rva_iat, tamano_iat;
  std::vector<uint32_t> nombres_kernel32;  // hint/name offsets in slot order
  uint32_t slot_argv;                      // RVA, 0 without SHELL32.dll
  uint32_t nombre_kernel32;
};

const std::vector<Caso> kCasos = {
    {"etapa1", imagen_windows_etapa1, 2, 0, 0x42000, 512, 189, 40, 0x41060, 32, {128, 144, 160}, 0, 176},
    {"etapa2", imagen_windows_etapa2, 3, 0x1000000, 0x1042000, 512, 189, 40, 0x41060, 32, {128, 144, 160}, 0,
     176},
    {"etapa5b", imagen_windows_etapa5b, 3, 0x1002000, 0x1044000, 512, 371, 40, 0x41090, 80,
     {224, 240, 252, 266, 288, 302, 316, 328, 344}, 0, 358},
    {"etapa5c", imagen_windows_etapa5c, 3, 0x1002000, 0x1044000, 1024, 554, 60, 0x410B0, 144,
     {320, 336, 348, 362, 384, 398, 412, 424, 440, 454, 472, 494}, 0x41130, 528},
    {"etapa5d", imagen_windows_etapa5d, 3, 0x1002000, 0x1044000, 1024, 708, 60, 0x410D0, 176,
     {400, 416, 428, 442, 464, 478, 492, 504, 520, 534, 552, 574, 586, 602, 616, 632}, 0x41170, 682},
};

const char* const kFunciones[] = {"GetStdHandle", "WriteFile",    "ExitProcess",         "MultiByteToWideChar",
                                  "CreateFileW",  "CloseHandle",  "ReadFile",            "VirtualAlloc",
                                  "VirtualFree",  "GetCommandLineW", "WideCharToMultiByte", "LocalFree",
                                  "GetLastError", "GetFileType",  "GetFileSizeEx",       "GetFinalPathNameByHandleW"};

TEST(ImagenesEtapas, CabecerasPorConstructor) {
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.nombre);
    const std::string img = c.constructor(std::string(1000, '\x90'));
    EXPECT_EQ(img.size(), 0x200u + 1024 + c.crudo_idata);
    prueba_pe::ImagenPe pe(img);
    EXPECT_EQ(pe.u16(0x84), 0x8664u);
    EXPECT_EQ(pe.u16(0x86), static_cast<uint64_t>(c.secciones));
    EXPECT_EQ(pe.u16(0x94), 240u);
    EXPECT_EQ(pe.u16(0x96), 0x23u);
    EXPECT_EQ(pe.u16(0x98), 0x20Bu);
    EXPECT_EQ(pe.u32(0x9C), 1024u);
    EXPECT_EQ(pe.u32(0xA0), c.crudo_idata);
    EXPECT_EQ(pe.u32(0xA4), c.arena);
    EXPECT_EQ(pe.u32(0xA8), 0x1000u);
    EXPECT_EQ(pe.u32(0xAC), 0x1000u);
    EXPECT_EQ(pe.u64(0xB0), 0x140000000u);
    EXPECT_EQ(pe.u32(0xD0), c.tamano_imagen);
    EXPECT_EQ(pe.u32(0xD4), 0x200u);
    EXPECT_EQ(pe.u16(0xDC), 3u);
    EXPECT_EQ(pe.u16(0xDE), 0x100u);
    EXPECT_EQ(pe.u64(0xE0), 0x800000u);
    EXPECT_EQ(pe.u64(0xE8), 0x100000u);
    EXPECT_EQ(pe.u64(0xF0), 0x100000u);
    EXPECT_EQ(pe.u64(0xF8), 0x1000u);
    EXPECT_EQ(pe.u32(0x104), 16u);
    for (int i = 0; i < 16; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(pe.rva_directorio(i), i == 1 ? 0x41000u : i == 12 ? c.rva_iat : 0u);
      EXPECT_EQ(pe.tamano_directorio(i), i == 1 ? c.tamano_importaciones : i == 12 ? c.tamano_iat : 0u);
    }
    const prueba_pe::SeccionPe* texto = pe.seccion(".text");
    ASSERT_NE(texto, nullptr);
    EXPECT_EQ(texto->tamano_virtual, 0x40000u);
    EXPECT_EQ(texto->direccion_virtual, 0x1000u);
    EXPECT_EQ(texto->tamano_crudo, 1024u);
    EXPECT_EQ(texto->puntero_crudo, 0x200u);
    EXPECT_EQ(texto->caracteristicas, 0x60000020u);
    const prueba_pe::SeccionPe* idata = pe.seccion(".idata");
    ASSERT_NE(idata, nullptr);
    EXPECT_EQ(idata->tamano_virtual, c.virtual_idata);
    EXPECT_EQ(idata->direccion_virtual, 0x41000u);
    EXPECT_EQ(idata->tamano_crudo, c.crudo_idata);
    EXPECT_EQ(idata->puntero_crudo, 0x600u);
    EXPECT_EQ(idata->caracteristicas, 0xC0000040u);
    const prueba_pe::SeccionPe* arena = pe.seccion(".arena");
    if (c.arena == 0) {
      EXPECT_EQ(arena, nullptr);
      EXPECT_EQ(img.substr(0x1D8, 0x28), std::string(0x28, '\0'));
    } else {
      ASSERT_NE(arena, nullptr);
      EXPECT_EQ(arena->tamano_virtual, c.arena);
      EXPECT_EQ(arena->direccion_virtual, 0x42000u);
      EXPECT_EQ(arena->tamano_crudo, 0u);
      EXPECT_EQ(arena->puntero_crudo, 0u);
      EXPECT_EQ(arena->caracteristicas, 0xC0000080u);
    }
  }
}

// Every import by name, each slot at its RVA, each hint/name entry at its
// offset, the lookup table equal to the address table.
TEST(ImagenesEtapas, ImportacionesYDesplazamientos) {
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.nombre);
    prueba_pe::ImagenPe pe(c.constructor(std::string(10, '\xC3')));
    std::vector<prueba_pe::ImportacionPe> esperadas;
    for (size_t i = 0; i < c.nombres_kernel32.size(); ++i)
      esperadas.push_back({"KERNEL32.dll", kFunciones[i], static_cast<uint32_t>(c.rva_iat + 8 * i),
                           0x41000 + c.nombres_kernel32[i], true});
    if (c.slot_argv != 0) {
      const uint32_t entrada = 0x41000 + c.nombres_kernel32.back() +
                               ((2 + std::string(kFunciones[c.nombres_kernel32.size() - 1]).size() + 1 + 1) & ~1u);
      esperadas.push_back({"SHELL32.dll", "CommandLineToArgvW", c.slot_argv, entrada, true});
    }
    EXPECT_EQ(pe.importaciones(), esperadas);
    ASSERT_FALSE(pe.descriptores().empty());
    EXPECT_EQ(pe.descriptores()[0].busqueda, 0x41040u);
    EXPECT_EQ(pe.descriptores()[0].nombre, 0x41000u + c.nombre_kernel32);
    const std::string idata = pe.idata();
    EXPECT_EQ(idata.substr(c.nombre_kernel32, 13), std::string("KERNEL32.dll\0", 13));
    EXPECT_EQ(idata.substr(c.virtual_idata), std::string(c.crudo_idata - c.virtual_idata, '\0'));
  }
}

TEST(ImagenesEtapas, TamanosDeCodigo) {
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.nombre);
    for (const auto& [l, crudo] : std::vector<std::pair<size_t, uint32_t>>{{0, 0}, {512, 512}, {513, 1024}, {0x40000, 0x40000}}) {
      const std::string img = c.constructor(std::string(l, '\xCC'));
      prueba_pe::ImagenPe pe(img);
      EXPECT_EQ(pe.u32(0x9C), crudo);
      EXPECT_EQ(pe.seccion(".idata")->puntero_crudo, 0x200u + crudo);
      EXPECT_EQ(img.size(), 0x200u + crudo + c.crudo_idata);
      EXPECT_EQ(img.substr(0x200 + l, crudo - l), std::string(crudo - l, '\0'));
    }
    EXPECT_EXIT(c.constructor(std::string(0x40001, '\xCC')), ::testing::ExitedWithCode(1),
                "^Quivrena: error de ejecucion: Windows: codigo excesivo\n$");
  }
}

}  // namespace
}  // namespace zovezodid
