#include "zovezodid/pe/imagen_windows_v110.h"

#include <algorithm>
#include <cstdint>

#include "zovezodid/fallo.h"
#include "zovezodid/pe/cabeceras.h"
#include "zovezodid/pe/disposicion.h"
#include "zovezodid/pe/idata.h"
#include "zovezodid/pe/parches.h"

namespace zovezodid {

namespace {

constexpr int64_t kLimiteCodigo = 0x400000;
constexpr int64_t kRvaIdata = 0x401000;

int64_t tamano_arena(BanderasUso b) {
  int64_t tamano = 0x4003000 + (b & uso::arena_128 ? 0x4000000 : 0);
  if (b & (uso::procesos | uso::tuberias | uso::senales | uso::sockets)) tamano += 0x1000;
  if (b & uso::sockets) tamano += 0x1000;
  return tamano;
}

// All .idata stages in their order.
pe::EstadoIdata construir_idata(BanderasUso b) {
  pe::EstadoIdata e = pe::idata_procesos_sockets(pe::idata_base(), b);
  if (b & (uso::espera_sockets | uso::no_bloqueante)) {
    e.idata = pe_parche_tuberias(pe_rellenar(e.idata, 4096));
    e.tamano_directorio = 140;
  }
  if (b & uso::permisos) {
    e.tamano_crudo = std::max<int64_t>(e.tamano_crudo, 3072);
    e.idata = pe_parche_permisos(pe_rellenar(e.idata, e.tamano_crudo), e.rva_directorio,
                                 e.tamano_directorio);
    e.rva_directorio = kRvaIdata + 2048;
    e.tamano_directorio += 20;
    e.tamano_iat = std::max<int64_t>(e.tamano_iat, 1824);
  }
  return e;
}

}  // namespace

std::string imagen_windows_v110(std::string codigo_final, BanderasUso banderas) {
  const int64_t longitud = static_cast<int64_t>(codigo_final.size());
  if (longitud > kLimiteCodigo) wsys_fail("Windows: codigo excesivo");
  const int64_t crudo_texto = (longitud + 511) / 512 * 512;
  const pe::EstadoIdata e = construir_idata(banderas);
  const int64_t arena = tamano_arena(banderas);
  const pe::ValoresCabeceras v = {crudo_texto,      e.tamano_crudo, static_cast<int64_t>(e.idata.size()),
                                  arena,            e.rva_directorio, e.tamano_directorio,
                                  e.tamano_iat};
  const std::string cabeceras = pe::cabeceras_pe(v);
  if (static_cast<int64_t>(e.idata.size()) > e.tamano_crudo) wsys_fail("PE: desborde de layout");
  std::string imagen = std::move(codigo_final);
  imagen.reserve(cabeceras.size() + static_cast<size_t>(crudo_texto + e.tamano_crudo));
  imagen.resize(static_cast<size_t>(crudo_texto), '\0');
  imagen += e.idata;
  imagen.resize(static_cast<size_t>(crudo_texto + e.tamano_crudo), '\0');
  imagen.insert(0, cabeceras);
  return imagen;
}

}  // namespace zovezodid
