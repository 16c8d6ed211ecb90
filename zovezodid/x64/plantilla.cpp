/*
 * Appends a template piece by piece through the buffer's own calls: the holes are filled in a
 * local copy, then the uses, taken in offset order, cut it into parts.
 */
#include "zovezodid/x64/plantilla.h"

namespace zovezodid::x64 {

void emitir_por_partes(BufferCodigo& buffer, const VistaPlantilla& p, const int64_t* v, const Etiqueta* e) {
  char bytes[kBytesPlantilla];
  std::memcpy(bytes, p.bytes, p.n);
  for (size_t k = 0; k < p.n_huecos; ++k) poner_hueco(bytes + p.huecos[k].offset, p.huecos[k].ancho, v[k]);
  size_t desde = 0;
  for (size_t k = 0; k < p.n_usos; ++k) {
    const UsoPlantilla& u = p.usos[k];
    if (u.tipo != TipoUso::rel32) {
      if (u.offset > desde) x64_emitir(buffer, std::string_view(bytes + desde, u.offset - desde));
      if (u.tipo == TipoUso::ligar) x64_etiqueta(buffer, e[u.etiqueta]);
      desde = u.offset;
    } else {
      x64_rel32(buffer, std::string_view(bytes + desde, u.offset - desde), e[u.etiqueta]);
      // Steps over the 4 placeholder bytes: after a field at offset 2 the next piece starts at 6.
      desde = u.offset + 4u;
    }
  }
  if (desde < p.n) x64_emitir(buffer, std::string_view(bytes + desde, p.n - desde));
}

}  // namespace zovezodid::x64
