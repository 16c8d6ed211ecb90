/*
 * Builds PE images with the older builders and reads the bytes back through ImagenPe, comparing
 * headers, imports, symbols and padding with values held here or in the CasoAntiguo table. Some
 * tests walk the whole case list, while others pick builders by name to pin down addresses or
 * differences that belong to them. Input code comes from a repeating byte pattern, an empty string
 * or a run of one byte, depending on what is measured. The last two tests skip the parser and
 * compare the files of two builders byte by byte, so a change in layout shows up as an exact
 * offset.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/zovezodid/pe/casos_antiguos.h"
#include "tests/zovezodid/pe/lector_pe.h"
#include "zovezodid/pe/imagenes_antiguas.h"
#include "zovezodid/tabla_arena.h"
#include "zovezodid/tabla_importaciones.h"

namespace {

using prueba_pe::CasoAntiguo;
using prueba_pe::ImagenPe;
using prueba_pe::ImportacionPe;

// The pattern steps by 7 modulo 256, so it runs 1, 8, 15... and repeats only after 256 bytes.
// Shifted or truncated code therefore does not compare equal by accident, as it could with a
// constant fill.
std::string codigo_de(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s.push_back(static_cast<char>(i * 7 + 1));
  return s;
}

// The range is half open, [desde, hasta), and an empty one counts as zero. Nothing checks the
// bounds, so callers must make sure that hasta does not exceed the size of the string.
bool ceros(const std::string& s, size_t desde, size_t hasta) {
  return std::all_of(s.begin() + static_cast<long>(desde), s.begin() + static_cast<long>(hasta),
                     [](char c) { return c == '\0'; });
}

TEST(ImagenesAntiguas, CabecerasYSecciones) {
  for (const CasoAntiguo& c : prueba_pe::casos_antiguos()) {
    SCOPED_TRACE(c.nombre);
    // 1000 bytes of code round up to two 512-byte file blocks, hence the 1024 in the size below
    // and the .idata content at 0x600 (512 + 1024).
    const ImagenPe img(c.construir(codigo_de(1000)));
    ASSERT_EQ(img.error(), "");
    ASSERT_EQ(img.bytes().size(), 512u + 1024 + c.crudo_idata);
    EXPECT_EQ(img.bytes().substr(0, 2), "MZ");
    EXPECT_TRUE(ceros(img.bytes(), 2, 60));
    EXPECT_EQ(img.u32(60), 128u);
    EXPECT_TRUE(ceros(img.bytes(), 64, 128));
    EXPECT_EQ(img.bytes().substr(128, 4), std::string("PE\0\0", 4));
    // Offsets are absolute in the file. The PE signature sits at 128, the file header at 132 and
    // the optional header at 152; its 240 bytes end at 392, where the section table begins.
    const std::vector<std::pair<size_t, uint64_t>> campos16 = {
        {132, 0x8664}, {134, 3}, {148, 240}, {150, 0x23}, {152, 0x20B}, {154, 0},
        {192, 6},      {194, 0}, {196, 0},   {198, 0},    {200, 6},     {202, 0},
        {220, 3},      {222, 0x100}};
    for (auto [o, v] : campos16) EXPECT_EQ(img.u16(o), v) << "offset " << o;
    const std::vector<std::pair<size_t, uint64_t>> campos32 = {
        {136, 0},      {140, 0},       {144, 0},           {156, 1024},
        {160, c.crudo_idata},          {164, c.arena},     {168, 0x1000},
        {172, 0x1000}, {184, 0x1000},  {188, 0x200},       {204, 0},
        {208, 0x402000 + c.arena},     {212, 0x200},       {216, 0},
        {256, 0},      {260, 16}};
    for (auto [o, v] : campos32) EXPECT_EQ(img.u32(o), v) << "offset " << o;
    const std::vector<std::pair<size_t, uint64_t>> campos64 = {
        {176, 0x140000000}, {224, 0x800000}, {232, 0x400000}, {240, 0x100000}, {248, 0x1000}};
    for (auto [o, v] : campos64) EXPECT_EQ(img.u64(o), v) << "offset " << o;
    // Directory 1 is the import table and 12 the import address table. The other fourteen must be
    // zero in both address and size.
    for (int i = 0; i < 16; ++i) {
      const uint32_t rva = i == 1 ? 0x401000 : i == 12 ? 0x4010D0 : 0;
      const uint32_t tam = i == 1 ? c.directorio_importacion : i == 12 ? c.directorio_iat : 0;
      EXPECT_EQ(img.rva_directorio(i), rva) << "directory " << i;
      EXPECT_EQ(img.tamano_directorio(i), tam) << "directory " << i;
    }
    ASSERT_EQ(img.secciones().size(), 3u);
    // .arena has raw size and pointer 0: it takes address space but no bytes in the file, which is
    // why the file size above does not include it.
    const std::vector<prueba_pe::SeccionPe> esperadas = {
        {".text", 0x400000, 0x1000, 1024, 0x200, 0x60000020},
        {".idata", c.virtual_idata, 0x401000, c.crudo_idata, 0x600, 0xC0000040},
        {".arena", c.arena, 0x402000, 0, 0, 0xC0000080}};
    // Three headers of 40 bytes from offset 392 end exactly at 512, where the code starts.
    for (size_t i = 0; i < 3; ++i) {
      const auto& s = img.secciones()[i];
      const auto& e = esperadas[i];
      EXPECT_EQ(s.nombre, e.nombre);
      EXPECT_EQ(s.tamano_virtual, e.tamano_virtual) << e.nombre;
      EXPECT_EQ(s.direccion_virtual, e.direccion_virtual) << e.nombre;
      EXPECT_EQ(s.tamano_crudo, e.tamano_crudo) << e.nombre;
      EXPECT_EQ(s.puntero_crudo, e.puntero_crudo) << e.nombre;
      EXPECT_EQ(s.caracteristicas, e.caracteristicas) << e.nombre;
    }
    // Section headers: 12 zero bytes after PointerToRawData, the rest of the
    // headers zero.
    for (size_t s = 392; s < 512; s += 40) EXPECT_TRUE(ceros(img.bytes(), s + 24, s + 36));
  }
}

TEST(ImagenesAntiguas, ImportacionesDescriptoresYSlots) {
  for (const CasoAntiguo& c : prueba_pe::casos_antiguos()) {
    SCOPED_TRACE(c.nombre);
    const ImagenPe img(c.construir(codigo_de(1000)));
    ASSERT_EQ(img.error(), "");
    EXPECT_EQ(img.descriptores(), c.descriptores);
    std::vector<ImportacionPe> leidas = img.importaciones();
    // Hint/name entries: even, hint 0, inside the section's content and
    // apart from one another.
    std::vector<std::pair<uint32_t, uint32_t>> ocupados;
    for (ImportacionPe& imp : leidas) {
      EXPECT_EQ(imp.rva_nombre % 2, 0u) << imp.funcion;
      EXPECT_GE(imp.rva_nombre, 0x401000u) << imp.funcion;
      // An entry is a 2-byte hint, the name and its terminating zero, hence the 3. "Sleep" takes 2
      // + 5 + 1 = 8 bytes.
      const uint32_t fin = imp.rva_nombre + static_cast<uint32_t>(imp.funcion.size()) + 3;
      EXPECT_LE(fin, 0x401000 + c.virtual_idata) << imp.funcion;
      const int64_t o = img.desplazamiento(imp.rva_nombre);
      ASSERT_GE(o, 0) << imp.funcion;
      EXPECT_EQ(img.u16(static_cast<size_t>(o)), 0u) << imp.funcion;
      ocupados.push_back({imp.rva_nombre, fin});
      // The position has been checked on its own by now, so it is cleared and the list comparison
      // after the loop covers only the remaining fields. That comparison must stay after the loop.
      imp.rva_nombre = 0;
    }
    std::sort(ocupados.begin(), ocupados.end());
    // Once sorted by start, checking neighbours is enough to rule out any overlap. Ends are
    // exclusive, so entries that touch are accepted.
    for (size_t i = 1; i < ocupados.size(); ++i)
      EXPECT_LE(ocupados[i - 1].second, ocupados[i].first);
    EXPECT_EQ(leidas, prueba_pe::importaciones_antiguas(c));
    // Nothing after the content of .idata.
    const std::string idata = img.idata();
    ASSERT_EQ(idata.size(), c.crudo_idata);
    EXPECT_TRUE(ceros(idata, c.virtual_idata, c.crudo_idata));
    // A descriptor takes 20 bytes, and the table must be closed by an all-zero one right after the
    // last.
    EXPECT_TRUE(ceros(idata, 20 * (c.descriptores.size()), 20 * (c.descriptores.size() + 1)));
  }
}

// The fixed symbols the drivers bind for each builder are its image's own: one
// for every slot it imports, at that slot, and one for every arena object that
// fits in its .arena. ImagenAntigua names the builders in the same order.
TEST(ImagenesAntiguas, SimbolosFijosDeCadaConstructor) {
  const auto& casos = prueba_pe::casos_antiguos();
  for (size_t k = 0; k < casos.size(); ++k) {
    const CasoAntiguo& c = casos[k];
    SCOPED_TRACE(c.nombre);
    // The position in the case list becomes the enumerator, so both orders must change together.
    // The byte comparison that follows catches a mismatch before the symbols are compared.
    const auto imagen = static_cast<zovezodid::ImagenAntigua>(k);
    const std::string bytes = c.construir(codigo_de(100));
    EXPECT_EQ(zovezodid::imagen_windows_antigua(imagen, codigo_de(100)), bytes);
    const ImagenPe img(bytes);
    std::map<std::string, int64_t> esperados;
    for (const ImportacionPe& imp : img.importaciones()) {
      const auto fila = std::find_if(std::begin(zovezodid::kImportaciones), std::end(zovezodid::kImportaciones),
                                     [&](const auto& f) { return f.funcion == imp.funcion; });
      ASSERT_NE(fila, std::end(zovezodid::kImportaciones)) << imp.funcion;
      // Symbol values count from the start of .text, at RVA 0x1000. The slot at RVA 0x4010E0
      // therefore has the value 0x4000E0, and .arena, at RVA 0x402000, starts at 0x401000.
      esperados[std::string(fila->simbolo)] = imp.rva_slot - 0x1000;
    }
    // An object counts only if it fits whole; one that ends exactly at the end of .arena is
    // included.
    for (const zovezodid::ObjetoArena& o : zovezodid::kObjetosArena)
      if (o.desplazamiento + o.tamano <= c.arena) esperados[std::string(o.simbolo)] = 0x401000 + o.desplazamiento;
    std::map<std::string, int64_t> dados;
    for (const zovezodid::SimboloFijo& s : zovezodid::simbolos_imagen_antigua(imagen))
      dados[std::string(s.nombre)] = s.valor;
    EXPECT_EQ(dados, esperados);
  }
}

// Hint/name RVAs that the layouts name outright.
TEST(ImagenesAntiguas, EntradasNombradas) {
  struct Entrada {
    const char* builder;
    const char* funcion;
    uint32_t rva_nombre;
  };
  // In v13, CreateDirectoryW at 0x4012D0 takes 2 + 16 + 1 = 19 bytes and ends at 0x4012E3, so
  // DeleteFileW starts at the even address 0x4012E4.
  const std::vector<Entrada> entradas = {
      {"etapa5e", "GetStdHandle", 0x401190},       {"etapa5e", "GetFinalPathNameByHandleW", 0x401278},
      {"etapa5e", "CommandLineToArgvW", 0x401294}, {"v13", "CreateDirectoryW", 0x4012D0},
      {"v13", "DeleteFileW", 0x4012E4},            {"v13", "RemoveDirectoryW", 0x4012F4},
      {"v14a", "MoveFileExW", 0x40130C},           {"v14b", "GetFileAttributesExW", 0x401050},
      {"v14c", "GetStdHandle", 0x401424},          {"v15a", "SetFileAttributesW", 0x4010A4},
      {"v15d", "WriteFile", 0x401320},             {"v15d", "FlushFileBuffers", 0x401358},
      {"v16a", "MultiByteToWideChar", 0x401370},   {"v16a", "Sleep", 0x4013F8},
      {"v16b", "CreateFileW", 0x401580},           {"v16b", "FreeEnvironmentStringsW", 0x4015C0},
      {"v16c", "ReadFile", 0x401620},              {"v16c", "SetCurrentDirectoryW", 0x401650},
      {"v16d", "GetComputerNameW", 0x401670},      {"v16d", "RtlGetVersion", 0x4016C0},
  };
  for (const Entrada& e : entradas) {
    const auto& casos = prueba_pe::casos_antiguos();
    const auto c = std::find_if(casos.begin(), casos.end(),
                                [&](const CasoAntiguo& x) { return std::string(x.nombre) == e.builder; });
    ASSERT_NE(c, casos.end());
    // Empty code is enough here, because .idata keeps its RVA 0x401000 whatever the length of the
    // code.
    const ImagenPe img(c->construir(""));
    // Without this flag a function missing from the imports would pass, since nothing would be
    // compared.
    bool visto = false;
    for (const ImportacionPe& imp : img.importaciones())
      if (imp.funcion == e.funcion) {
        visto = true;
        EXPECT_EQ(imp.rva_nombre, e.rva_nombre) << e.builder << " " << e.funcion;
      }
    EXPECT_TRUE(visto) << e.builder << " " << e.funcion;
  }
}

TEST(ImagenesAntiguas, LongitudesDelCodigo) {
  for (const CasoAntiguo& c : prueba_pe::casos_antiguos()) {
    SCOPED_TRACE(c.nombre);
    // The content of .idata must not depend on the code length, so one copy taken with empty code
    // serves for every size below.
    const std::string referencia = ImagenPe(c.construir("")).idata();
    for (size_t n : {size_t{0}, size_t{1}, size_t{511}, size_t{512}, size_t{513}, size_t{1000},
                     size_t{4194304}}) {
      const std::string codigo = codigo_de(n);
      const std::string f = c.construir(codigo);
      // Rounds up to whole 512-byte blocks: 0 stays 0, 1 and 512 give 512, 513 gives 1024. The
      // largest size, 4194304, is already a multiple and fills the whole virtual size of .text.
      const size_t t = (n + 511) / 512 * 512;
      ASSERT_EQ(f.size(), 512 + t + c.crudo_idata) << n;
      const ImagenPe img(f);
      EXPECT_EQ(img.u32(156), t) << n;
      EXPECT_EQ(img.secciones()[0].tamano_crudo, t) << n;
      EXPECT_EQ(img.secciones()[1].puntero_crudo, 512 + t) << n;
      EXPECT_EQ(f.compare(512, n, codigo), 0) << n;
      EXPECT_TRUE(ceros(f, 512 + n, 512 + t)) << n;
      EXPECT_EQ(f.substr(512 + t), referencia) << n;
    }
  }
}

TEST(ImagenesAntiguas, CodigoExcesivo) {
  // One byte over the 0x400000 reserved for .text; .idata follows directly at 0x401000, leaving no
  // room to grow. The builder ends the process, so each case runs as a death test in a child and
  // the loop can go on.
  const std::string codigo(4194305, '\x90');
  for (const CasoAntiguo& c : prueba_pe::casos_antiguos())
    EXPECT_EXIT(c.construir(codigo), testing::ExitedWithCode(1),
                "^Quivrena: error de ejecucion: Windows: codigo excesivo\n$")
        << c.nombre;
}

// Differences between neighbouring builders, byte by byte.
std::vector<size_t> diferencias(const std::string& a, const std::string& b) {
  std::vector<size_t> d;
  // Only the common length is compared, so callers assert equal sizes first.
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
    if (a[i] != b[i]) d.push_back(i);
  return d;
}

TEST(ImagenesAntiguas, V15cSoloAgrandaLaArena) {
  const std::string codigo = codigo_de(700);
  const std::string a = zovezodid::imagen_windows_v15a(codigo);
  const std::string c = zovezodid::imagen_windows_v15c(codigo);
  ASSERT_EQ(a.size(), c.size());
  std::vector<size_t> campos;
  // Offsets are reduced to the start of their 4-byte field, so 165 becomes 164. They arrive in
  // ascending order, which lets unique leave one entry per field.
  for (size_t o : diferencias(a, c)) campos.push_back(o / 4 * 4);
  campos.erase(std::unique(campos.begin(), campos.end()), campos.end());
  // The fields are SizeOfUninitializedData, SizeOfImage and the virtual size of .arena, the last
  // at 392 + 2 * 40 + 8 = 480.
  EXPECT_EQ(campos, (std::vector<size_t>{164, 208, 480}));
}

TEST(ImagenesAntiguas, V14bAnadeSoloElSlot20) {
  const std::string a = zovezodid::imagen_windows_v14a("");
  const std::string b = zovezodid::imagen_windows_v14b("");
  ASSERT_EQ(a.size(), b.size());
  for (size_t o : diferencias(a, b)) {
    // With empty code .idata starts at file offset 512. A difference inside the headers would wrap
    // to a huge unsigned value and fail all three ranges.
    const size_t i = o - 512;
    // The hint/name entry of GetFileAttributesExW takes 2 + 20 + 1 = 23 bytes from 80. Slot 20 of
    // the address table is at 208 + 20 * 8 = 368, and its lookup-table twin is at 960.
    EXPECT_TRUE((i >= 80 && i < 103) || (i >= 368 && i < 376) || (i >= 960 && i < 968)) << i;
  }
  const std::string idata = b.substr(512);
  EXPECT_EQ(idata.substr(368, 8), idata.substr(960, 8));
  // Little-endian start of RVA 0x401050, which is .idata plus 80, where the new hint/name entry
  // begins.
  EXPECT_EQ(static_cast<unsigned char>(idata[368]), 0x50);
  EXPECT_EQ(static_cast<unsigned char>(idata[369]), 0x10);
  EXPECT_EQ(static_cast<unsigned char>(idata[370]), 0x40);
}

}  // namespace
