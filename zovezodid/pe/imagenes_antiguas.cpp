/*
 * Holds one import layout table for each of twelve earlier image levels and hands the chosen one,
 * with the final code, to the shared frame pe::imagen_antigua. A caller picks a table through a
 * builder of its own or through an ImagenAntigua value, and both ways end in the same call. The
 * tables differ because the KERNEL32.dll address table grows up from offset 208 as slots are
 * added, so name entries in its way move to free room further on. simbolos_imagen_antigua reads
 * the same table, which keeps symbol values and image in agreement.
 */
#include "zovezodid/pe/imagenes_antiguas.h"

#include "zovezodid/pe/marco_antiguo.h"
#include "zovezodid/tabla_arena.h"

namespace zovezodid {

namespace {

using pe::DisposicionAntigua;
using pe::imagen_antigua;

// .idata offset of the SHELL32.dll address table of the small import
// sections: the builders of levels 1.0 to 1.3, and of 1.4A and 1.4B. The
// later builders keep it where the current image does.
constexpr int64_t kIatShell32HastaV13 = 368;
constexpr int64_t kIatShell32V14 = 384;

// The arena up to path_scratch, or one page more for fd_table.
constexpr size_t kArena = objeto_arena("path_scratch");
constexpr size_t kArenaDescriptores = objeto_arena("fd_table");

// Per builder: the hint/name offset of each KERNEL32.dll slot, then the
// KERNEL32.dll lookup table, the SHELL32.dll IAT and lookup table, ntdll.dll,
// the .idata raw size, the IAT-directory size and the arena's last object.
const DisposicionAntigua kEtapa5e = {
    {400, 416, 428, 442, 464, 478, 492, 504, 520, 534, 552, 574, 586, 602, 616, 632},
    64, kIatShell32HastaV13, 352, false, 1024, 176, kArena};

const DisposicionAntigua kV13 = {
    {400, 416, 428, 442, 464, 478, 492, 504, 520, 534, 552, 574, 586, 602, 616, 632,
     720, 740, 756},
    800, kIatShell32HastaV13, 960, false, 1024, 176, kArena};

const DisposicionAntigua kV14a = {
    {400, 416, 428, 442, 464, 478, 492, 504, 520, 534, 552, 574, 586, 602, 616, 632,
     720, 740, 756, 780},
    800, kIatShell32V14, 1000, false, 1024, 192, kArena};

const DisposicionAntigua kV14b = {
    {400, 416, 428, 442, 464, 478, 492, 504, 520, 534, 552, 574, 586, 602, 616, 632,
     720, 740, 756, 780, 80},
    800, kIatShell32V14, 1000, false, 1024, 192, kArena};

// Twenty-four slots end at 208 + 200 = 408, over the first name entry at 400 and the old
// SHELL32.dll table, so these move to 1060 and 1040. The directory size, 200, now covers the
// KERNEL32.dll table alone: 8 bytes per slot plus the closing zero.
const DisposicionAntigua kV14c = {
    {1060, 416, 428, 442, 464, 478, 492, 504, 520, 534, 552, 574, 586, 602, 616, 632,
     720, 740, 756, 780, 80, 104, 124, 144},
    1104, 1040, 1320, false, 1536, 200, kArena};

const DisposicionAntigua kV15a = {
    {1060, 416, 428, 442, 464, 478, 492, 504, 520, 534, 552, 574, 586, 602, 616, 632,
     720, 740, 756, 780, 80, 104, 124, 144, 164},
    1104, 1040, 1320, false, 1536, 208, kArena};

const DisposicionAntigua kV15c = {
    {1060, 416, 428, 442, 464, 478, 492, 504, 520, 534, 552, 574, 586, 602, 616, 632,
     720, 740, 756, 780, 80, 104, 124, 144, 164},
    1104, 1040, 1320, false, 1536, 208, kArenaDescriptores};

const DisposicionAntigua kV15d = {
    {1060, 800, 816, 442, 464, 478, 492, 504, 520, 534, 552, 574, 586, 602, 616, 632,
     720, 740, 756, 780, 80, 104, 124, 144, 164, 832, 856},
    1104, 1040, 1344, false, 1536, 224, kArenaDescriptores};

const DisposicionAntigua kV16a = {
    {1060, 800, 816, 880, 464, 478, 492, 504, 520, 534, 552, 574, 586, 602, 616, 632,
     720, 740, 756, 780, 80, 104, 124, 144, 164, 832, 856, 912, 952, 984, 1016},
    1104, 1040, 1376, false, 1536, 256, kArenaDescriptores};

// The 33 slots end at 480, so entries 4 and 5, at 464 and 478 before, move to 1408 and 1424,
// behind the SHELL32.dll lookup table, which ends at 1392 + 16.
const DisposicionAntigua kV16b = {
    {1060, 800, 816, 880, 1408, 1424, 492, 504, 520, 534, 552, 574, 586, 602, 616, 632,
     720, 740, 756, 780, 80, 104, 124, 144, 164, 832, 856, 912, 952, 984, 1016,
     1440, 1472},
    1104, 1040, 1392, false, 1536, 272, kArenaDescriptores};

const DisposicionAntigua kV16c = {
    {1060, 800, 816, 880, 1408, 1424, 1568, 504, 520, 534, 552, 574, 586, 602, 616, 632,
     720, 740, 756, 780, 80, 104, 124, 144, 164, 832, 856, 912, 952, 984, 1016,
     1440, 1472, 1584, 1616},
    1104, 1040, 1536, false, 2048, 288, kArenaDescriptores};

// The 36 slots end at 504, where entry 7 begins, so one more slot would need that entry moved.
// With ntdll.dll the import directory takes 80 bytes and ends where entry 20 begins.
const DisposicionAntigua kV16d = {
    {1060, 800, 816, 880, 1408, 1424, 1568, 504, 520, 534, 552, 574, 586, 602, 616, 632,
     720, 740, 756, 780, 80, 104, 124, 144, 164, 832, 856, 912, 952, 984, 1016,
     1440, 1472, 1584, 1616, 1648},
    1104, 1040, 1536, true, 2048, 296, kArenaDescriptores};

// By ImagenAntigua.
const DisposicionAntigua* const kDisposiciones[] = {&kEtapa5e, &kV13,  &kV14a, &kV14b, &kV14c, &kV15a,
                                                    &kV15c,    &kV15d, &kV16a, &kV16b, &kV16c, &kV16d};

// Catches an enumerator without a table, or the reverse, by count only; the order of the two lists
// has to be kept by hand.
static_assert(std::size(kDisposiciones) == static_cast<size_t>(ImagenAntigua::v16d) + 1);

// Indexes by the enumerator's value with no range check, so only the named enumerators may be
// passed.
const DisposicionAntigua& disposicion(ImagenAntigua i) { return *kDisposiciones[static_cast<size_t>(i)]; }

}  // namespace

std::string imagen_windows_etapa5e(std::string_view c) { return imagen_antigua(c, kEtapa5e); }
std::string imagen_windows_v13(std::string_view c) { return imagen_antigua(c, kV13); }
std::string imagen_windows_v14a(std::string_view c) { return imagen_antigua(c, kV14a); }
std::string imagen_windows_v14b(std::string_view c) { return imagen_antigua(c, kV14b); }
std::string imagen_windows_v14c(std::string_view c) { return imagen_antigua(c, kV14c); }
std::string imagen_windows_v15a(std::string_view c) { return imagen_antigua(c, kV15a); }
std::string imagen_windows_v15c(std::string_view c) { return imagen_antigua(c, kV15c); }
std::string imagen_windows_v15d(std::string_view c) { return imagen_antigua(c, kV15d); }
std::string imagen_windows_v16a(std::string_view c) { return imagen_antigua(c, kV16a); }
std::string imagen_windows_v16b(std::string_view c) { return imagen_antigua(c, kV16b); }
std::string imagen_windows_v16c(std::string_view c) { return imagen_antigua(c, kV16c); }
std::string imagen_windows_v16d(std::string_view c) { return imagen_antigua(c, kV16d); }

std::string imagen_windows_antigua(ImagenAntigua imagen, std::string_view codigo_final) {
  return imagen_antigua(codigo_final, disposicion(imagen));
}

std::vector<SimboloFijo> simbolos_imagen_antigua(ImagenAntigua imagen) {
  return pe::simbolos_antiguos(disposicion(imagen));
}

}  // namespace zovezodid
