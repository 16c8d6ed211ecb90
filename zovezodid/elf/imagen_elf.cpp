#include "zovezodid/elf/imagen_elf.h"

#include <array>

#include "zovezodid/fallo.h"
#include "zovezodid/x64/bytes_le.h"

namespace zovezodid {

namespace {

struct Objetivo {
  std::string_view nombre;
  int64_t maquina;
};

constexpr std::array<Objetivo, 3> kObjetivos = {{
    {"linux-x86_64", 62},    // EM_X86_64
    {"linux-arm64", 183},    // EM_AARCH64
    {"android-arm64", 183},  // EM_AARCH64
}};

constexpr int64_t kBase = 0x400000;
constexpr int64_t kCabecera = 64;
constexpr int64_t kPrograma = 56;
constexpr int64_t kCabeceras = kCabecera + 2 * kPrograma;  // 176
constexpr int64_t kCodigoMinimo = 4;
constexpr int64_t kCodigoMaximo = 0x1000000 - kCabeceras;  // 16,777,040

std::string cabecera_elf(int64_t maquina) {
  std::string h;
  h += "\x7F" "ELF";                     // e_ident: magic
  h += '\x02';                           // EI_CLASS: 64-bit
  h += '\x01';                           // EI_DATA: little-endian
  h += '\x01';                           // EI_VERSION
  h += '\x00';                           // EI_OSABI: System V
  h += std::string(8, '\0');             // EI_ABIVERSION and padding
  h += bytes_le16(2);                    // e_type: executable
  h += bytes_le16(maquina);              // e_machine
  h += bytes_le32(1);                    // e_version
  h += bytes_le64(kBase + kCabeceras);   // e_entry: the first code byte
  h += bytes_le64(kCabecera);            // e_phoff
  h += bytes_le64(0);                    // e_shoff: no section headers
  h += bytes_le32(0);                    // e_flags
  h += bytes_le16(kCabecera);            // e_ehsize
  h += bytes_le16(kPrograma);            // e_phentsize
  h += bytes_le16(2);                    // e_phnum
  h += bytes_le16(0);                    // e_shentsize
  h += bytes_le16(0);                    // e_shnum
  h += bytes_le16(0);                    // e_shstrndx
  return h;
}

// The whole file, headers included, read+execute at the base.
std::string programa_carga(int64_t total) {
  std::string p;
  p += bytes_le32(1);        // p_type: PT_LOAD
  p += bytes_le32(5);        // p_flags: read + execute
  p += bytes_le64(0);        // p_offset
  p += bytes_le64(kBase);    // p_vaddr
  p += bytes_le64(kBase);    // p_paddr
  p += bytes_le64(total);    // p_filesz
  p += bytes_le64(total);    // p_memsz
  p += bytes_le64(0x10000);  // p_align
  return p;
}

// A stack that is not executable.
std::string programa_pila() {
  std::string p;
  p += bytes_le32(0x6474E551);  // p_type: PT_GNU_STACK
  p += bytes_le32(6);           // p_flags: read + write
  p += bytes_le64(0);           // p_offset
  p += bytes_le64(0);           // p_vaddr
  p += bytes_le64(0);           // p_paddr
  p += bytes_le64(0);           // p_filesz
  p += bytes_le64(0);           // p_memsz
  p += bytes_le64(16);          // p_align
  return p;
}

}  // namespace

int64_t elf_maquina(std::string_view objetivo) {
  for (const Objetivo& o : kObjetivos) {
    if (o.nombre == objetivo) return o.maquina;
  }
  wsys_fail("objetivo no soportado: " + std::string(objetivo));
}

std::string imagen_elf(std::string_view objetivo, std::string_view codigo) {
  const int64_t maquina = elf_maquina(objetivo);
  const auto largo = static_cast<int64_t>(codigo.size());
  if (largo < kCodigoMinimo || largo > kCodigoMaximo) wsys_fail("tamano ELF invalido");
  std::string imagen = cabecera_elf(maquina);
  imagen += programa_carga(kCabeceras + largo);
  imagen += programa_pila();
  imagen += codigo;
  return imagen;
}

}  // namespace zovezodid
