/*
 * Builds the byte strings of an import section: names with their end byte, and tables of RVAs made
 * from section offsets.
 */
#include "zovezodid/pe/piezas_importacion.h"

#include "zovezodid/x64/bytes_le.h"

namespace zovezodid::pe {

std::string entrada_nombre(std::string_view funcion) {
  return bytes_le16(0) + std::string(funcion) + std::string(1, '\0');
}

std::string nombre_dll(std::string_view dll) { return std::string(dll) + std::string(1, '\0'); }

std::string tabla_importacion(const std::vector<int64_t>& desplazamientos_nombre) {
  return tabla_importacion(desplazamientos_nombre, kRvaIdata);
}

// An empty list still gives the closing zero; offset 400 with rva_idata 0x401000 gives the entry
// 0x401190.
std::string tabla_importacion(const std::vector<int64_t>& desplazamientos_nombre, int64_t rva_idata) {
  std::string tabla;
  for (int64_t d : desplazamientos_nombre) tabla += bytes_le64(rva_idata + d);
  return tabla + bytes_le64(0);
}

}  // namespace zovezodid::pe
