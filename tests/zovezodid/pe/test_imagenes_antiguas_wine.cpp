#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/wine/codigo_a_mano.h"
#include "tests/wine/ejecutar_wine.h"
#include "tests/zovezodid/pe/casos_antiguos.h"

namespace {

using prueba_pe::CasoAntiguo;
using wine::CodigoAMano;

constexpr int64_t kExitProcess = 0x4010E0;
constexpr int64_t kRvaArena = 0x402000;

// A call through an import slot. With `punteros` the first two arguments are
// the start of .arena (zero bytes: an empty wide string, a zero structure),
// else 0; the others are 0.
struct Llamada {
  int64_t slot;
  bool punteros;
};

struct Programa {
  const char* builder;
  std::vector<Llamada> llamadas;
};

// Per builder, the SHELL32.dll slot and the slots that it adds, with
// arguments that make them fail harmlessly or return at once.
const std::vector<Programa>& programas() {
  static const std::vector<Programa> p = {
      {"etapa5e", {{0x401170, false}, {0x401138, false}}},  // GetFileType
      {"v13", {{0x401170, false}, {0x401160, true}}},       // RemoveDirectoryW
      {"v14a", {{0x401180, false}, {0x401168, true}}},      // MoveFileExW
      {"v14b", {{0x401180, false}, {0x401170, false}}},     // GetFileAttributesExW
      {"v14c", {{0x401410, false}, {0x401178, true}}},      // FindFirstFileW
      {"v15a", {{0x401410, false}, {0x401190, true}}},      // SetFileAttributesW
      {"v15c", {{0x401410, false}, {0x401190, true}}},
      {"v15d", {{0x401410, false}, {0x4011A0, false}}},     // FlushFileBuffers
      {"v16a", {{0x401410, false}, {0x4011B0, true}}},      // QueryPerformanceCounter
      {"v16b", {{0x401410, false}, {0x4011C8, false}}},     // GetEnvironmentStringsW
      {"v16c", {{0x401410, false}, {0x4011D8, false}}},     // GetCurrentDirectoryW
      {"v16d", {{0x401410, false}, {0x401690, true}, {0x4011E8, true}}},  // RtlGetVersion,
                                                                          // GetComputerNameW
  };
  return p;
}

const CasoAntiguo& caso(const std::string& nombre) {
  for (const CasoAntiguo& c : prueba_pe::casos_antiguos())
    if (nombre == c.nombre) return c;
  throw std::runtime_error("no builder " + nombre);
}

// Writes the byte at `ultimo`, makes the calls and ends with
// ExitProcess(estado).
std::string codigo(int64_t ultimo, const std::vector<Llamada>& llamadas, uint32_t estado) {
  CodigoAMano c;
  c.b({0x48, 0x83, 0xEC, 0x38});               // sub rsp, 0x38
  c.b({0xC6, 0x05}).rip(ultimo, 1).b({1});     // mov byte [rip+ultimo], 1
  for (const Llamada& l : llamadas) {
    if (l.punteros) {
      c.b({0x48, 0x8D, 0x0D}).rip(kRvaArena);  // lea rcx, [rip+arena]
      c.b({0x48, 0x8D, 0x15}).rip(kRvaArena);  // lea rdx, [rip+arena]
    } else {
      c.b({0x31, 0xC9, 0x31, 0xD2});           // xor ecx, ecx; xor edx, edx
    }
    c.b({0x45, 0x31, 0xC0, 0x45, 0x31, 0xC9});  // xor r8d, r8d; xor r9d, r9d
    c.b({0x48, 0xC7, 0x44, 0x24, 0x20}).u32(0);  // mov qword [rsp+0x20], 0
    c.b({0x48, 0xC7, 0x44, 0x24, 0x28}).u32(0);  // mov qword [rsp+0x28], 0
    c.llamar(l.slot);
  }
  c.b({0xB9}).u32(estado);  // mov ecx, estado
  c.llamar(kExitProcess);
  c.b({0xCC});  // int3
  return c.bytes();
}

TEST(ImagenesAntiguasWine, CadaBuilderCargaTocaSuArenaYTermina) {
  uint32_t estado = 21;
  for (const Programa& p : programas()) {
    const CasoAntiguo& c = caso(p.builder);
    const wine::ResultadoWine r = wine::ejecutar_imagen_en_wine(
        c.construir(codigo(kRvaArena + c.arena - 1, p.llamadas, estado)));
    EXPECT_EQ(r.estado, static_cast<int>(estado)) << c.nombre << "\n" << testing::PrintToString(r);
    EXPECT_EQ(r.salida, "") << c.nombre;
    EXPECT_EQ(r.errores, "") << c.nombre;
    ++estado;
  }
}

// The page of fd_table exists only from v15c on: the byte after the end of
// the v15a arena faults there and not in v15c.
TEST(ImagenesAntiguasWine, LaPaginaDeDescriptores) {
  const int64_t fuera_de_v15a = kRvaArena + 0x4002000;
  const wine::ResultadoWine a =
      wine::ejecutar_imagen_en_wine(caso("v15a").construir(codigo(fuera_de_v15a, {}, 40)));
  EXPECT_EQ(a.estado, 0xC0000005 & 0xFF) << testing::PrintToString(a);
  const wine::ResultadoWine c =
      wine::ejecutar_imagen_en_wine(caso("v15c").construir(codigo(fuera_de_v15a, {}, 41)));
  EXPECT_EQ(c.estado, 41) << testing::PrintToString(c);
}

}  // namespace
