// The hand-down of the current driver and the images of the drivers of
// p-code levels 1.0 to 1.6: a module below level 1.7 translated without the
// larger arena gets the executable of its own level.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/zovezodid/generador/modulos_antiguos.h"
#include "zovezodid/generador/generar_windows_antiguos.h"
#include "zovezodid/generador/generar_windows_v110.h"
#include "zovezodid/pe/imagen_windows_v110.h"

namespace zovezodid::prueba {
namespace {

struct Caso {
  int version;
  std::vector<uint32_t> nativas;
  const char* ultima_importada;  // the builder's last KERNEL32.dll import
  const char* primera_ausente;   // the one after it
};

const std::vector<Caso> kCasos = {
    {0, {0}, "GetFinalPathNameByHandleW", "CreateDirectoryW"},
    {2, {20}, "GetFinalPathNameByHandleW", "CreateDirectoryW"},
    {3, {}, "RemoveDirectoryW", "MoveFileExW"},
    {4, {25}, "MoveFileExW", "GetFileAttributesExW"},
    {4, {26}, "GetFileAttributesExW", "FindFirstFileW"},
    {4, {27}, "FindClose", "SetFileAttributesW"},
    {5, {}, "MoveFileExW", "GetFileAttributesExW"},
    {5, {28}, "SetFileAttributesW", "SetFilePointerEx"},
    {5, {29}, "SetFileAttributesW", "SetFilePointerEx"},
    {5, {33}, "FlushFileBuffers", "GetSystemTimePreciseAsFileTime"},
    {6, {}, "Sleep", "GetEnvironmentStringsW"},
    {6, {38}, "FreeEnvironmentStringsW", "GetCurrentDirectoryW"},
    {6, {39}, "SetCurrentDirectoryW", "GetComputerNameW"},
    {6, {41}, "GetComputerNameW", "GetCurrentProcessId"},
};

bool contiene(const std::string& imagen, const std::string& nombre) {
  return imagen.find(nombre + std::string(1, '\0')) != std::string::npos;
}

// Without --arena-128 the current driver returns, byte for byte, what
// generar_windows_v16d makes, at every level below 1.7, and that is the image
// of the level's own builder.
TEST(EntregaAntigua, ElDriverActualDevuelveLoDe16D) {
  for (const Caso& c : kCasos) {
    SCOPED_TRACE("1." + std::to_string(c.version) + " " + texto_nativas(c.nativas));
    ModuloPcode a = modulo_antiguo(c.version, c.nativas);
    ModuloPcode b = modulo_antiguo(c.version, c.nativas);
    ModuloPcode d = modulo_antiguo(c.version, c.nativas);
    ModuloPcode e = modulo_antiguo(c.version, c.nativas);
    const std::string actual = generar_windows_v110(a, false);
    EXPECT_EQ(actual, generar_windows_v16d(b));
    EXPECT_EQ(generar_ejecutable_windows_v110(e, false).bytes(), actual);
    TraduccionAntigua t = traducir_windows_v16d(d);
    EXPECT_EQ(actual, imagen_windows_antigua(t.imagen, codigo_de(t)));
    EXPECT_TRUE(contiene(actual, c.ultima_importada));
    EXPECT_FALSE(contiene(actual, c.primera_ausente));
    EXPECT_EQ(contiene(actual, "RtlGetVersion"), c.version == 6 && c.nativas == std::vector<uint32_t>{41});
  }
}

// With --arena-128, and at level 1.7, the current driver keeps the module.
// Either way the bytes where the driver leaves them are those it returns.
TEST(EntregaAntigua, ArenaGrandeYNivel17SeQuedanEnElDriverActual) {
  for (int version : {0, 3, 6, 7}) {
    SCOPED_TRACE(version);
    const bool arena_128 = version != 7;
    ModuloPcode a = modulo_antiguo(version, {0});
    ModuloPcode b = modulo_antiguo(version, {0});
    ModuloPcode c = modulo_antiguo(version, {0});
    const std::string imagen = generar_windows_v110(a, arena_128);
    TraduccionV110 t = traducir_windows_v110(b, arena_128);
    EXPECT_EQ(imagen, imagen_windows_v110(x64_ensamblar(t.buffer), t.usos));
    // Left in the block its code was built in, the same bytes.
    EXPECT_EQ(generar_ejecutable_windows_v110(c, arena_128).bytes(), imagen);
    EXPECT_TRUE(contiene(imagen, "GetCurrentProcessId"));
  }
}

}  // namespace
}  // namespace zovezodid::prueba
