/*
 * Lays out the import tables that every image has, from hand-fixed offsets here and the function
 * names of the import table. The descriptors come first and everything else is collected as items,
 * which colocar_elementos sorts, so the order of the push_back calls does not matter.
 */
#include <span>
#include <vector>

#include "zovezodid/pe/disposicion.h"
#include "zovezodid/pe/elementos.h"
#include "zovezodid/pe/piezas_importacion.h"
#include "zovezodid/pe/idata.h"
#include "zovezodid/tabla_importaciones.h"

namespace zovezodid::pe {

namespace {

// Offsets of the hint/name entries of each table's functions, in slot order.
constexpr int64_t kNombresKernel32[] = {1060, 800,  816,  880,  1408, 1424, 1568, 1760, 520, 534, 552, 574, 586,
                                        602,  616,  632,  720,  740,  756,  780,  80,   104, 124, 144, 164, 832,
                                        856,  912,  952,  984,  1016, 1440, 1472, 1584, 1616, 1648, 1856};
constexpr int64_t kNombresShell32[] = {660};
constexpr int64_t kNombresNtdll[] = {1728, 1824};

struct DllBase {
  TablaIat tabla_iat;
  int64_t nombre;    // offset of the DLL name
  int64_t busqueda;  // offset of the lookup table
  std::span<const int64_t> nombres;
};

// In the order of their descriptors.
constexpr DllBase kDllsBase[] = {
    {TablaIat::kernel32, kNombreKernel32, 1104, kNombresKernel32},
    {TablaIat::shell32, kNombreShell32, 1536, kNombresShell32},
    {TablaIat::ntdll, kNombreNtdll, 1792, kNombresNtdll},
};

// idata_base pairs offset i with row i of the table, so a function added to the import table needs
// its offset here, at the same position.
static_assert(std::size(kNombresKernel32) == filas_tabla(TablaIat::kernel32).size());
static_assert(std::size(kNombresShell32) == filas_tabla(TablaIat::shell32).size());
static_assert(std::size(kNombresNtdll) == filas_tabla(TablaIat::ntdll).size());

}  // namespace

EstadoIdata idata_base() {
  EstadoIdata estado;
  std::string directorio;
  std::vector<Elemento> elementos;
  for (const DllBase& d : kDllsBase) {
    const FilasTabla filas = filas_tabla(d.tabla_iat);
    const int64_t direccion = desplazamiento_tabla_iat(d.tabla_iat);
    directorio += pe_descriptor_importacion(kRvaIdata + d.busqueda, kRvaIdata + d.nombre, kRvaIdata + direccion);
    const std::vector<int64_t> nombres(d.nombres.begin(), d.nombres.end());
    for (size_t i = 0; i < filas.size(); ++i) elementos.push_back({nombres[i], entrada_nombre(filas[i].funcion)});
    // The same bytes go in twice: the loader overwrites the address table with function addresses,
    // while the lookup table keeps the name references.
    const std::string tabla = tabla_importacion(nombres);
    elementos.push_back({direccion, tabla});
    elementos.push_back({d.busqueda, tabla});
    elementos.push_back({d.nombre, nombre_dll(filas[0].dll)});
    // Slot 2 of KERNEL32.dll, for example, gets 0x401000 + 208 + 16 = 0x4010E0.
    anotar_ranuras(estado, d.tabla_iat, direccion, filas.size());
  }
  // The three descriptors end at 60 and the first item starts at 80; the zeros between are the
  // null descriptor that ends the directory, hence its size of 80.
  estado.idata = colocar_elementos(directorio, std::move(elementos));
  estado.tamano_crudo = 2048;
  estado.rva_directorio = kRvaIdata;
  estado.tamano_directorio = 80;
  // Covers the KERNEL32.dll address table: 37 slots and a null entry, 38 * 8 bytes.
  estado.tamano_iat = 304;
  return estado;
}

}  // namespace zovezodid::pe
