#include "zovezodid/etapas/mensaje.h"

#include <vector>

#include "zovezodid/fallo.h"
#include "zovezodid/pe/cabeceras.h"
#include "zovezodid/pe/disposicion.h"
#include "zovezodid/pe/elementos.h"
#include "zovezodid/pe/piezas_importacion.h"
#include "zovezodid/x64/bytes_le.h"

namespace zovezodid {

namespace {

using namespace std::string_literals;

constexpr int64_t kRvaCodigo = 0x1000;
constexpr int64_t kRvaMensaje = 0x1100;
constexpr int64_t kRvaIdata = 0x2000;
constexpr int64_t kSlotGetStdHandle = 0x2060;
constexpr int64_t kSlotWriteFile = 0x2068;
constexpr int64_t kSlotExitProcess = 0x2070;
constexpr int64_t kEstadoFalloEscritura = 111;
constexpr int64_t kSeccion = 512;

int64_t longitud(std::string_view s) { return static_cast<int64_t>(s.size()); }

// The import section: KERNEL32.dll with its three functions, then the one
// RUNTIME_FUNCTION of the code and its UNWIND_INFO (sub rsp,0x38).
std::string idata_mensaje(int64_t longitud_codigo) {
  const std::vector<int64_t> nombres = {128, 144, 160};
  const std::string tabla = pe::tabla_importacion(nombres, kRvaIdata);
  return pe::colocar_elementos(
      pe_descriptor_importacion(kRvaIdata + 64, kRvaIdata + 176, kRvaIdata + 96),
      {
          {64, tabla},                                  // lookup table
          {96, tabla},                                  // import address table
          {128, pe::entrada_nombre("GetStdHandle")},
          {144, pe::entrada_nombre("WriteFile")},
          {160, pe::entrada_nombre("ExitProcess")},
          {176, pe::nombre_dll("KERNEL32.dll")},
          {192, bytes_le32(kRvaCodigo) + bytes_le32(kRvaCodigo + longitud_codigo) +
                    bytes_le32(kRvaIdata + 208)},      // RUNTIME_FUNCTION
          {208, "\x01\x04\x01\x00\x04\x62\x00\x00"s},  // UNWIND_INFO
      });
}

}  // namespace

std::string x64_llamar_iat(std::string_view codigo, int64_t rva_slot) {
  return std::string(codigo) + "\xFF\x15"s + bytes_le32(rva_slot - kRvaCodigo - longitud(codigo) - 6);
}

std::string x64_salir(std::string_view codigo, int64_t estado) {
  return x64_llamar_iat(std::string(codigo) + "\xB9" + bytes_le32(estado), kSlotExitProcess) + "\xCC";
}

std::string codigo_mensaje(std::string_view mensaje, int64_t estado) {
  const std::string m = bytes_le32(longitud(mensaje));
  std::string c = "\x48\x83\xEC\x38"s;                     // sub rsp,0x38
  c += "\xB9" + bytes_le32(-11);                           // mov ecx,-11
  c = x64_llamar_iat(c, kSlotGetStdHandle);                // GetStdHandle
  c += "\x48\x89\xC1"s;                                    // mov rcx,rax
  c += "\x48\x8D\x15"s + bytes_le32(kRvaMensaje - kRvaCodigo - longitud(c) - 7);  // lea rdx,[message]
  c += "\x41\xB8" + m;                                     // mov r8d,M
  c += "\x4C\x8D\x4C\x24\x28"s;                            // lea r9,[rsp+0x28]
  c += "\x48\xC7\x44\x24\x20\x00\x00\x00\x00"s;            // mov qword [rsp+0x20],0
  c = x64_llamar_iat(c, kSlotWriteFile);                   // WriteFile
  c += "\x85\xC0"s;                                        // test eax,eax
  c += "\x74\x16"s;                                        // je failed
  c += "\x81\x7C\x24\x28" + m;                             // cmp dword [rsp+0x28],M
  c += "\x75\x0C"s;                                        // jne failed
  c = x64_salir(c, estado);
  return x64_salir(c, kEstadoFalloEscritura);              // failed:
}

std::string pe_seccion_v0(std::string_view nombre, int64_t tamano_virtual, int64_t direccion_virtual,
                          int64_t puntero_crudo, int64_t caracteristicas) {
  return pe_seccion(nombre, tamano_virtual, direccion_virtual, kSeccion, puntero_crudo, caracteristicas);
}

std::string imagen_pe_mensaje(std::string_view mensaje, int64_t estado) {
  if (mensaje.empty() || longitud(mensaje) > 256 || estado < 0 || estado > 255 ||
      estado == kEstadoFalloEscritura)
    wsys_fail("PE: mensaje 1..256 bytes; estado 0..255 salvo 111");
  const std::string codigo = codigo_mensaje(mensaje, estado);
  const std::string texto = pe_rellenar(codigo, 256) + std::string(mensaje);
  const std::string idata = idata_mensaje(longitud(codigo));
  pe::ValoresCabeceras v = {kSeccion, kSeccion, longitud(idata), 0, kRvaIdata, 40, 32};
  v.rva_idata = kRvaIdata;
  v.rva_iat = kSlotGetStdHandle;
  v.rva_arena = 0x3000;  // SizeOfImage
  v.virtual_texto = longitud(texto);
  v.reserva_pila = 0x100000;
  v.compromiso_pila = 0x1000;
  v.con_arena = false;
  v.rva_excepciones = kRvaIdata + 192;
  v.tamano_excepciones = 12;
  return pe::cabeceras_pe(v) + pe_rellenar(texto, kSeccion) + pe_rellenar(idata, kSeccion);
}

}  // namespace zovezodid
