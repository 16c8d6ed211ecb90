/*
 * Swaps one KERNEL32.dll import for another and adds a second one behind a descriptor of its own,
 * working on a copy of the finished .idata. The places it is about to overwrite are first compared
 * with the expected bytes or with zeros, and a mismatch stops the run. A directory still at the
 * section start is copied to +2048, where it has room to grow.
 */
#include <initializer_list>

#include "zovezodid/fallo.h"
#include "zovezodid/x64/bytes_le.h"
#include "zovezodid/pe/disposicion.h"
#include "zovezodid/pe/idata.h"
#include "zovezodid/pe/parches.h"
#include "zovezodid/pe/piezas_importacion.h"
#include "zovezodid/tabla_importaciones.h"

namespace zovezodid {

namespace {

using pe::kRvaIdata;

constexpr int64_t kDirectorioBase = kRvaIdata;
constexpr int64_t kDirectorioExtendido = kRvaIdata + 2048;

bool uno_de(int64_t x, std::initializer_list<int64_t> valores) {
  for (int64_t v : valores)
    if (x == v) return true;
  return false;
}

}  // namespace

std::string pe_parche_permisos(std::string_view idata, int64_t rva_directorio,
                               int64_t tamano_directorio) {
  const int64_t entrada_antigua = kRvaIdata + 164;
  if (!uno_de(static_cast<int64_t>(idata.size()), {3072, 3584, 4096}))
    wsys_fail("PE permisos: tamano");
  if (idata.substr(164, 21) != pe::entrada_nombre(filas_tabla(TablaIat::kernel32)[slot_iat("iat_setattr")].funcion))
    wsys_fail("PE permisos: nombre antiguo");
  if (!pe_son_ceros(idata, 185, 208)) wsys_fail("PE permisos: nombre ocupado");
  // Slot 24 in both tables, at 208 + 8 * 24 and 1104 + 8 * 24, must point to the entry whose name
  // is replaced.
  if (idata.substr(400, 8) != bytes_le64(entrada_antigua) ||
      idata.substr(1296, 8) != bytes_le64(entrada_antigua))
    wsys_fail("PE permisos: IAT anterior");
  if (!pe_son_ceros(idata, 1984, 2048)) wsys_fail("PE permisos: espacio ocupado");

  std::string s(idata);
  if (rva_directorio == kDirectorioBase) {
    if (tamano_directorio != 80 || !pe_son_ceros(s, 2048, 2148)) wsys_fail("PE permisos: directorio base");
    s = pe_sustituir(s, 2048, s.substr(0, 80));
  }
  if (rva_directorio != kDirectorioBase && rva_directorio != kDirectorioExtendido)
    wsys_fail("PE permisos: directorio");
  if (!uno_de(tamano_directorio, {80, 100, 120, 140})) wsys_fail("PE permisos: longitud directorio");
  // Start of the closing empty descriptor: 2108 for a directory of 80 bytes. The new descriptor
  // takes its place, and the 20 zero bytes after it close the longer list.
  const int64_t p = 2048 + tamano_directorio - 20;
  if (!pe_son_ceros(s, p, p + 40)) wsys_fail("PE permisos: descriptor ocupado");

  const std::string tabla = pe::tabla_importacion({1984});
  // Both tables keep pointing to 164, so only the name changes; 44 bytes fill the entry up to the
  // address table at 208.
  s = pe_sustituir(s, 164, pe_ajustar(pe::entrada_nombre(filas_tabla(TablaIat::permisos_lectura)[0].funcion), 44));
  s = pe_sustituir(s, 1984, pe::entrada_nombre(filas_tabla(TablaIat::permisos_escritura)[0].funcion));
  s = pe_sustituir(s, 2016, tabla);
  s = pe_sustituir(s, 2032, tabla);
  return pe_sustituir(s, p, pe_descriptor_importacion(kRvaIdata + 2032, kRvaIdata + pe::kNombreKernel32, kRvaIdata + 2016));
}

}  // namespace zovezodid
