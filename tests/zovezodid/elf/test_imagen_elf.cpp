// The ELF64 writer: every header field, the size limits and the messages,
// and readelf's reading of a written file.

#include "zovezodid/elf/imagen_elf.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "tests/comun/proceso.h"

using namespace zovezodid;

namespace {

// Images are built in memory with imagen_elf and read back as raw bytes through leer_le, which
// assembles n bytes from offset o in little-endian order, so no check depends on the host's byte
// order or its ELF headers. A table of Campo entries drives the header check. The rejected inputs
// run in the child processes of EXPECT_EXIT, because the writer reports an error by ending the
// process with status 1. The last test puts an image on disk and lets readelf and the kernel judge
// it.
uint64_t leer_le(const std::string& s, size_t o, size_t n) {
  uint64_t v = 0;
  // at() throws when a field lies past the end, so a short image fails the test instead of being
  // read out of bounds. The cast to unsigned char stops bytes from 0x80 up from sign-extending: B0
  // 00 40 must give 0x4000B0. Widening before the shift allows shifts up to 56, so n may be at
  // most 8.
  for (size_t i = 0; i < n; ++i) v |= uint64_t{static_cast<unsigned char>(s.at(o + i))} << (8 * i);
  return v;
}

struct Campo {
  size_t desplazamiento, tamano;
  uint64_t valor;
  const char* nombre;
};

TEST(ImagenElf, CadaCampoDeLaCabeceraYLosProgramas) {
  const std::string codigo = "\x90\x90\x90\xC3";
  const std::string f = imagen_elf("linux-x86_64", codigo);
  // 64 bytes of ELF header, two program headers of 56 and 4 bytes of code make 180.
  ASSERT_EQ(f.size(), 180u);
  // The entries run without a gap from offset 0 to 0xB0, so a stray non-zero byte in reserved
  // space is caught too. The entry at 0x08 takes in the padding of e_ident as well as the ABI
  // version. The entry point is the load address plus the headers: 0x400000 + 176 = 0x4000B0.
  const Campo campos[] = {
      {0x00, 4, 0x464C457F, "magic"},      {0x04, 1, 2, "EI_CLASS"},
      {0x05, 1, 1, "EI_DATA"},             {0x06, 1, 1, "EI_VERSION"},
      {0x07, 1, 0, "EI_OSABI"},            {0x08, 8, 0, "EI_ABIVERSION"},
      {0x10, 2, 2, "e_type"},              {0x12, 2, 62, "e_machine"},
      {0x14, 4, 1, "e_version"},           {0x18, 8, 0x4000B0, "e_entry"},
      {0x20, 8, 64, "e_phoff"},            {0x28, 8, 0, "e_shoff"},
      {0x30, 4, 0, "e_flags"},             {0x34, 2, 64, "e_ehsize"},
      {0x36, 2, 56, "e_phentsize"},        {0x38, 2, 2, "e_phnum"},
      {0x3A, 2, 0, "e_shentsize"},         {0x3C, 2, 0, "e_shnum"},
      {0x3E, 2, 0, "e_shstrndx"},          {0x40, 4, 1, "PT_LOAD"},
      {0x44, 4, 5, "p_flags R+X"},         {0x48, 8, 0, "p_offset"},
      {0x50, 8, 0x400000, "p_vaddr"},      {0x58, 8, 0x400000, "p_paddr"},
      {0x60, 8, 180, "p_filesz"},          {0x68, 8, 180, "p_memsz"},
      {0x70, 8, 0x10000, "p_align"},       {0x78, 4, 0x6474E551, "PT_GNU_STACK"},
      {0x7C, 4, 6, "p_flags R+W"},         {0x80, 8, 0, "p_offset"},
      {0x88, 8, 0, "p_vaddr"},             {0x90, 8, 0, "p_paddr"},
      {0x98, 8, 0, "p_filesz"},            {0xA0, 8, 0, "p_memsz"},
      {0xA8, 8, 16, "p_align"},
  };
  for (const Campo& c : campos) {
    EXPECT_EQ(leer_le(f, c.desplazamiento, c.tamano), c.valor) << c.nombre;
  }
  EXPECT_EQ(f.substr(176), codigo);
}

TEST(ImagenElf, MaquinaPorObjetivo) {
  EXPECT_EQ(elf_maquina("linux-x86_64"), 62);
  EXPECT_EQ(elf_maquina("linux-arm64"), 183);
  EXPECT_EQ(elf_maquina("android-arm64"), 183);
  const std::string f = imagen_elf("android-arm64", "abcd");
  EXPECT_EQ(leer_le(f, 0x12, 2), 183u);
}

TEST(ImagenElf, LimitesDeTamano) {
  // 176 bytes of headers plus 16777040 of code give exactly 16 MiB, the largest image accepted;
  // one more byte is refused below.
  const std::string mayor(16777040, '\xC3');
  const std::string f = imagen_elf("linux-x86_64", mayor);
  EXPECT_EQ(f.size(), 16777216u);
  EXPECT_EQ(leer_le(f, 0x60, 8), 16777216u);
  EXPECT_EQ(leer_le(f, 0x68, 8), 16777216u);
  EXPECT_EQ(leer_le(f, 0x18, 8), 0x4000B0u);

  const char* const kTamano = "^Quivrena: error de ejecucion: tamano ELF invalido\n$";
  EXPECT_EXIT(imagen_elf("linux-x86_64", "abc"), testing::ExitedWithCode(1), kTamano);
  EXPECT_EXIT(imagen_elf("linux-x86_64", std::string(16777041, '\0')), testing::ExitedWithCode(1),
              kTamano);
  EXPECT_EXIT(imagen_elf("linux-x86_64", ""), testing::ExitedWithCode(1), kTamano);
}

TEST(ImagenElf, ObjetivoAjenoAntesQueElTamano) {
  // The empty code is invalid as well, so a message that names the target proves which check comes
  // first. It also shows that target names are case-sensitive.
  EXPECT_EXIT(imagen_elf("Linux-x86_64", ""), testing::ExitedWithCode(1),
              "^Quivrena: error de ejecucion: objetivo no soportado: Linux-x86_64\n$");
  EXPECT_EXIT(elf_maquina("windows-x86_64"), testing::ExitedWithCode(1),
              "^Quivrena: error de ejecucion: objetivo no soportado: windows-x86_64\n$");
}

// readelf reads what the writer wrote; the file runs (exit status 7).
TEST(ImagenElf, ReadelfYEjecucion) {
  // mov edi,7; mov eax,60; syscall
  const std::string codigo("\xBF\x07\x00\x00\x00\xB8\x3C\x00\x00\x00\x0F\x05", 12);
  zovezodid::prueba::DirectorioTemporal dir;
  const std::string ruta = dir.escribir("p.elf", imagen_elf("linux-x86_64", codigo));
  // The file needs execute permission for the run at the end of the test; readelf would not need
  // it.
  ASSERT_EQ(chmod(ruta.c_str(), 0755), 0);

  // -W keeps each program header on one line, which the LOAD and GNU_STACK strings rely on. Their
  // size 0xbc is 188: 176 bytes of headers and 12 of code.
  const auto r = zovezodid::prueba::ejecutar({"/usr/bin/readelf", "-W", "-h", "-l", ruta});
  ASSERT_EQ(r.estado, 0) << r.error;
  const std::string& t = r.salida;
  for (const char* linea : {"Class:                             ELF64",
                            "Data:                              2's complement, little endian",
                            "Type:                              EXEC (Executable file)",
                            "Machine:                           Advanced Micro Devices X86-64",
                            "Entry point address:               0x4000b0",
                            "Start of program headers:          64 (bytes into file)",
                            "Start of section headers:          0 (bytes into file)",
                            "Size of this header:               64 (bytes)",
                            "Size of program headers:           56 (bytes)",
                            "Number of program headers:         2",
                            "Number of section headers:         0",
                            "LOAD           0x000000 0x0000000000400000 0x0000000000400000 0x0000bc "
                            "0x0000bc R E 0x10000",
                            "GNU_STACK      0x000000 0x0000000000000000 0x0000000000000000 0x000000 "
                            "0x000000 RW  0x10"}) {
    EXPECT_NE(t.find(linea), std::string::npos) << linea << "\n" << t;
  }

  const auto e = zovezodid::prueba::ejecutar({ruta});
  EXPECT_EQ(e.estado, 7);
}

}  // namespace
