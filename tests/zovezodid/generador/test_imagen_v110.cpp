// Produced images read back with llvm-readobj: every bound import-slot symbol
// names the slot of its function in the image's own import table, and the
// larger arena.

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/comun/proceso.h"
#include "tests/zovezodid/generador/modulos_v110.h"
#include "zovezodid/pe/imagen_windows_v110.h"

using namespace zovezodid;
using namespace zovezodid::prueba;

namespace {

// The function each import-slot symbol calls.
const std::map<std::string, std::string> kFunciones = {
    {"iat_get", "KERNEL32.dll!GetStdHandle"},
    {"iat_write", "KERNEL32.dll!WriteFile"},
    {"iat_exit", "KERNEL32.dll!ExitProcess"},
    {"iat_utf", "KERNEL32.dll!MultiByteToWideChar"},
    {"iat_open", "KERNEL32.dll!CreateFileW"},
    {"iat_close", "KERNEL32.dll!CloseHandle"},
    {"iat_read", "KERNEL32.dll!ReadFile"},
    {"iat_alloc", "KERNEL32.dll!VirtualAlloc"},
    {"iat_free", "KERNEL32.dll!VirtualFree"},
    {"iat_cmd", "KERNEL32.dll!GetCommandLineW"},
    {"iat_wide", "KERNEL32.dll!WideCharToMultiByte"},
    {"iat_localfree", "KERNEL32.dll!LocalFree"},
    {"iat_lasterror", "KERNEL32.dll!GetLastError"},
    {"iat_filetype", "KERNEL32.dll!GetFileType"},
    {"iat_filesize", "KERNEL32.dll!GetFileSizeEx"},
    {"iat_finalpath", "KERNEL32.dll!GetFinalPathNameByHandleW"},
    {"iat_mkdir", "KERNEL32.dll!CreateDirectoryW"},
    {"iat_delete", "KERNEL32.dll!DeleteFileW"},
    {"iat_rmdir", "KERNEL32.dll!RemoveDirectoryW"},
    {"iat_move", "KERNEL32.dll!MoveFileExW"},
    {"iat_estado", "KERNEL32.dll!GetFileAttributesExW"},
    {"iat_findfirst", "KERNEL32.dll!FindFirstFileW"},
    {"iat_findnext", "KERNEL32.dll!FindNextFileW"},
    {"iat_findclose", "KERNEL32.dll!FindClose"},
    {"iat_setattr", "KERNEL32.dll!SetFileAttributesW"},
    {"iat_getbasic", "KERNEL32.dll!GetFileInformationByHandleEx"},
    {"iat_setbasic", "KERNEL32.dll!SetFileInformationByHandle"},
    {"iat_seek", "KERNEL32.dll!SetFilePointerEx"},
    {"iat_flush", "KERNEL32.dll!FlushFileBuffers"},
    {"iat_clock", "KERNEL32.dll!GetSystemTimePreciseAsFileTime"},
    {"iat_qpc", "KERNEL32.dll!QueryPerformanceCounter"},
    {"iat_qpf", "KERNEL32.dll!QueryPerformanceFrequency"},
    {"iat_sleep", "KERNEL32.dll!Sleep"},
    {"iat_env", "KERNEL32.dll!GetEnvironmentStringsW"},
    {"iat_freeenv", "KERNEL32.dll!FreeEnvironmentStringsW"},
    {"iat_cwd", "KERNEL32.dll!GetCurrentDirectoryW"},
    {"iat_chdir", "KERNEL32.dll!SetCurrentDirectoryW"},
    {"iat_computername", "KERNEL32.dll!GetComputerNameW"},
    {"iat_pid", "KERNEL32.dll!GetCurrentProcessId"},
    {"iat_argv", "SHELL32.dll!CommandLineToArgvW"},
    {"iat_rtlversion", "ntdll.dll!RtlGetVersion"},
    {"iat_ppid", "ntdll.dll!NtQueryInformationProcess"},
    {"iat_duplicate", "KERNEL32.dll!DuplicateHandle"},
    {"iat_attrinit", "KERNEL32.dll!InitializeProcThreadAttributeList"},
    {"iat_attrupdate", "KERNEL32.dll!UpdateProcThreadAttribute"},
    {"iat_attrdelete", "KERNEL32.dll!DeleteProcThreadAttributeList"},
    {"iat_createproc", "KERNEL32.dll!CreateProcessW"},
    {"iat_waitproc", "KERNEL32.dll!WaitForSingleObject"},
    {"iat_exitcode", "KERNEL32.dll!GetExitCodeProcess"},
    {"iat_pipe", "KERNEL32.dll!CreatePipe"},
    {"iat_openproc", "KERNEL32.dll!OpenProcess"},
    {"iat_terminateproc", "KERNEL32.dll!TerminateProcess"},
    {"iat_peekpipe", "KERNEL32.dll!PeekNamedPipe"},
    {"iat_setpipestate", "KERNEL32.dll!SetNamedPipeHandleState"},
    {"iat_wsastartup", "WS2_32.dll!WSAStartup"},
    {"iat_wsasocket", "WS2_32.dll!WSASocketW"},
    {"iat_closesocket", "WS2_32.dll!closesocket"},
    {"iat_wsageterror", "WS2_32.dll!WSAGetLastError"},
    {"iat_wsacleanup", "WS2_32.dll!WSACleanup"},
    {"iat_connect", "WS2_32.dll!connect"},
    {"iat_bind", "WS2_32.dll!bind"},
    {"iat_listen", "WS2_32.dll!listen"},
    {"iat_accept", "WS2_32.dll!accept"},
    {"iat_send", "WS2_32.dll!send"},
    {"iat_recv", "WS2_32.dll!recv"},
    {"iat_getpeername", "WS2_32.dll!getpeername"},
    {"iat_sendto", "WS2_32.dll!sendto"},
    {"iat_recvfrom", "WS2_32.dll!recvfrom"},
    {"iat_getsockname", "WS2_32.dll!getsockname"},
    {"iat_setsockopt", "WS2_32.dll!setsockopt"},
    {"iat_wsapoll", "WS2_32.dll!WSAPoll"},
    {"iat_ioctlsocket", "WS2_32.dll!ioctlsocket"},
    {"iat_shutdown", "WS2_32.dll!shutdown"},
    {"iat_getsockopt", "WS2_32.dll!getsockopt"},
};

// Writes the image to a temporary p.exe, because the tool reads a file, and returns what the tool
// prints. A failing run is recorded without stopping the test, so callers may receive empty or
// partial output and must cope with it.
std::string llvm_readobj(const std::string& imagen, const std::string& opcion) {
  DirectorioTemporal dir;
  escribir_archivo(dir.en("p.exe"), imagen);
  const ResultadoProceso r = ejecutar({"/usr/bin/llvm-readobj", opcion, dir.en("p.exe")});
  EXPECT_EQ(r.estado, 0) << r.error;
  return r.salida;
}

// "DLL!function" -> RVA of its slot, from the image's import table.
std::map<std::string, int64_t> ranuras_de(const std::string& imagen) {
  // The listing is read as a sequence of blocks, one per DLL. `dll`, `tabla` and `slot` carry the
  // current block's state from line to line, so the DLL name and the table address must come
  // before the symbols they apply to.
  std::map<std::string, int64_t> r;
  std::istringstream in(llvm_readobj(imagen, "--coff-imports"));
  std::string linea, dll;
  int64_t tabla = 0, slot = 0;
  while (std::getline(in, linea)) {
    // Only the first two words of a line are used; anything after a symbol's name is ignored, and
    // a blank line leaves `clave` empty and matches no case.
    std::istringstream campos(linea);
    std::string clave, valor;
    campos >> clave >> valor;
    if (clave == "Name:") {
      dll = valor;
    } else if (clave == "ImportAddressTableRVA:") {
      // Each DLL has its own address table, so the slot count starts again with it. Base 16 also
      // accepts the 0x prefix of the printed address.
      tabla = std::stoll(valor, nullptr, 16);
      slot = 0;
    } else if (clave == "Symbol:") {
      // A repeated import would make the expected slot ambiguous. It is reported, and the later
      // slot then replaces the earlier one in the map.
      EXPECT_EQ(r.count(dll + "!" + valor), 0u) << "importada dos veces: " << dll << "!" << valor;
      // Slots are 8 bytes wide in a 64-bit image and follow the order of the symbols: with a table
      // at 0x2000, the third symbol gets 0x2000 + 8 * 2 = 0x2010.
      r[dll + "!" + valor] = tabla + 8 * slot++;
    }
  }
  return r;
}

// The image of a translation; references to routines whose emitters are not
// written yet are pointed at position 0 so that the code can be assembled.
std::string imagen_de(TraduccionV110& t) {
  // Changes the caller's buffer. Labels that already have a value are skipped, so a real position
  // is never replaced by 0, and those starting with "dato:" are left alone. An image with planted
  // labels is fit to be inspected, not run.
  for (const ParcheRel32& p : parches_buffer(t.buffer))
    if (p.etiqueta.rfind("dato:", 0) != 0 && !valor_etiqueta(t.buffer, p.etiqueta))
      plantar_simbolo(t.buffer, p.etiqueta, 0);
  return imagen_windows_v110(x64_ensamblar(t.buffer), t.disposicion);
}

// Collects the bound labels whose names begin with "iat_" from all the label maps of the buffer;
// if a name were in two maps, the value from the later one would be kept.
std::map<std::string, int64_t> simbolos_iat(BufferCodigo& b) {
  std::map<std::string, int64_t> r;
  for (const MapaEtiquetas& mapa : b.etiquetas)
    for (const auto& [nombre, valor] : mapa)
      if (nombre.rfind("iat_", 0) == 0) r[nombre] = valor;
  return r;
}

}  // namespace

