#include "zovezodid/pe/imagen_windows_v110.h"

#include <cstdint>
#include <utility>

#include "zovezodid/fallo.h"
#include "zovezodid/pe/cabeceras.h"

namespace zovezodid {

namespace {

constexpr int64_t kLimiteCodigo = 0x400000;

void comprobar_longitud(const std::string& codigo_final) {
  if (static_cast<int64_t>(codigo_final.size()) > kLimiteCodigo) wsys_fail("Windows: codigo excesivo");
}

}  // namespace

std::string imagen_windows_v110(std::string codigo_final, BanderasUso banderas) {
  comprobar_longitud(codigo_final);
  return imagen_windows_v110(std::move(codigo_final), pe::disposicion_v110(banderas));
}

std::string imagen_windows_v110(std::string codigo_final, const pe::DisposicionV110& d) {
  comprobar_longitud(codigo_final);
  const int64_t crudo_texto = (static_cast<int64_t>(codigo_final.size()) + 511) / 512 * 512;
  const pe::EstadoIdata& e = d.idata;
  const pe::ValoresCabeceras v = {crudo_texto,        e.tamano_crudo,   static_cast<int64_t>(e.idata.size()),
                                  pe::tamano_arena(d.arena), e.rva_directorio, e.tamano_directorio,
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
