#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The message program: a 1536-byte PE32+ console program that writes one
// message to standard output and exits with a given status (111 when the
// write fails or is short). Its code is assembled straight into bytes.
namespace zovezodid {

// The image; a message outside 1 to 256 bytes or a status outside 0 to 255
// or equal to 111 stops with "PE: mensaje 1..256 bytes; estado 0..255 salvo
// 111".
std::string imagen_pe_mensaje(std::string_view mensaje, int64_t estado);

// The 89 bytes of code at RVA 0x1000, for the message at RVA 0x1100 and the
// import slots of GetStdHandle, WriteFile and ExitProcess at 0x2060, 0x2068
// and 0x2070.
std::string codigo_mensaje(std::string_view mensaje, int64_t estado);

// codigo followed by call qword [rip+slot], for code that starts at RVA
// 0x1000.
std::string x64_llamar_iat(std::string_view codigo, int64_t rva_slot);

// codigo followed by mov ecx,estado; call through the ExitProcess slot; int3.
std::string x64_salir(std::string_view codigo, int64_t estado);

// Section header whose SizeOfRawData is 512.
std::string pe_seccion_v0(std::string_view nombre, int64_t tamano_virtual, int64_t direccion_virtual,
                          int64_t puntero_crudo, int64_t caracteristicas);

}  // namespace zovezodid