// For each set of natives, compares two independent accounts of the same slots: the values the
// translation gave its symbols and the import table that llvm-readobj finds in the finished image.
// A mismatch would mean that generated code calls through the wrong slot.
TEST(ImagenV110, CadaSimboloIatEsLaRanuraDeSuFuncion) {
  // Each inner list is the set of natives of one module, translated and checked on its own: none
  // at all, single natives, related groups and a broad mix.
  const std::vector<std::vector<uint32_t>> conjuntos = {
      {},
      {28},
      {26, 27, 29, 31, 33},
      {44},
      {46},
      {47},
      {44, 45, 46, 47},
      {48},
      {49},
      {53},
      {55},
      {56},
      {49, 50, 51, 52, 53, 54},
      {57},
      {59},
      {60},
      {62},
      {63},
      {59, 60, 62, 63},
      {64, 65, 66, 67, 68, 69},
      {28, 44, 46, 47, 57, 58, 59, 60, 61, 62, 63, 64, 65},
  };
  for (const auto& nativas : conjuntos) {
    TraduccionV110 t = traducir_nativas(nativas);
    const std::string n = texto_nativas(nativas);
    const std::map<std::string, int64_t> ranuras = ranuras_de(imagen_de(t));
    // Read after imagen_de, so an import symbol that had no value and was planted at 0 is among
    // those checked, and is not silently passed over.
    const std::map<std::string, int64_t> simbolos = simbolos_iat(t.buffer);
    // Keeps the loop below from passing on an empty or nearly empty map.
    EXPECT_GE(simbolos.size(), 40u) << n;
    for (const auto& [nombre, valor] : simbolos) {
      // Stops the test here because at() would throw on an unknown name. A new import-slot symbol
      // therefore needs its entry in kFunciones before this test can pass.
      ASSERT_EQ(kFunciones.count(nombre), 1u) << n << ": simbolo desconocido " << nombre;
      std::string funcion = kFunciones.at(nombre);
      // With native 28 the permissions patch gives slot 24 another import.
      if (nombre == "iat_setattr" && (t.usos & uso::permisos)) funcion = kFunciones.at("iat_getbasic");
      // Also fatal, for the same reason: the lookup in `ranuras` below needs the function to be
      // present.
      ASSERT_EQ(ranuras.count(funcion), 1u) << n << ": " << nombre << " nombra " << funcion
                                            << ", que la imagen no importa";
      // Symbol values lie 0x1000 below the RVAs in the image, so a slot at RVA 0x5010 must have
      // the symbol value 0x4010.
      EXPECT_EQ(valor + 0x1000, ranuras.at(funcion)) << n << ": " << nombre;
    }
  }
}

