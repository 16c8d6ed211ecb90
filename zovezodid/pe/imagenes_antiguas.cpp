#include "zovezodid/pe/imagenes_antiguas.h"

#include "zovezodid/pe/marco_antiguo.h"

namespace zovezodid {

namespace {

using pe::DisposicionAntigua;
using pe::imagen_antigua;

constexpr int64_t kArena = 0x4002000;
constexpr int64_t kArenaDescriptores = 0x4003000;  // one more page for fd_table

// Per builder: the hint/name offset of each KERNEL32.dll slot, then the
// KERNEL32.dll lookup table, the SHELL32.dll IAT and lookup table, ntdll.dll,
// the .idata raw size, the IAT-directory size and the arena size.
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

const DisposicionAntigua kV16d = {
    {1060, 800, 816, 880, 1408, 1424, 1568, 504, 520, 534, 552, 574, 586, 602, 616, 632,
     720, 740, 756, 780, 80, 104, 124, 144, 164, 832, 856, 912, 952, 984, 1016,
     1440, 1472, 1584, 1616, 1648},
    1104, 1040, 1536, true, 2048, 296, kArenaDescriptores};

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

}  // namespace zovezodid
