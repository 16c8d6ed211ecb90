/*
 * Adds a descriptor with two pipe functions to a 4096-byte .idata, after checking that the
 * descriptors already there are the expected ones and that the room to be used is zero. The zero
 * check runs up to 2048 and pe_parche_permisos writes from 1984, so when both apply this one must
 * run first.
 */
#include <iterator>

#include "zovezodid/fallo.h"
#include "zovezodid/pe/disposicion.h"
#include "zovezodid/pe/idata.h"
#include "zovezodid/pe/parches.h"
#include "zovezodid/pe/piezas_importacion.h"
#include "zovezodid/tabla_importaciones.h"

namespace zovezodid {

namespace {

using pe::kRvaIdata;

struct Descriptor {
  int64_t busqueda, nombre, tabla;  // .idata offsets
};

// The five descriptors that the directory at +2048 must begin with.
constexpr Descriptor kDescriptoresEsperados[] = {
    {1104, pe::kNombreKernel32, 208},   // KERNEL32.dll, base tables
    {1536, pe::kNombreShell32, 1040},   // SHELL32.dll
    {1792, pe::kNombreNtdll, 1680},     // ntdll.dll
    {2304, pe::kNombreKernel32, 2208},  // KERNEL32.dll, processes
    {3840, 3200, 3584},  // WS2_32.dll, 1.10 socket tables
};

std::string descriptor(const Descriptor& d) {
  return pe_descriptor_importacion(kRvaIdata + d.busqueda, kRvaIdata + d.nombre, kRvaIdata + d.tabla);
}

}  // namespace

std::string pe_parche_tuberias(std::string_view idata) {
  if (idata.size() != 4096) wsys_fail("PE: .idata no compatible");
  if (idata.substr(pe::kNombreKernel32, 13) != pe::nombre_dll("KERNEL32.dll")) wsys_fail("PE: DLL base");
  for (size_t i = 0; i < std::size(kDescriptoresEsperados); ++i)
    if (idata.substr(2048 + 20 * i, 20) != descriptor(kDescriptoresEsperados[i]))
      wsys_fail("PE: descriptor base");
  // Five descriptors end at 2148; the new one goes over the closing empty one there, and 2168 to
  // 2188 becomes the new close.
  if (!pe_son_ceros(idata, 1880, 2048) || !pe_son_ceros(idata, 2148, 2188))
    wsys_fail("PE: espacio reservado ocupado");

  // Two slots and the zero take 24 bytes: address table from 1880 to 1904, lookup table from 1904
  // to 1928, then the names.
  const std::string tabla = pe::tabla_importacion({1928, 1952});
  std::string s = pe_sustituir(idata, 1880, tabla);
  s = pe_sustituir(s, 1904, tabla);
  s = pe_sustituir(s, 1928, pe::entrada_nombre(filas_tabla(TablaIat::tuberia)[0].funcion));
  s = pe_sustituir(s, 1952, pe::entrada_nombre(filas_tabla(TablaIat::tuberia)[1].funcion));
  return pe_sustituir(s, 2148, descriptor({1904, pe::kNombreKernel32, 1880}));
}

}  // namespace zovezodid
