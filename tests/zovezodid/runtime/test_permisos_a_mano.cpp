// The earlier form of native 28, w15a_permisos, in a hand-written program
// run under wine64: the image imports SetFileAttributesW in the slot that
// iat_setattr names, as the programs of p-code levels 1.5 and 1.6 do.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/comun/proceso.h"
#include "tests/wine/directorio_temporal.h"
#include "tests/wine/ejecutar_wine.h"
#include "tests/zovezodid/runtime/programa_a_mano.h"
#include "zovezodid/runtime/permisos.h"
#include "zovezodid/x64/buffer.h"
#include "zovezodid/x64/convenciones.h"
#include "zovezodid/x64/ensamblador.h"
#include "zovezodid/x64/valores.h"

namespace {

using namespace zovezodid;
using namespace zovezodid::x64;

constexpr int64_t kKernel32 = 0x4000D0;  // first KERNEL32.dll slot, from the first code byte
// Comes to 0x4401000. Like the slot addresses it is planted as a symbol, so nothing is emitted for
// it.
constexpr int64_t kPathScratch = 0x401000 + 0x4000000;

struct Llamada28 {
  std::string ruta;
  int64_t modo;
};

// The program: w15a_permisos(ruta, modo) for each call in order, each result
// printed as a number.
std::string programa(const std::vector<Llamada28>& llamadas) {
  return prueba::imagen_a_mano([&](BufferCodigo& b) {
    for (const Llamada28& c : llamadas) {
      // The path goes first and the mode last, so the mode lies on top of the stack. The 2 is the
      // type tag of an entero; a different tag would make the call end the program.
      x64_push_cadena(b, c.ruta);
      x64_push_constante(b, 2, c.modo);
      x64_llamar_runtime(b, "w15a_permisos", 2);
      Ensamblador a(b);
      // A value takes two stack words, the payload at the lower address and the tag above it, so
      // these pops hand print_int the code in rax and its tag in rdx.
      a.pop(rax);
      a.pop(rdx);
      a.call("print_int");
    }
    {
      Ensamblador a(b);
      Local tras = a.local();
      // The routine is emitted inline after the last call. Without the jump, execution would run
      // on into its body once the last result was printed.
      a.jmp(tras);
      emitir_w15a_permisos(a.buffer());
      a.ligar(tras);
    }
    // Slots are 8 bytes wide, so index 24 gives 0x4000D0 + 0xC0 = 0x400190.
    plantar_simbolo(b, "iat_utf", kKernel32 + 8 * 3);
    plantar_simbolo(b, "iat_lasterror", kKernel32 + 8 * 12);
    plantar_simbolo(b, "iat_estado", kKernel32 + 8 * 20);
    plantar_simbolo(b, "iat_setattr", kKernel32 + 8 * 24);
    plantar_simbolo(b, "path_scratch", kPathScratch);
  });
}

wine::OpcionesWine en(const wine::DirectorioTemporal& dir) {
  wine::OpcionesWine o;
  o.directorio = dir.ruta();
  return o;
}

// Wine shows READONLY as missing write bits. If stat fails, the zeroed struct makes this false.
bool escribible(const std::string& ruta) {
  struct stat st {};
  EXPECT_EQ(stat(ruta.c_str(), &st), 0) << ruta;
  return (st.st_mode & 0200) != 0;
}

}  // namespace

TEST(PermisosPorRuta, CambiosYCodigos) {
  wine::DirectorioTemporal dir;
  ASSERT_EQ(mkdir(dir.en("sub").c_str(), 0755), 0);
  dir.escribir("a.txt", "a");
  dir.escribir("b.txt", "b");
  dir.escribir("ro.txt", "c");
  ASSERT_EQ(chmod(dir.en("ro.txt").c_str(), 0444), 0);
  // Repeated calls show that a file already in the wanted state still gives 0. The directory and
  // the modes 0644 and 0 give -50, and the two missing paths give the negated Windows error.
  const wine::ResultadoWine r = wine::ejecutar_imagen_en_wine(
      programa({{"a.txt", 0444},
                {"a.txt", 0444},
                {"b.txt", 0444},
                {"b.txt", 0666},
                {"b.txt", 0666},
                {"ro.txt", 0666},
                {"sub", 0444},
                {"falta.txt", 0444},
                {"no/hay/f.txt", 0666},
                {"a.txt", 0644},
                {"a.txt", 0}}),
      {}, {}, en(dir));
  EXPECT_EQ(r.estado, 0) << ::testing::PrintToString(r);
  EXPECT_EQ(r.salida, "0\n0\n0\n0\n0\n0\n-50\n-2\n-3\n-50\n-50\n");
  EXPECT_EQ(r.errores, "");
  // Its last two calls were refused, so the read-only state from the first call must still stand.
  EXPECT_FALSE(escribible(dir.en("a.txt")));
  EXPECT_TRUE(escribible(dir.en("b.txt")));
  EXPECT_TRUE(escribible(dir.en("ro.txt")));
  EXPECT_TRUE(escribible(dir.en("sub")));
  EXPECT_EQ(zovezodid::prueba::leer_archivo(dir.en("a.txt")), "a");
}

// A modo above 0xFFF or negative ends the program before anything changes.
TEST(PermisosPorRuta, ModoFueraDeRango) {
  wine::DirectorioTemporal dir;
  dir.escribir("a.txt", "a");
  // The first call prints 0, the second ends the program. The third would make the file read-only,
  // so a writable file proves that it never ran.
  for (int64_t modo : {int64_t{5000}, int64_t{-1}}) {
    SCOPED_TRACE(modo);
    const wine::ResultadoWine r =
        wine::ejecutar_imagen_en_wine(programa({{"a.txt", 0666}, {"a.txt", modo}, {"a.txt", 0444}}), {}, {},
                                      en(dir));
    EXPECT_EQ(r.estado, 1) << ::testing::PrintToString(r);
    EXPECT_EQ(r.salida, "0\n");
    EXPECT_EQ(r.errores, "");
    EXPECT_TRUE(escribible(dir.en("a.txt")));
  }
}
