/*
 * Builds a whole PE32+ image of an earlier level from its code and one DisposicionAntigua.
 * imagen_antigua checks the code length, has idata_antigua lay out the import section, passes the
 * sizes to the header builder and joins headers, code and imports. simbolos_antiguos walks the
 * same layout to give the values of import slots and arena objects, so its symbols fit only an
 * image built from the same DisposicionAntigua. The number of KERNEL32.dll slots is set in one
 * place, the length of nombres_kernel32.
 */
#include "zovezodid/pe/marco_antiguo.h"

#include <array>
#include <utility>

#include "zovezodid/fallo.h"
#include "zovezodid/pe/arena.h"
#include "zovezodid/pe/cabeceras.h"
#include "zovezodid/pe/disposicion.h"
#include "zovezodid/pe/elementos.h"
#include "zovezodid/pe/idata.h"
#include "zovezodid/pe/piezas_importacion.h"
#include "zovezodid/tabla_importaciones.h"

namespace zovezodid::pe {

namespace {

// Code starts at RVA 0x1000 and .idata at 0x401000, so this is all the room between them.
constexpr int64_t kLimiteCodigo = 0x400000;

// KERNEL32.dll slot i lies at RVA 0x4010D0 + 8i in every builder.
constexpr int64_t kIatKernel32 = desplazamiento_tabla_iat(TablaIat::kernel32);
// The builders' KERNEL32.dll slots are a prefix of the current table, which
// has GetCurrentProcessId beyond them.
constexpr FilasTabla kFuncionesKernel32{filas_tabla(TablaIat::kernel32).primera,
                                        filas_tabla(TablaIat::kernel32).size() - 1};

// Items that stand at the same offsets in every builder.
constexpr int64_t kEntradaArgv = 660;
// One slot and its closing zero take 16 bytes, so the lookup table follows directly at 1696 and
// ends at 1712, before the name entry.
constexpr int64_t kIatNtdll = 1680;
constexpr int64_t kBusquedaNtdll = 1696;
constexpr int64_t kEntradaVersion = 1728;

}  // namespace

std::string_view pe_funcion_kernel32(int64_t slot) {
  if (slot < 0 || static_cast<size_t>(slot) >= kFuncionesKernel32.size()) fatal();
  return kFuncionesKernel32[static_cast<size_t>(slot)].funcion;
}

std::string idata_antigua(const DisposicionAntigua& d) {
  std::string descriptores =
      pe_descriptor_importacion(kRvaIdata + d.busqueda_kernel32, kRvaIdata + kNombreKernel32,
                                kRvaIdata + kIatKernel32) +
      pe_descriptor_importacion(kRvaIdata + d.busqueda_shell32, kRvaIdata + kNombreShell32,
                                kRvaIdata + d.iat_shell32);
  std::vector<Elemento> elementos = {
      {kNombreKernel32, nombre_dll(filas_tabla(TablaIat::kernel32)[0].dll)},
      {kNombreShell32, nombre_dll(filas_tabla(TablaIat::shell32)[0].dll)},
      {kEntradaArgv, entrada_nombre(filas_tabla(TablaIat::shell32)[0].funcion)},
  };
  for (size_t i = 0; i < d.nombres_kernel32.size(); ++i)
    elementos.push_back({d.nombres_kernel32[i], entrada_nombre(pe_funcion_kernel32(static_cast<int64_t>(i)))});
  // The address table and the lookup table start with the same bytes; at load time Windows finds
  // the names through the lookup table and overwrites the address table with function addresses.
  const std::string kernel32 = tabla_importacion(d.nombres_kernel32);
  const std::string shell32 = tabla_importacion({kEntradaArgv});
  elementos.push_back({kIatKernel32, kernel32});
  elementos.push_back({d.busqueda_kernel32, kernel32});
  elementos.push_back({d.iat_shell32, shell32});
  elementos.push_back({d.busqueda_shell32, shell32});
  if (d.con_ntdll) {
    descriptores += pe_descriptor_importacion(kRvaIdata + kBusquedaNtdll, kRvaIdata + kNombreNtdll,
                                              kRvaIdata + kIatNtdll);
    const std::string ntdll = tabla_importacion({kEntradaVersion});
    elementos.push_back({kIatNtdll, ntdll});
    elementos.push_back({kBusquedaNtdll, ntdll});
    elementos.push_back({kNombreNtdll, nombre_dll(filas_tabla(TablaIat::ntdll)[0].dll)});
    elementos.push_back({kEntradaVersion, entrada_nombre(filas_tabla(TablaIat::ntdll)[0].funcion)});
  }
  return colocar_elementos(std::move(descriptores), std::move(elementos));
}

std::string imagen_antigua(std::string_view codigo_final, const DisposicionAntigua& d) {
  const int64_t longitud = static_cast<int64_t>(codigo_final.size());
  if (longitud > kLimiteCodigo) wsys_fail("Windows: codigo excesivo");
  // Rounds up to whole 512-byte file blocks: 1 gives 512, 512 stays 512, 513 gives 1024 and empty
  // code gives 0.
  const int64_t crudo_texto = (longitud + 511) / 512 * 512;
  const std::string idata = idata_antigua(d);
  // Filled by position, with the unpadded length of idata right after its raw size. The directory
  // counts 20 bytes per descriptor including the closing empty one: 60 without ntdll.dll, 80 with
  // it.
  const ValoresCabeceras v = {crudo_texto,          d.tamano_crudo_idata,
                              static_cast<int64_t>(idata.size()),
                              tamano_arena(Arena{d.ultimo_arena}), kRvaIdata,
                              20 * (d.con_ntdll ? 4 : 3),
                              d.tamano_directorio_iat};
  const std::string cabeceras = cabeceras_pe(v);
  // The sizes here must be those given to the headers, or the section positions recorded there
  // would miss the data.
  return pe_unir({{cabeceras, static_cast<int64_t>(cabeceras.size())}, {codigo_final, crudo_texto}, {idata, d.tamano_crudo_idata}});
}

std::vector<SimboloFijo> simbolos_antiguos(const DisposicionAntigua& d) {
  std::vector<SimboloFijo> s;
  for (size_t i = 0; i < d.nombres_kernel32.size(); ++i) {
    // Slot 0 lies at 0x401000 + 208 = 0x4010D0, and its symbol value is 0x4000D0.
    const int64_t slot = kRvaIdata + kIatKernel32 + 8 * static_cast<int64_t>(i);
    s.push_back({kFuncionesKernel32[i].simbolo, valor_simbolo(slot)});
  }
  s.push_back({filas_tabla(TablaIat::shell32)[0].simbolo, valor_simbolo(kRvaIdata + d.iat_shell32)});
  if (d.con_ntdll) s.push_back({filas_tabla(TablaIat::ntdll)[0].simbolo, valor_simbolo(kRvaIdata + kIatNtdll)});
  const Arena arena{d.ultimo_arena};
  // ultimo_arena is an index, not a count, so the last object is included.
  for (size_t i = 0; i <= d.ultimo_arena; ++i)
    s.push_back({kObjetosArena[i].simbolo, valor_simbolo(rva_arena(arena, i))});
  return s;
}

}  // namespace zovezodid::pe
