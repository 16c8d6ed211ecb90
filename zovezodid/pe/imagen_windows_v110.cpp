/*
 * Assembles the file as headers, code and .idata in one block. The first two overloads end in the
 * third, which writes the headers into the space in front of the code, so code that already has
 * 512 bytes before it is not copied by this function.
 */
#include "zovezodid/pe/imagen_windows_v110.h"

#include <cstdint>
#include <cstring>
#include <utility>

#include "zovezodid/fallo.h"
#include "zovezodid/pe/cabeceras.h"

namespace zovezodid {

namespace {

// The distance from .text at RVA 0x1000 to .idata at 0x401000; longer code would reach into the
// import section.
constexpr int64_t kLimiteCodigo = 0x400000;

void comprobar_longitud(size_t codigo) {
  if (codigo > static_cast<size_t>(kLimiteCodigo)) wsys_fail("Windows: codigo excesivo");
}

// The code from `inicio` on in a block with room for the headers in front.
BytesEnBloque en_bloque(std::string_view codigo) {
  BytesEnBloque b{{}, static_cast<size_t>(pe::kTamanoCabeceras)};
  redimensionar(b.bloque, b.inicio + codigo.size());
  // An empty view may hold a null pointer, which memcpy does not accept even for zero bytes.
  if (!codigo.empty()) std::memcpy(b.bloque.data() + b.inicio, codigo.data(), codigo.size());
  return b;
}

}  // namespace

std::string imagen_windows_v110(std::string codigo_final, BanderasUso banderas) {
  comprobar_longitud(codigo_final.size());
  return imagen_windows_v110(std::move(codigo_final), pe::disposicion_v110(banderas));
}

std::string imagen_windows_v110(std::string codigo_final, const pe::DisposicionV110& d) {
  comprobar_longitud(codigo_final.size());
  return std::string(imagen_windows_v110(en_bloque(codigo_final), d).bytes());
}

BytesEnBloque imagen_windows_v110(BytesEnBloque codigo, const pe::DisposicionV110& d) {
  const size_t largo = codigo.bytes().size();
  comprobar_longitud(largo);
  // Rounds up to FileAlignment: 1000 bytes give 1024, 512 stay 512, and 0 stays 0.
  const int64_t crudo_texto = (static_cast<int64_t>(largo) + 511) / 512 * 512;
  const pe::EstadoIdata& e = d.idata;
  const pe::ValoresCabeceras v = {crudo_texto,        e.tamano_crudo,   static_cast<int64_t>(e.idata.size()),
                                  pe::tamano_arena(d.arena), e.rva_directorio, e.tamano_directorio,
                                  e.tamano_iat};
  const std::string cabeceras = pe::cabeceras_pe(v);
  // Without this check the unsigned length of the last zero fill would wrap around.
  if (static_cast<int64_t>(e.idata.size()) > e.tamano_crudo) wsys_fail("PE: desborde de layout");
  // Has to precede the reading of codigo.inicio below, since the new block starts its code at 512.
  if (codigo.inicio < cabeceras.size()) codigo = en_bloque(codigo.bytes());
  // Headers, code, zero fill to the text's raw size, .idata, zero fill.
  const size_t texto = codigo.inicio, idata = texto + static_cast<size_t>(crudo_texto);
  const size_t fin = idata + static_cast<size_t>(e.tamano_crudo);
  redimensionar(codigo.bloque, fin);
  // Taken after the resize, which may move the block.
  char* b = codigo.bloque.data();
  codigo.inicio = texto - cabeceras.size();
  std::memcpy(b + codigo.inicio, cabeceras.data(), cabeceras.size());
  // Both fills are written out, so the padding does not depend on what redimensionar leaves in the
  // added bytes.
  std::memset(b + texto + largo, 0, idata - texto - largo);
  std::memcpy(b + idata, e.idata.data(), e.idata.size());
  std::memset(b + idata + e.idata.size(), 0, fin - idata - e.idata.size());
  return codigo;
}

}  // namespace zovezodid
