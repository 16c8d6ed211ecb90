/*
 * Builds whole Windows images for many flag sets, reads them back with ImagenPe and compares
 * headers, import tables, arena and file bytes with expected values. The expected .idata figures
 * come in two steps: valores_sin_parches gives the state after the processes and sockets stage,
 * and valores_de_cabecera applies what the patches change on top. Several tests walk every set of
 * banderas_validas and print describir(b) on failure, to tell which set broke. The others fix
 * chosen rows, single header fields, code lengths, over-long code and building inside the code's
 * own block.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/zovezodid/pe/casos_banderas.h"
#include "tests/zovezodid/pe/lector_pe.h"
#include "zovezodid/pe/banderas_uso.h"
#include "zovezodid/pe/idata.h"
#include "zovezodid/pe/imagen_windows_v110.h"
#include "zovezodid/tabla_arena.h"
#include "zovezodid/tabla_importaciones.h"

namespace {

using prueba_pe::banderas_validas;
using prueba_pe::describir;
using prueba_pe::ImagenPe;
using prueba_pe::tiene;
using zovezodid::BanderasUso;
using zovezodid::imagen_windows_v110;
namespace uso = zovezodid::uso;

// The .idata virtual and raw sizes, the place and size of the import directory and the size of the
// IAT directory. They are compared as one value, so a single failure prints all five.
struct Valores {
  int64_t longitud, crudo, rva_directorio, tamano_directorio, tamano_iat;
  bool operator==(const Valores&) const = default;
};

// Only the RVA is printed in hexadecimal; std::dec puts the stream back before the sizes that
// follow.
std::ostream& operator<<(std::ostream& os, const Valores& v) {
  return os << "{longitud " << v.longitud << ", crudo " << v.crudo << ", directorio 0x" << std::hex
            << v.rva_directorio << std::dec << "/" << v.tamano_directorio << ", iat "
            << v.tamano_iat << "}";
}

// .idata after the processes and sockets stage, before the patches: the
// row of the highest flag that holds.
Valores valores_sin_parches(BanderasUso b) {
  struct Fila {
    bool cond;
    Valores v;
  };
  // The order of the rows is the logic, since the first one that holds wins: sockets with send
  // skips the rows down to recv and takes 3083 bytes. Each raw size is the length rounded up to
  // 512, here 3584. Directory sizes count 20 bytes per descriptor and the zero one, so 120 means
  // five imported DLLs.
  const Fila filas[] = {
      {tiene(b, uso::getsockopt), {4069, 4096, 0x401800, 120, 3544}},
      {tiene(b, uso::shutdown), {4043, 4096, 0x401800, 120, 3536}},
      {tiene(b, uso::no_bloqueante), {4030, 4096, 0x401800, 120, 3528}},
      {tiene(b, uso::espera_sockets), {4010, 4096, 0x401800, 120, 3520}},
      {tiene(b, uso::sockets_110), {3976, 4096, 0x401800, 120, 3512}},
      {tiene(b, uso::recvfrom), {3384, 3584, 0x401800, 120, 2632}},
      {tiene(b, uso::sendto), {3211, 3584, 0x401800, 120, 2624}},
      {tiene(b, uso::recv), {3211, 3584, 0x401800, 120, 2616}},
      {tiene(b, uso::send), {3083, 3584, 0x401800, 120, 2600}},
      {tiene(b, uso::accept), {3065, 3072, 0x401800, 120, 2592}},
      {tiene(b, uso::listen), {3053, 3072, 0x401800, 120, 2584}},
      {tiene(b, uso::bind), {3027, 3072, 0x401800, 120, 2576}},
      {tiene(b, uso::connect), {3018, 3072, 0x401800, 120, 2568}},
      {tiene(b, uso::sockets), {2925, 3072, 0x401800, 120, 2560}},
      {tiene(b, uso::senales), {2659, 3072, 0x401800, 100, 2088}},
      {tiene(b, uso::tuberias), {2605, 3072, 0x401800, 100, 2072}},
      {tiene(b, uso::procesos), {2589, 3072, 0x401800, 100, 2064}},
      {true, {1878, 2048, 0x401000, 80, 304}},
  };
  // The last row holds for any set, so the search ends there at the latest and the empty result is
  // not reached.
  for (const Fila& f : filas)
    if (f.cond) return f.v;
  return {};
}

// What the headers show: the pipe patch fills .idata to 4096 bytes and
// grows the directory to 140; the permissions patch fills it to at least
// 3072 bytes, moves the directory to 0x401800 and adds a descriptor.
Valores valores_de_cabecera(BanderasUso b) {
  Valores v = valores_sin_parches(b);
  // Either flag is enough, because tiene asks for some flag of the mask. The size is set rather
  // than added to, so this step must come before the permissions one, which adds 20: both together
  // give 160.
  if (tiene(b, uso::espera_sockets | uso::no_bloqueante)) {
    v.longitud = 4096;
    v.tamano_directorio = 140;
  }
  // With permisos alone the base row 1878/2048 becomes 3072/3072, the directory 80 + 20 = 100 and
  // the IAT 1824. With procesos as well the directory is 100 + 20 = 120 and the IAT stays at 2064,
  // which is already larger.
  if (tiene(b, uso::permisos)) {
    v.crudo = std::max<int64_t>(v.crudo, 3072);
    v.longitud = v.crudo;
    v.rva_directorio = 0x401800;
    v.tamano_directorio += 20;
    v.tamano_iat = std::max<int64_t>(v.tamano_iat, 1824);
  }
  return v;
}

// One page is added when any of the four groups is used and a second one for sockets. Sockets
// alone thus give 0x4003000 + 0x2000 = 0x4005000, and with arena_128 0x8005000.
int64_t arena_esperada(BanderasUso b) {
  return (tiene(b, uso::arena_128) ? 0x8003000 : 0x4003000) +
         (tiene(b, uso::procesos | uso::tuberias | uso::senales | uso::sockets) ? 0x1000 : 0) +
         (tiene(b, uso::sockets) ? 0x1000 : 0);
}

Valores valores_leidos(const ImagenPe& img) {
  // For a missing section the -1 takes the unsigned type of the other branch and becomes
  // 0xFFFFFFFF, a size that no expected row has, so the comparison fails without reading a null
  // pointer.
  const prueba_pe::SeccionPe* s = img.seccion(".idata");
  return {s ? s->tamano_virtual : -1, s ? s->tamano_crudo : -1, img.rva_directorio(1),
          img.tamano_directorio(1), img.tamano_directorio(12)};
}

// Runs the stage on its own, with no image around it, so that a failure here points at the stage
// and not at the patches or the header writer.
TEST(ImagenBanderas, EtapaDeProcesosYSocketsPorBanderaMasAlta) {
  for (BanderasUso b : banderas_validas()) {
    if (tiene(b, uso::permisos | uso::arena_128)) continue;  // neither acts on this stage
    const zovezodid::pe::EstadoIdata e =
        zovezodid::pe::idata_procesos_sockets(zovezodid::pe::idata_base(), b);
    const Valores v{static_cast<int64_t>(e.idata.size()), e.tamano_crudo, e.rva_directorio,
                    e.tamano_directorio, e.tamano_iat};
    EXPECT_EQ(v, valores_sin_parches(b)) << describir(b);
  }
}

TEST(ImagenBanderas, CabecerasYArenaParaCadaJuegoValido) {
  // 1000 bytes of code take 1024 in the file, which is the 1024 in the file size checked below.
  const std::string codigo(1000, '\x90');
  for (BanderasUso b : banderas_validas()) {
    const ImagenPe img(imagen_windows_v110(codigo, b));
    const Valores v = valores_de_cabecera(b);
    EXPECT_EQ(valores_leidos(img), v) << describir(b);
    // This header word is the size of initialised data; it counts the raw size of .idata and
    // leaves the code out.
    EXPECT_EQ(img.u32(0xA0), static_cast<uint64_t>(v.crudo)) << describir(b);
    EXPECT_EQ(img.rva_directorio(12), 0x4010D0u) << describir(b);
    const int64_t arena = arena_esperada(b);
    EXPECT_EQ(img.u32(0xA4), static_cast<uint64_t>(arena)) << describir(b);
    // The image ends where .arena does, and .arena starts at 0x402000: with no flags, 0x402000 +
    // 0x4003000 = 0x4405000.
    EXPECT_EQ(img.u32(0xD0), static_cast<uint64_t>(0x402000 + arena)) << describir(b);
    ASSERT_EQ(img.secciones().size(), 3u);
    EXPECT_EQ(img.secciones()[2].tamano_virtual, arena) << describir(b);
    EXPECT_EQ(img.bytes().size(), static_cast<size_t>(0x200 + 1024 + v.crudo)) << describir(b);
  }
}

// Marks the bytes [rva, rva + n) of .idata.
void marcar(std::vector<bool>& marcados, uint32_t rva, size_t n) {
  // Positions outside the vector are skipped; an rva below 0x401000 wraps to a huge unsigned
  // offset and is skipped too.
  for (size_t i = 0; i < n; ++i)
    if (rva - 0x401000 + i < marcados.size()) marcados[rva - 0x401000 + i] = true;
}

TEST(ImagenBanderas, ImportacionesYSlotsParaCadaJuegoValido) {
  for (BanderasUso b : banderas_validas()) {
    const ImagenPe img(imagen_windows_v110("\xC3", b));
    // A reading error leaves the lists cut short, so the comparisons below make sense only without
    // one.
    ASSERT_EQ(img.error(), "") << describir(b);
    EXPECT_EQ(img.descriptores(), prueba_pe::descriptores_esperados(b)) << describir(b);
    EXPECT_EQ(img.importaciones(), prueba_pe::importaciones_esperadas(b)) << describir(b);
    // Each hint/name entry starts with a 16-bit hint, which the image leaves at zero.
    for (const auto& imp : img.importaciones())
      EXPECT_EQ(img.u16(static_cast<size_t>(img.desplazamiento(imp.rva_nombre))), 0u)
          << describir(b) << " " << imp.funcion;

    // The IAT directory covers every address table, its zero entry included,
    // once the import directory has left the base place.
    if (img.rva_directorio(1) == 0x401800) {
      const uint32_t fin_iat = img.rva_directorio(12) + img.tamano_directorio(12);
      for (const prueba_pe::DescriptorPe& d : img.descriptores()) {
        // Walks to the zero entry that ends the table; that entry takes 8 bytes more, hence fin +
        // 8 in the check.
        uint32_t fin = d.tabla;
        while (img.u64(static_cast<size_t>(img.desplazamiento(fin)))) fin += 8;
        EXPECT_LE(fin + 8, fin_iat) << describir(b);
        EXPECT_GE(d.tabla, 0x4010D0u) << describir(b);
      }
    }
  }
}

// The layout the generator binds its symbols from is the file's: it gives
// every import the slot the file fills with that function and no other import
// a slot (slot 24 keeps its symbol's place when the permission patch gives it
// another function), an arena object a place exactly when it fits in .arena,
// and an image equal to the one of its flags.
TEST(ImagenBanderas, LaDisposicionEsLaDeLaImagen) {
  // The two overloads must agree first: one takes the layout, the other the flags. After that,
  // reading one file is enough to judge the layout of that set.
  for (BanderasUso b : banderas_validas()) {
    const zovezodid::pe::DisposicionV110 d = zovezodid::pe::disposicion_v110(b);
    const std::string bytes = imagen_windows_v110("\xC3", d);
    EXPECT_EQ(bytes, imagen_windows_v110("\xC3", b)) << describir(b);
    const ImagenPe img(bytes);
    // Keyed by function name, so a function that the file does not import is not found, and its
    // expected slot is 0.
    std::map<std::string, int64_t> ranuras;
    for (const prueba_pe::ImportacionPe& imp : img.importaciones()) ranuras[imp.funcion] = imp.rva_slot;
    for (const zovezodid::FilaImportacion& f : zovezodid::kImportaciones) {
      std::string funcion(f.funcion);
      // The search goes by the name in the file, so this row has to look for the function that
      // really fills the slot under permisos.
      if (f.simbolo == "iat_setattr" && tiene(b, uso::permisos)) funcion = "GetFileInformationByHandleEx";
      const auto r = ranuras.find(funcion);
      EXPECT_EQ(d.ranura(f), r == ranuras.end() ? 0 : r->second) << describir(b) << " " << f.simbolo;
    }
    const int64_t arena = img.secciones()[2].tamano_virtual;
    // Under arena_128 the objects from 0x4000000 on move up by another 0x4000000 and the lower
    // ones stay: an offset of 0x4001000 becomes 0x8001000, at RVA 0x8403000.
    const int64_t ampliacion = tiene(b, uso::arena_128) ? 0x4000000 : 0;
    for (size_t i = 0; i < std::size(zovezodid::kObjetosArena); ++i) {
      const zovezodid::ObjetoArena& o = zovezodid::kObjetosArena[i];
      const int64_t desplazamiento = o.desplazamiento + (o.desplazamiento >= 0x4000000 ? ampliacion : 0);
      // An object that ends exactly at the end of the arena still fits; one that goes a byte
      // beyond has no place and must give 0.
      const bool cabe = desplazamiento + o.tamano <= arena;
      EXPECT_EQ(d.objeto(i), cabe ? 0x402000 + desplazamiento : 0) << describir(b) << " " << o.simbolo;
    }
  }
}

// Marks every byte of .idata that the headers lead to, then the known leftovers, and fails if an
// unmarked byte is not zero. Data written to the wrong place, or left over by a stage, shows up as
// a stray byte.
TEST(ImagenBanderas, NadaMasQueLoQueElCargadorLee) {
  for (BanderasUso b : banderas_validas()) {
    if (tiene(b, uso::arena_128)) continue;  // acts on the arena only
    const ImagenPe img(imagen_windows_v110("\xC3", b));
    const std::string idata = img.idata();
    std::vector<bool> marcados(idata.size(), false);
    marcar(marcados, img.rva_directorio(1), img.tamano_directorio(1));
    for (const prueba_pe::DescriptorPe& d : img.descriptores()) {
      const size_t nombre = d.nombre - 0x401000;
      // The + 1 takes in the zero byte that ends the DLL name.
      marcar(marcados, d.nombre, idata.find('\0', nombre) - nombre + 1);
      // Counts the entries before the zero one. The lookup table must have the same length and
      // content, so both are marked and compared with n + 1 entries, the zero included.
      size_t n = 0;
      while (img.u64(static_cast<size_t>(img.desplazamiento(d.tabla + 8 * n)))) ++n;
      marcar(marcados, d.tabla, 8 * (n + 1));
      marcar(marcados, d.busqueda, 8 * (n + 1));
      EXPECT_EQ(idata.substr(d.busqueda - 0x401000, 8 * (n + 1)),
                idata.substr(d.tabla - 0x401000, 8 * (n + 1)))
          << describir(b);
    }
    // Two bytes of hint, the name and its final zero: 3 more than the length of the name, so
    // "ExitProcess" marks 14.
    for (const auto& imp : img.importaciones()) marcar(marcados, imp.rva_nombre, imp.funcion.size() + 3);
    // What stays behind unreferenced: the base directory once it has moved,
    // and the socket table of the IPv4 step under the 1.10 tables.
    if (img.rva_directorio(1) == 0x401800) {
      // 60 bytes are the three base descriptors. Offset 2048 is RVA 0x401800, so the moved
      // directory must begin with an unchanged copy of them.
      EXPECT_EQ(idata.substr(0, 60), idata.substr(2048, 60)) << describir(b);
      marcar(marcados, 0x401000, 60);
    }
    if (tiene(b, uso::sockets_110)) {
      // Slots 0 to 13, as in the 1.10 table, and a zero entry.
      const std::string catorce = idata.substr(3584, 112) + std::string(8, '\0');
      // 14 slots of 8 bytes are 112, and the zero entry makes 120. Both the address table and the
      // lookup table left behind must hold these bytes before they are marked as known leftovers.
      EXPECT_EQ(idata.substr(2720, 120), catorce) << describir(b);
      EXPECT_EQ(idata.substr(3264, 120), catorce) << describir(b);
      marcar(marcados, 0x401000 + 2720, 120);
      marcar(marcados, 0x401000 + 3264, 120);
    }
    size_t sueltos = 0;
    // Zero bytes are not counted, since the padding between the tables is zero as well.
    for (size_t i = 0; i < idata.size(); ++i)
      if (!marcados[i] && idata[i] != '\0') ++sueltos;
    EXPECT_EQ(sueltos, 0u) << describir(b);
  }
}

// The numbers are written out in full and not taken from valores_de_cabecera or arena_esperada, so
// a mistake shared by those functions and the image would still show.
struct CasoCabecera {
  const char* nombre;
  BanderasUso banderas;
  int64_t arena, tamano_imagen, virtual_idata, crudo_idata, rva_dir, tamano_dir, iat;
};

// The ten bytes of code take one block of 512 in the file, the second 0x200 in the file size. The
// row of procesos with permisos shows the patch keeping the larger IAT, 2064, while .idata is
// filled to 0xC00.
TEST(ImagenBanderas, CasosDeLaCabecera) {
  const CasoCabecera casos[] = {
      {"ninguna", 0, 0x4003000, 0x4405000, 0x756, 0x800, 0x401000, 80, 304},
      {"arena_128", uso::arena_128, 0x8003000, 0x8405000, 0x756, 0x800, 0x401000, 80, 304},
      {"procesos+permisos", uso::procesos | uso::permisos, 0x4004000, 0x4406000, 0xC00, 0xC00, 0x401800, 120,
       2064},
      {"permisos", uso::permisos, 0x4003000, 0x4405000, 3072, 3072, 0x401800, 100, 1824},
      {"sockets", uso::sockets, 0x4005000, 0x4407000, 2925, 3072, 0x401800, 120, 2560},
      {"sockets+arena_128", uso::sockets | uso::arena_128, 0x8005000, 0x8407000, 2925, 3072, 0x401800, 120,
       2560},
  };
  for (const CasoCabecera& c : casos) {
    const ImagenPe img(imagen_windows_v110(std::string(10, '\x90'), c.banderas));
    EXPECT_EQ(img.u32(0xA4), static_cast<uint64_t>(c.arena)) << c.nombre;
    EXPECT_EQ(img.u32(0xD0), static_cast<uint64_t>(c.tamano_imagen)) << c.nombre;
    EXPECT_EQ(valores_leidos(img),
              (Valores{c.virtual_idata, c.crudo_idata, c.rva_dir, c.tamano_dir, c.iat}))
        << c.nombre;
    EXPECT_EQ(img.bytes().size(), static_cast<size_t>(0x200 + 0x200 + c.crudo_idata)) << c.nombre;
  }
}

// Fixes one image byte by byte: 700 bytes of code take 1024 in the file, and sockets with send
// gives an .idata of 3083 bytes in 3584, which starts at 0x200 + 1024 = 0x600.
TEST(ImagenBanderas, CadaCampoDeLasCabeceras) {
  const BanderasUso b = uso::sockets | uso::send;
  const std::string codigo(700, '\x90');
  const ImagenPe img(imagen_windows_v110(codigo, b));
  const std::string& f = img.bytes();
  EXPECT_EQ(f.substr(0, 2), "MZ");
  // "MZ" and 58 zeros reach 0x3C, the word with the offset of the PE header; the space from 0x40
  // to 0x80 is empty, with no DOS program in it.
  EXPECT_EQ(f.substr(2, 58), std::string(58, '\0'));
  EXPECT_EQ(f.substr(0x40, 64), std::string(64, '\0'));
  EXPECT_EQ(f.substr(0x80, 4), std::string("PE\0\0", 4));
  struct Campo {
    size_t desplazamiento;
    int bytes;
    uint64_t valor;
  };
  // From 0x84 to 0x107 the rows follow one another without a gap, so a field written with the
  // wrong width also moves and breaks the ones after it. The 240 at 0x94 is the size of the
  // optional header: 112 bytes and 16 directories of 8.
  const Campo campos[] = {
      {0x03C, 4, 0x80},       {0x084, 2, 0x8664},     {0x086, 2, 3},
      {0x088, 4, 0},          {0x08C, 4, 0},          {0x090, 4, 0},
      {0x094, 2, 240},        {0x096, 2, 0x23},       {0x098, 2, 0x20B},
      {0x09A, 1, 0},          {0x09B, 1, 0},          {0x09C, 4, 1024},
      {0x0A0, 4, 3584},       {0x0A4, 4, 0x4005000},  {0x0A8, 4, 0x1000},
      {0x0AC, 4, 0x1000},     {0x0B0, 8, 0x140000000}, {0x0B8, 4, 0x1000},
      {0x0BC, 4, 0x200},      {0x0C0, 2, 6},          {0x0C2, 2, 0},
      {0x0C4, 2, 0},          {0x0C6, 2, 0},          {0x0C8, 2, 6},
      {0x0CA, 2, 0},          {0x0CC, 4, 0},          {0x0D0, 4, 0x4407000},
      {0x0D4, 4, 0x200},      {0x0D8, 4, 0},          {0x0DC, 2, 3},
      {0x0DE, 2, 0x100},      {0x0E0, 8, 0x800000},   {0x0E8, 8, 0x400000},
      {0x0F0, 8, 0x100000},   {0x0F8, 8, 0x1000},     {0x100, 4, 0},
      {0x104, 4, 16},
  };
  for (const Campo& c : campos) {
    // A single byte is read from the string itself, through unsigned char so that values from 0x80
    // up do not turn negative.
    const uint64_t v = c.bytes == 1   ? static_cast<unsigned char>(f[c.desplazamiento])
                       : c.bytes == 2 ? img.u16(c.desplazamiento)
                       : c.bytes == 4 ? img.u32(c.desplazamiento)
                                      : img.u64(c.desplazamiento);
    EXPECT_EQ(v, c.valor) << "campo en 0x" << std::hex << c.desplazamiento;
  }
  for (int i = 0; i < 16; ++i) {
    // Only directory 1, the imports, and directory 12, the IAT, are filled; the other fourteen
    // must be zero.
    const uint64_t rva = i == 1 ? 0x401800 : i == 12 ? 0x4010D0 : 0;
    const uint64_t tamano = i == 1 ? 120 : i == 12 ? 2600 : 0;
    EXPECT_EQ(img.rva_directorio(i), rva) << "directorio " << i;
    EXPECT_EQ(img.tamano_directorio(i), tamano) << "directorio " << i;
  }
  struct Seccion {
    const char* nombre8;
    uint32_t virtual_, direccion, crudo, puntero, caracteristicas;
  };
  // The virtual size of .text is fixed at 0x400000 whatever the code's length. .arena has no data
  // in the file, so its raw size and pointer are both zero.
  const Seccion secciones[] = {
      {".text\0\0\0", 0x400000, 0x1000, 1024, 0x200, 0x60000020},
      {".idata\0\0", 3083, 0x401000, 3584, 0x600, 0xC0000040},
      {".arena\0\0", 0x4005000, 0x402000, 0, 0, 0xC0000080},
  };
  for (int i = 0; i < 3; ++i) {
    // The table starts where the optional header ends: 0x98 + 240 = 0x188.
    const size_t o = 0x188 + 40 * static_cast<size_t>(i);
    const Seccion& s = secciones[i];
    EXPECT_EQ(f.substr(o, 8), std::string(s.nombre8, 8));
    EXPECT_EQ(img.u32(o + 8), s.virtual_) << s.nombre8;
    EXPECT_EQ(img.u32(o + 12), s.direccion) << s.nombre8;
    EXPECT_EQ(img.u32(o + 16), s.crudo) << s.nombre8;
    EXPECT_EQ(img.u32(o + 20), s.puntero) << s.nombre8;
    EXPECT_EQ(f.substr(o + 24, 12), std::string(12, '\0')) << s.nombre8;
    EXPECT_EQ(img.u32(o + 36), s.caracteristicas) << s.nombre8;
  }
  EXPECT_EQ(f.substr(0x200, 700), codigo);
  EXPECT_EQ(f.substr(0x200 + 700, 1024 - 700), std::string(1024 - 700, '\0'));
  EXPECT_EQ(f.size(), 0x200u + 1024 + 3584);
}

// Lengths on both sides of the 512-byte step, plus no code at all and the largest size accepted.
// The code's raw size moves everything behind it: 513 bytes take 1024, so .idata starts at 0x600.
TEST(ImagenBanderas, LongitudesDeCodigo) {
  struct Caso {
    size_t longitud;
    uint32_t crudo;
  };
  for (const Caso& c : {Caso{0, 0}, Caso{1, 512}, Caso{511, 512}, Caso{512, 512}, Caso{513, 1024},
                        Caso{0x400000, 0x400000}}) {
    std::string codigo(c.longitud, '\0');
    // The bytes run from 1 to 253 and are never zero, so code cannot be mistaken for padding; a
    // cycle that does not divide 512 also makes a block moved by whole sectors visible.
    for (size_t i = 0; i < c.longitud; ++i) codigo[i] = static_cast<char>(i % 253 + 1);
    const ImagenPe img(imagen_windows_v110(codigo, BanderasUso{0}));
    EXPECT_EQ(img.u32(0x9C), c.crudo) << c.longitud;
    EXPECT_EQ(img.secciones()[0].tamano_crudo, c.crudo) << c.longitud;
    EXPECT_EQ(img.secciones()[0].tamano_virtual, 0x400000u) << c.longitud;
    EXPECT_EQ(img.secciones()[1].puntero_crudo, 0x200u + c.crudo) << c.longitud;
    ASSERT_EQ(img.bytes().size(), 0x200u + c.crudo + 2048) << c.longitud;
    // Compared inside EXPECT_TRUE so that a failure does not print up to 4 MB of code.
    EXPECT_TRUE(img.bytes().substr(0x200, c.longitud) == codigo) << c.longitud;
    EXPECT_EQ(img.bytes().substr(0x200 + c.longitud, c.crudo - c.longitud),
              std::string(c.crudo - c.longitud, '\0'));
    EXPECT_EQ(img.error(), "") << c.longitud;
  }
}

TEST(ImagenBanderas, TablaDeSocketsDelGenerador) {
  EXPECT_EQ(zovezodid::pe_iat_sockets(true), 3584);
  EXPECT_EQ(zovezodid::pe_iat_sockets(false), 2720);
}

TEST(ImagenBanderasMuerte, CodigoExcesivoAntesQueNada) {
  // One byte more than the 0x400000 that .text can hold in memory.
  EXPECT_EXIT(imagen_windows_v110(std::string(0x400001, '\x90'), BanderasUso{0}),
              testing::ExitedWithCode(1), "^Quivrena: error de ejecucion: Windows: codigo excesivo\n$");
  // A flag set that the pipe patch would refuse does not get that far.
  EXPECT_EXIT(imagen_windows_v110(std::string(0x400001, '\x90'), uso::espera_sockets), testing::ExitedWithCode(1),
              "^Quivrena: error de ejecucion: Windows: codigo excesivo\n$");
  // Also where the code is left in its block.
  zovezodid::BytesEnBloque excesivo{zovezodid::BloqueBytes(512 + 0x400001, '\x90'), 512};
  EXPECT_EXIT(imagen_windows_v110(std::move(excesivo), zovezodid::pe::disposicion_v110(BanderasUso{})),
              testing::ExitedWithCode(1), "^Quivrena: error de ejecucion: Windows: codigo excesivo\n$");
}

// The image built in the code's own block is the same file whatever room
// stands before the code (too little: the code is moved) and whatever the
// block's unwritten bytes hold: the headers, the zero fill and .idata are all
// written.
TEST(ImagenBanderas, EnElBloqueDelCodigo) {
  const BanderasUso casos[] = {BanderasUso{}, uso::procesos | uso::sockets | uso::connect | uso::arena_128};
  for (BanderasUso b : casos) {
    const zovezodid::pe::DisposicionV110 d = zovezodid::pe::disposicion_v110(b);
    // Empty code, both sides of the 512-byte step and a long odd length, so that the zero fill
    // after the code varies.
    for (size_t largo : {size_t{0}, size_t{1}, size_t{511}, size_t{512}, size_t{100001}}) {
      std::string codigo(largo, '\0');
      for (size_t i = 0; i < largo; ++i) codigo[i] = static_cast<char>(i * 13 + 1);
      // The image built from a plain string is the reference for the four amounts of room tried
      // below.
      const std::string esperado = imagen_windows_v110(codigo, d);
      // The headers take 512 bytes: 0 and 100 are too little, 512 fits exactly and 4096 leaves
      // room unused before the image.
      for (size_t delante : {size_t{0}, size_t{100}, size_t{512}, size_t{4096}}) {
        zovezodid::BytesEnBloque bloque{{}, delante};
        // Filled with 0xCC and then cut back to the room in front, so that the headers are written
        // over bytes that are not zero; a header field left unwritten would differ from the
        // reference.
        bloque.bloque.assign(delante + largo + 8192, '\xCC');
        bloque.bloque.resize(delante);
        bloque.bloque.insert(bloque.bloque.end(), codigo.begin(), codigo.end());
        const zovezodid::BytesEnBloque imagen = imagen_windows_v110(std::move(bloque), d);
        EXPECT_EQ(imagen.bytes(), esperado) << describir(b) << " largo " << largo << " delante " << delante;
      }
    }
  }
}

}  // namespace

