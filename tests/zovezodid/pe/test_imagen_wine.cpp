#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/wine/codigo_a_mano.h"
#include "tests/wine/ejecutar_wine.h"
#include "zovezodid/pe/banderas_uso.h"
#include "zovezodid/pe/imagen_windows_v110.h"

namespace {

using wine::CodigoAMano;
using zovezodid::BanderasUso;
namespace uso = zovezodid::uso;

constexpr int64_t kExitProcess = 0x4010E0;

struct Etapa {
  const char* nombre;
  BanderasUso banderas;
  int64_t arena;                  // size of .arena
  std::vector<int64_t> llamadas;  // slots called with all arguments 0
  uint32_t estado;
};

constexpr BanderasUso kIpv4 = uso::sockets | uso::connect | uso::bind | uso::listen | uso::accept | uso::send |
                              uso::recv | uso::sendto | uso::recvfrom;
constexpr BanderasUso kCon110 = kIpv4 | uso::sockets_110;

std::vector<Etapa> etapas() {
  const BanderasUso todo = kCon110 | uso::espera_sockets | uso::procesos | uso::arena_128 | uso::tuberias |
                           uso::senales | uso::no_bloqueante | uso::shutdown | uso::getsockopt | uso::permisos;
  // GetCurrentProcessId, CommandLineToArgvW, NtQueryInformationProcess.
  const std::vector<int64_t> base = {0x4011F0, 0x401410, 0x401698};
  return {
      {"base", 0, 0x4003000, base, 11},
      {"arena_128", uso::arena_128, 0x8003000, base, 12},
      // WaitForSingleObject, GetExitCodeProcess, OpenProcess.
      {"procesos", uso::procesos | uso::tuberias | uso::senales, 0x4004000, {0x4018C8, 0x4018D0, 0x4018E0}, 13},
      // WSAGetLastError, WSACleanup, recvfrom.
      {"sockets", kIpv4, 0x4005000, {0x401AB8, 0x401AC0, 0x401B08}, 14},
      // WSAGetLastError, setsockopt.
      {"sockets_110", kCon110, 0x4005000, {0x401E18, 0x401E78}, 15},
      // PeekNamedPipe, SetNamedPipeHandleState, WSAPoll.
      {"tuberias", kCon110 | uso::espera_sockets, 0x4005000, {0x401758, 0x401760, 0x401E80}, 16},
      // GetFileInformationByHandleEx, SetFileInformationByHandle.
      {"permisos", uso::permisos, 0x4003000, {0x401190, 0x4017E0}, 17},
      // The same and PeekNamedPipe, getsockopt, OpenProcess.
      {"todo", todo, 0x8005000, {0x401190, 0x4017E0, 0x401758, 0x401E98, 0x4018E0}, 18},
  };
}

// Writes the last byte of .arena, calls each slot with zero arguments and
// ends with ExitProcess(estado).
std::string codigo(const Etapa& e) {
  CodigoAMano c;
  c.b({0x48, 0x83, 0xEC, 0x38});                            // sub rsp, 0x38
  c.b({0xC6, 0x05}).rip(0x402000 + e.arena - 1, 1).b({1});  // mov byte [rip+ultimo], 1
  for (int64_t slot : e.llamadas) {
    c.b({0x31, 0xC9, 0x31, 0xD2});                 // xor ecx, ecx; xor edx, edx
    c.b({0x45, 0x31, 0xC0, 0x45, 0x31, 0xC9});     // xor r8d, r8d; xor r9d, r9d
    c.b({0x48, 0xC7, 0x44, 0x24, 0x20}).u32(0);    // mov qword [rsp+0x20], 0
    c.b({0x48, 0xC7, 0x44, 0x24, 0x28}).u32(0);    // mov qword [rsp+0x28], 0
    c.llamar(slot);
  }
  c.b({0xB9}).u32(e.estado);  // mov ecx, estado
  c.llamar(kExitProcess);
  c.b({0xCC});  // int3
  return c.bytes();
}

TEST(ImagenWine, CadaEtapaCargaYTerminaConSuEstado) {
  for (const Etapa& e : etapas()) {
    const wine::ResultadoWine r =
        wine::ejecutar_imagen_en_wine(zovezodid::imagen_windows_v110(codigo(e), e.banderas));
    EXPECT_EQ(r.estado, static_cast<int>(e.estado)) << e.nombre << "\n" << testing::PrintToString(r);
    EXPECT_EQ(r.salida, "") << e.nombre;
    EXPECT_EQ(r.errores, "") << e.nombre;
  }
}

// One byte beyond the arena is outside the image: the same program faults.
TEST(ImagenWine, UnByteMasAllaDeLaArenaFalla) {
  Etapa e = etapas()[3];
  e.arena += 1;
  const wine::ResultadoWine r =
      wine::ejecutar_imagen_en_wine(zovezodid::imagen_windows_v110(codigo(e), e.banderas));
  EXPECT_EQ(r.estado, 0xC0000005 & 0xFF) << testing::PrintToString(r);
}

}  // namespace
