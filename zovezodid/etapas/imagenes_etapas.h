#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Image builders of the bootstrap stages: the small layout with a 256 KiB
// .text at RVA 0x1000, one .idata page at RVA 0x41000 and (from stage 2) the
// .arena at RVA 0x42000. Code longer than 0x40000 bytes stops with
// "Windows: codigo excesivo".
namespace zovezodid {

std::string imagen_windows_etapa1(std::string_view codigo_final);
std::string imagen_windows_etapa2(std::string_view codigo_final);
std::string imagen_windows_etapa5b(std::string_view codigo_final);
std::string imagen_windows_etapa5c(std::string_view codigo_final);
std::string imagen_windows_etapa5d(std::string_view codigo_final);

// The import section of one builder, for the fixed symbols of its driver.
struct DisposicionEtapa {
  int slots_kernel32;      // KERNEL32.dll functions, the first of the table
  bool con_shell32;        // SHELL32.dll CommandLineToArgvW
  int64_t inicio_nombres;  // first hint/name entry
  bool nombres_cada_16;    // entries 16 bytes apart, else packed at even offsets
  int64_t crudo_idata;
  int64_t arena;           // 0: no .arena section
};

inline constexpr int64_t kRvaIdataEtapas = 0x41000;

// Offsets in .idata of the KERNEL32.dll and SHELL32.dll address tables.
int64_t iat_kernel32_etapa(const DisposicionEtapa& d);
int64_t iat_shell32_etapa(const DisposicionEtapa& d);

// The layouts of the five builders.
extern const DisposicionEtapa kImagenEtapa1, kImagenEtapa2, kImagenEtapa5b, kImagenEtapa5c,
    kImagenEtapa5d;

// The image of a layout; each builder above is this with its own.
std::string imagen_windows_etapa(std::string_view codigo_final, const DisposicionEtapa& disposicion);

}  // namespace zovezodid