// --arena-128 adds 64 MiB to the arena and moves the tables above the heap.
TEST(ImagenV110, ArenaDe128) {
  // Builds a fresh translation for each setting, since the option acts during translation and
  // imagen_de alters the buffer it is given. Returns the virtual size of the .arena section.
  auto arena = [](bool arena_128) -> int64_t {
    TraduccionV110 t = traducir_nativas({44, 48}, arena_128);
    std::istringstream in(llvm_readobj(imagen_de(t), "--sections"));
    std::string linea;
    bool en_arena = false;
    while (std::getline(in, linea)) {
      // Every section prints a VirtualSize, so the flag makes the search wait for the right name;
      // the first size after it is returned at once, before any later section is read.
      if (linea.find("Name: .arena") != std::string::npos) en_arena = true;
      if (en_arena && linea.find("VirtualSize:") != std::string::npos)
        return std::stoll(linea.substr(linea.find(':') + 1), nullptr, 16);
    }
    // A fatal assertion cannot be used in a lambda that returns a value, so the failure is
    // recorded and 0 is returned.
    ADD_FAILURE() << "sin seccion .arena";
    return 0;
  };
  const int64_t normal = arena(false);
  const int64_t grande = arena(true);
  // 0x4000000 is exactly 64 MiB; equality also shows that the option changes nothing else in the
  // size of the section. The lower bound that follows works out at 0x4004910 bytes, and the normal
  // arena must already reach it.
  EXPECT_EQ(grande - normal, 0x4000000);
  // Every table up to the end of socket_refused (symbol value 0x4405810,
  // 256 bytes) lies inside it; .arena starts at symbol value 0x401000.
  EXPECT_GE(normal, 0x4405810 + 256 - 0x401000);
}
