/*
 * Checks two patches of a Windows image's import section byte by byte: one adds a descriptor for
 * two pipe functions, the other puts a new function in an existing slot and adds a descriptor for
 * a second one. The tests take the .idata of a built image, patch it and compare fixed offsets,
 * where offset n stands for address 0x401000 + n. The death tests damage bytes or arguments and
 * expect exit status 1 with one exact message. Since imagen_windows_v110 also applies the patches
 * when its flags ask for them, direct calls start from flags that leave out the patch under test.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/zovezodid/pe/bytes_idata.h"
#include "tests/zovezodid/pe/casos_banderas.h"
#include "tests/zovezodid/pe/lector_pe.h"
#include "zovezodid/pe/banderas_uso.h"
#include "zovezodid/pe/imagen_windows_v110.h"
#include "zovezodid/pe/parches.h"

namespace {

using prueba_pe::descriptor;
using prueba_pe::hint_nombre;
using prueba_pe::ImagenPe;
using prueba_pe::le;
using zovezodid::BanderasUso;
using zovezodid::imagen_windows_v110;
using zovezodid::pe_parche_permisos;
using zovezodid::pe_parche_tuberias;
namespace uso = zovezodid::uso;

// The text is a regular expression anchored at both ends, so the message must be all of standard
// error. Without the final anchor "PE permisos: directorio" would also accept "PE permisos:
// directorio base".
std::string muerte(const std::string& mensaje) {
  return "^Quivrena: error de ejecucion: " + mensaje + "\n$";
}

// With these flags the .idata has the 4096 bytes the pipe patch demands, and no flag here triggers
// that patch.
constexpr BanderasUso kSockets110 = uso::sockets | uso::connect | uso::bind | uso::listen | uso::accept |
                                   uso::send | uso::recv | uso::sendto | uso::recvfrom | uso::sockets_110;

// The .idata of an image, as its raw data holds it.
std::string idata_de(BanderasUso b) { return ImagenPe(imagen_windows_v110("\xC3", b)).idata(); }

// Offsets where two strings of the same length differ, as [desde, hasta) runs.
std::vector<std::pair<size_t, size_t>> diferencias(const std::string& a, const std::string& b) {
  // Needs b to be at least as long as a. Differences at 3, 4 and 7 give [3, 5) and [7, 8).
  std::vector<std::pair<size_t, size_t>> r;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] == b[i]) continue;
    // The end is exclusive, so a last run ending at i touches this byte and grows.
    if (!r.empty() && r.back().second == i)
      r.back().second = i + 1;
    else
      r.emplace_back(i, i + 1);
  }
  return r;
}

// The range is half open. If s ends before hasta, substr returns fewer bytes and the comparison is
// false.
bool cero(const std::string& s, size_t desde, size_t hasta) {
  return s.substr(desde, hasta - desde) == std::string(hasta - desde, '\0');
}

TEST(ParcheTuberias, AgregaSuDescriptorEnLosHuecos) {
  const std::string antes = idata_de(kSockets110);
  ASSERT_EQ(antes.size(), 4096u);
  const std::string despues = pe_parche_tuberias(antes);
  ASSERT_EQ(despues.size(), 4096u);
  // Both tables point at the hint/name entries: 0x401788 is offset 1928 and 0x4017A0 is offset
  // 1952. The zero entry ends the table.
  const std::string tabla = le(0x401788, 8) + le(0x4017A0, 8) + le(0, 8);
  EXPECT_EQ(despues.substr(1880, 24), tabla);
  EXPECT_EQ(despues.substr(1904, 24), tabla);
  EXPECT_EQ(despues.substr(1928, 16), hint_nombre("PeekNamedPipe"));
  EXPECT_EQ(despues.substr(1952, 26), hint_nombre("SetNamedPipeHandleState"));
  // Sixth descriptor, at 2048 + 5 * 20. Its fields lead to the lookup table at 1904, the existing
  // "KERNEL32.dll" at 682 and the address table at 1880.
  EXPECT_EQ(despues.substr(2148, 20), descriptor(0x401770, 0x4012AA, 0x401758));
  EXPECT_TRUE(cero(despues, 1944, 1952));
  EXPECT_TRUE(cero(despues, 1978, 2048));
  // The 20 zero bytes after the new descriptor end the directory; without them a loader would read
  // on into whatever follows.
  EXPECT_TRUE(cero(despues, 2168, 2188));
  // Nothing else changes.
  for (const auto& [desde, hasta] : diferencias(antes, despues)) {
    const bool dentro = (desde >= 1880 && hasta <= 1978) || (desde >= 2148 && hasta <= 2168);
    EXPECT_TRUE(dentro) << desde << ".." << hasta;
  }
}

TEST(ParcheTuberias, UnaVezParaCualquieraDeSusBanderas) {
  const BanderasUso espera = kSockets110 | uso::espera_sockets, no_bloqueante = kSockets110 | uso::no_bloqueante,
                    ambas = espera | uso::no_bloqueante, getsockopt = espera | uso::getsockopt;
  // Any of these flags brings in the patch, and two together must not apply it twice: a second
  // pass would find its gaps occupied.
  const std::string a = idata_de(espera), b = idata_de(no_bloqueante), c = idata_de(ambas),
                    d = idata_de(getsockopt);
  // Apart from the 1.10 socket tables (from +3584 on) the results agree.
  EXPECT_EQ(a.substr(0, 3584), b.substr(0, 3584));
  EXPECT_EQ(a.substr(0, 3584), c.substr(0, 3584));
  EXPECT_EQ(a.substr(0, 3584), d.substr(0, 3584));
  EXPECT_EQ(b, c);
  EXPECT_EQ(a.substr(2148, 20), descriptor(0x401770, 0x4012AA, 0x401758));
  const ImagenPe img(imagen_windows_v110("\xC3", espera));
  // Seven entries of 20 bytes: six descriptors and the zero one.
  EXPECT_EQ(img.tamano_directorio(1), 140u);
  EXPECT_EQ(img.tamano_directorio(12), 3520u);
  // The section's raw data follows two blocks of 0x200 bytes, so its offset 1880 is 2904 in the
  // file.
  EXPECT_EQ(img.u64(0x200 + 0x200 + 1880), 0x401788u);
  EXPECT_EQ(img.u64(0x200 + 0x200 + 1888), 0x4017A0u);
}

TEST(ParcheTuberias, ByteDespuesDelHuecoNoImporta) {
  std::string s = idata_de(kSockets110);
  // The last byte the patch requires to be zero is 2187; this is the one after it.
  s[2188] = 1;
  EXPECT_EQ(pe_parche_tuberias(s).substr(2148, 20), descriptor(0x401770, 0x4012AA, 0x401758));
}

TEST(ParcheTuberiasMuerte, CadaComprobacion) {
  const std::string bien = idata_de(kSockets110);
  // Works on a copy, so each case starts from the good section with a single byte changed.
  auto con = [&bien](size_t o, char v) {
    std::string s = bien;
    s[o] = v;
    return s;
  };
  EXPECT_EXIT(pe_parche_tuberias(bien.substr(0, 4095)), testing::ExitedWithCode(1),
              muerte("PE: .idata no compatible"));
  EXPECT_EXIT(pe_parche_tuberias(bien + '\0'), testing::ExitedWithCode(1),
              muerte("PE: .idata no compatible"));
  EXPECT_EXIT(pe_parche_tuberias(con(682, 'k')), testing::ExitedWithCode(1), muerte("PE: DLL base"));
  // The name takes 682 to 693, so 694 is its terminating zero, which is compared too.
  EXPECT_EXIT(pe_parche_tuberias(con(694, '.')), testing::ExitedWithCode(1), muerte("PE: DLL base"));
  // Byte 19 is the last of a descriptor, the high byte of its address table field.
  for (size_t i = 0; i < 5; ++i)
    EXPECT_EXIT(pe_parche_tuberias(con(2048 + 20 * i + 19, 0x7F)), testing::ExitedWithCode(1),
                muerte("PE: descriptor base"))
        << "descriptor " << i;
  // First and last byte of each of the two gaps, [1880, 2048) and [2148, 2188).
  for (size_t o : {1880, 2047, 2148, 2187})
    EXPECT_EXIT(pe_parche_tuberias(con(o, 1)), testing::ExitedWithCode(1),
                muerte("PE: espacio reservado ocupado"))
        << o;
  // The checks run in order: the first failing one speaks.
  std::string dos = con(682, 'k');
  dos[2050] = 0x7F;
  EXPECT_EXIT(pe_parche_tuberias(dos), testing::ExitedWithCode(1), muerte("PE: DLL base"));
}

TEST(ParcheTuberiasMuerte, BanderasSinTablas110) {
  EXPECT_EXIT(imagen_windows_v110("\xC3", uso::espera_sockets), testing::ExitedWithCode(1),
              muerte("PE: descriptor base"));
  const BanderasUso ipv4 = uso::sockets | uso::recv | uso::no_bloqueante;
  EXPECT_EXIT(imagen_windows_v110("\xC3", ipv4), testing::ExitedWithCode(1),
              muerte("PE: descriptor base"));
}

// The new descriptor takes the place of the zero one that ended the directory, so nuevo is 2048 +
// tamano_dir - 20: 80 gives 2108 and 140 gives 2168.
struct CasoPermisos {
  const char* nombre;
  BanderasUso banderas;   // the stages before the patch
  uint32_t tamano_dir;    // directory size on entry
  size_t nuevo;           // offset of the new descriptor
};

std::vector<CasoPermisos> casos_permisos() {
  return {
      {"base", 0, 80, 2108},
      {"procesos", uso::procesos, 100, 2128},
      {"sockets", uso::sockets | uso::send, 120, 2148},
      {"tuberias", kSockets110 | uso::espera_sockets, 140, 2168},
  };
}

TEST(ParchePermisos, DescriptorAlFinalDelDirectorio) {
  for (const CasoPermisos& c : casos_permisos()) {
    std::string antes = idata_de(c.banderas);
    // The base section has 2048 bytes, but the new directory starts at offset 2048, so it needs
    // room first.
    if (antes.size() < 3072) antes.resize(3072, '\0');
    // Only the base directory still stands at the start of the section; the longer ones already
    // lie at offset 2048.
    const uint32_t rva = c.tamano_dir == 80 ? 0x401000 : 0x401800;
    const std::string despues = pe_parche_permisos(antes, rva, c.tamano_dir);
    ASSERT_EQ(despues.size(), antes.size()) << c.nombre;
    // The new entry takes 31 bytes over the old one's 21, and zeros fill the rest up to 208, where
    // the KERNEL32.dll address table begins.
    EXPECT_EQ(despues.substr(164, 44),
              hint_nombre("GetFileInformationByHandleEx") + std::string(13, '\0'))
        << c.nombre;
    EXPECT_EQ(despues.substr(1984, 29), hint_nombre("SetFileInformationByHandle")) << c.nombre;
    EXPECT_TRUE(cero(despues, 2013, 2016)) << c.nombre;
    const std::string tabla = le(0x4017C0, 8) + le(0, 8);
    EXPECT_EQ(despues.substr(2016, 16), tabla) << c.nombre;
    EXPECT_EQ(despues.substr(2032, 16), tabla) << c.nombre;
    EXPECT_EQ(despues.substr(c.nuevo, 20), descriptor(0x4017F0, 0x4012AA, 0x4017E0)) << c.nombre;
    EXPECT_TRUE(cero(despues, c.nuevo + 20, c.nuevo + 40)) << c.nombre;
    // Slot 24 keeps its entry, which now names the new function.
    EXPECT_EQ(despues.substr(400, 8), le(0x4010A4, 8)) << c.nombre;
    EXPECT_EQ(despues.substr(1296, 8), le(0x4010A4, 8)) << c.nombre;
    if (c.tamano_dir == 80) {
      // Three descriptors of 20 bytes are copied; the fourth place, at 2108, receives the new one.
      EXPECT_EQ(despues.substr(2048, 60), antes.substr(0, 60));
      EXPECT_EQ(despues.substr(0, 80), antes.substr(0, 80));  // the old one stays
    }
    for (const auto& [desde, hasta] : diferencias(antes, despues)) {
      const bool dentro = (desde >= 164 && hasta <= 208) || (desde >= 1984 && hasta <= 2048) ||
                          (desde >= 2048 && hasta <= c.nuevo + 20);
      EXPECT_TRUE(dentro) << c.nombre << " " << desde << ".." << hasta;
    }
  }
}

TEST(ParchePermisos, EnLaImagenTrasElParcheDeTuberias) {
  const BanderasUso b = kSockets110 | uso::espera_sockets | uso::permisos;
  const ImagenPe img(imagen_windows_v110("\xC3", b));
  EXPECT_EQ(img.rva_directorio(1), 0x401800u);
  // The pipe patch leaves 140 bytes and this one adds a descriptor, which lands on the earlier
  // terminator at 2168.
  EXPECT_EQ(img.tamano_directorio(1), 160u);
  EXPECT_EQ(img.secciones()[1].tamano_virtual, 4096u);
  EXPECT_EQ(img.idata().substr(2168, 20), descriptor(0x4017F0, 0x4012AA, 0x4017E0));
}

TEST(ParchePermisosMuerte, CadaComprobacion) {
  std::string base = idata_de(0);
  base.resize(3072, '\0');
  // Its directory has already moved to 0x401800 with 100 bytes, which reaches the checks the base
  // directory cannot.
  const std::string extendida = idata_de(uso::procesos);
  auto con = [](std::string s, size_t o, char v) {
    s.replace(o, 1, 1, v);
    return s;
  };
  struct Caso {
    std::string idata;
    int64_t rva, tamano;
    const char* mensaje;
  };
  // Paired offsets are the edges of what a check covers: the old entry ends with its zero at 184,
  // the free bytes run from 185 to 207, and 400 and 1303 fall in the two copies of slot 24. For
  // the 100-byte directory the new descriptor and its terminator would fill 2128 to 2167. Byte 79
  // belongs to the old zero descriptor, and copying it to 2127 makes the new place look occupied.
  const Caso casos[] = {
      {base.substr(0, 2048), 0x401000, 80, "PE permisos: tamano"},
      {base + '\0', 0x401000, 80, "PE permisos: tamano"},
      {con(base, 170, 'X'), 0x401000, 80, "PE permisos: nombre antiguo"},
      {con(base, 184, 'X'), 0x401000, 80, "PE permisos: nombre antiguo"},
      {con(base, 185, 1), 0x401000, 80, "PE permisos: nombre ocupado"},
      {con(base, 207, 1), 0x401000, 80, "PE permisos: nombre ocupado"},
      {con(base, 400, 0), 0x401000, 80, "PE permisos: IAT anterior"},
      {con(base, 1303, 1), 0x401000, 80, "PE permisos: IAT anterior"},
      {con(base, 1984, 1), 0x401000, 80, "PE permisos: espacio ocupado"},
      {con(base, 2047, 1), 0x401000, 80, "PE permisos: espacio ocupado"},
      {base, 0x401000, 100, "PE permisos: directorio base"},
      {con(base, 2147, 1), 0x401000, 80, "PE permisos: directorio base"},
      {base, 0x401400, 80, "PE permisos: directorio"},
      {extendida, 0x401801, 100, "PE permisos: directorio"},
      {extendida, 0x401800, 160, "PE permisos: longitud directorio"},
      {extendida, 0x401800, 90, "PE permisos: longitud directorio"},
      {con(extendida, 2128, 1), 0x401800, 100, "PE permisos: descriptor ocupado"},
      {con(extendida, 2167, 1), 0x401800, 100, "PE permisos: descriptor ocupado"},
      // After the copy the check looks at the copied zero descriptor.
      {con(base, 79, 1), 0x401000, 80, "PE permisos: descriptor ocupado"},
      // The first failing check speaks.
      {con(con(base, 185, 1), 2047, 1), 0x401234, 7, "PE permisos: nombre ocupado"},
  };
  for (const Caso& c : casos)
    EXPECT_EXIT(pe_parche_permisos(c.idata, c.rva, c.tamano), testing::ExitedWithCode(1),
                muerte(c.mensaje))
        << c.mensaje;
}

}  // namespace
