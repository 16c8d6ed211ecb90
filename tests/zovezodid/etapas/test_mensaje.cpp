// The message program: its code and layout byte for byte, the refused
// arguments, and the program run under wine64.

#include <gtest/gtest.h>

#include <string>

#include "tests/wine/ejecutar_wine.h"
#include "tests/zovezodid/pe/lector_pe.h"
#include "zovezodid/etapas/mensaje.h"
#include "zovezodid/x64/bytes_le.h"

namespace zovezodid {
namespace {

using namespace std::string_literals;

// The 89 bytes for message length M and status S.
std::string codigo_esperado(uint32_t m, uint32_t s) {
  return "\x48\x83\xEC\x38"
         "\xB9\xF5\xFF\xFF\xFF"
         "\xFF\x15\x51\x10\x00\x00"
         "\x48\x89\xC1"
         "\x48\x8D\x15\xE7\x00\x00\x00"
         "\x41\xB8"s +
         bytes_le32(m) +
         "\x4C\x8D\x4C\x24\x28"
         "\x48\xC7\x44\x24\x20\x00\x00\x00\x00"
         "\xFF\x15\x35\x10\x00\x00"
         "\x85\xC0"
         "\x74\x16"
         "\x81\x7C\x24\x28"s +
         bytes_le32(m) + "\x75\x0C\xB9"s + bytes_le32(s) +
         "\xFF\x15\x24\x10\x00\x00"
         "\xCC"
         "\xB9\x6F\x00\x00\x00"
         "\xFF\x15\x18\x10\x00\x00"
         "\xCC"s;
}

TEST(Mensaje, CodigoByteAByte) {
  EXPECT_EQ(codigo_mensaje("hola", 7), codigo_esperado(4, 7));
  EXPECT_EQ(codigo_mensaje(std::string(256, 'x'), 255), codigo_esperado(256, 255));
  EXPECT_EQ(codigo_mensaje("hola", 7).size(), 89u);
  EXPECT_EQ(x64_llamar_iat("", 0x2060), "\xFF\x15\x5A\x10\x00\x00"s);
  EXPECT_EQ(x64_salir("\x90", 3), "\x90\xB9\x03\x00\x00\x00\xFF\x15\x64\x10\x00\x00\xCC"s);
}

TEST(Mensaje, ImagenDeCuatroBytesYEstado7) {
  const std::string img = imagen_pe_mensaje("hola", 7);
  ASSERT_EQ(img.size(), 1536u);
  prueba_pe::ImagenPe pe(img);
  EXPECT_EQ(img.substr(0, 2), "MZ");
  EXPECT_EQ(pe.u32(0x3C), 0x80u);
  EXPECT_EQ(pe.u16(0x86), 2u);
  EXPECT_EQ(pe.u16(0x96), 0x23u);
  EXPECT_EQ(pe.u32(0x9C), 512u);
  EXPECT_EQ(pe.u32(0xA0), 512u);
  EXPECT_EQ(pe.u32(0xA4), 0u);
  EXPECT_EQ(pe.u32(0xA8), 0x1000u);
  EXPECT_EQ(pe.u64(0xB0), 0x140000000u);
  EXPECT_EQ(pe.u32(0xD0), 0x3000u);
  EXPECT_EQ(pe.u64(0xE0), 0x100000u);
  EXPECT_EQ(pe.u64(0xE8), 0x1000u);
  EXPECT_EQ(pe.u64(0xF0), 0x100000u);
  EXPECT_EQ(pe.u64(0xF8), 0x1000u);
  for (int i = 0; i < 16; ++i) {
    SCOPED_TRACE(i);
    const uint32_t rva = i == 1 ? 0x2000 : i == 3 ? 0x20C0 : i == 12 ? 0x2060 : 0;
    const uint32_t tam = i == 1 ? 40 : i == 3 ? 12 : i == 12 ? 32 : 0;
    EXPECT_EQ(pe.rva_directorio(i), rva);
    EXPECT_EQ(pe.tamano_directorio(i), tam);
  }
  EXPECT_EQ(img.substr(0x188, 40), pe_seccion_v0(".text", 260, 0x1000, 0x200, 0x60000020));
  EXPECT_EQ(img.substr(0x1B0, 40), pe_seccion_v0(".idata", 216, 0x2000, 0x400, 0xC0000040));
  EXPECT_EQ(pe.u32(0x188 + 16), 512u);  // SizeOfRawData
  EXPECT_EQ(img.substr(0x1D8, 0x28), std::string(0x28, '\0'));
  EXPECT_EQ(img.substr(0x200, 89), codigo_esperado(4, 7));
  EXPECT_EQ(img.substr(0x300, 4), "hola");
  EXPECT_EQ(img.substr(0x304, 0xFC), std::string(0xFC, '\0'));
  // .idata: descriptor, tables, names, RUNTIME_FUNCTION and UNWIND_INFO.
  const std::string idata = img.substr(0x400);
  EXPECT_EQ(idata.substr(0, 20), bytes_le32(0x2040) + bytes_le32(0) + bytes_le32(0) + bytes_le32(0x20B0) +
                                     bytes_le32(0x2060));
  const std::string tabla = bytes_le64(0x2080) + bytes_le64(0x2090) + bytes_le64(0x20A0) + bytes_le64(0);
  EXPECT_EQ(idata.substr(64, 32), tabla);
  EXPECT_EQ(idata.substr(96, 32), tabla);
  EXPECT_EQ(idata.substr(128, 15), "\0\0GetStdHandle\0"s);
  EXPECT_EQ(idata.substr(144, 12), "\0\0WriteFile\0"s);
  EXPECT_EQ(idata.substr(160, 14), "\0\0ExitProcess\0"s);
  EXPECT_EQ(idata.substr(176, 13), "KERNEL32.dll\0"s);
  EXPECT_EQ(idata.substr(192, 12), bytes_le32(0x1000) + bytes_le32(0x1059) + bytes_le32(0x20D0));
  EXPECT_EQ(idata.substr(208, 8), "\x01\x04\x01\x00\x04\x62\x00\x00"s);
  EXPECT_EQ(idata.substr(216), std::string(512 - 216, '\0'));
}

TEST(Mensaje, MensajeDe256BytesLlenaElTexto) {
  const std::string img = imagen_pe_mensaje(std::string(256, 'z'), 0);
  prueba_pe::ImagenPe pe(img);
  EXPECT_EQ(pe.u32(0x188 + 8), 512u);  // .text VirtualSize
  EXPECT_EQ(img.substr(0x300, 256), std::string(256, 'z'));
}

TEST(Mensaje, ArgumentosRechazados) {
  const struct {
    std::string mensaje;
    int64_t estado;
  } casos[] = {{"", 0}, {std::string(257, 'a'), 0}, {"a", -1}, {"a", 256}, {"a", 111}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.estado);
    EXPECT_EXIT(imagen_pe_mensaje(c.mensaje, c.estado), ::testing::ExitedWithCode(1),
                "^Quivrena: error de ejecucion: PE: mensaje 1\\.\\.256 bytes; estado 0\\.\\.255 salvo 111\n$");
  }
  for (int64_t estado : {0, 110, 255}) EXPECT_EQ(imagen_pe_mensaje("a", estado).size(), 1536u);
}

TEST(MensajeWine, EscribeElMensajeYSaleConSuEstado) {
  const std::string mensaje = "hola\0mundo\n\n"s;
  for (int estado : {0, 7, 255}) {
    SCOPED_TRACE(estado);
    const wine::ResultadoWine r = wine::ejecutar_imagen_en_wine(imagen_pe_mensaje(mensaje, estado));
    EXPECT_EQ(r.fallo_arnes, "");
    EXPECT_EQ(r.salida, mensaje);
    EXPECT_EQ(r.estado, estado);
  }
}

}  // namespace
}  // namespace zovezodid
