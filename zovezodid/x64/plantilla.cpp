#include "zovezodid/x64/plantilla.h"

namespace zovezodid::x64 {

void emitir_por_partes(BufferCodigo& buffer, const char* bytes, size_t n, const UsoPlantilla* usos, size_t n_usos,
                       const Etiqueta* e) {
  size_t desde = 0;
  for (size_t k = 0; k < n_usos; ++k) {
    const UsoPlantilla& u = usos[k];
    if (u.ligar) {
      if (u.offset > desde) x64_emitir(buffer, std::string_view(bytes + desde, u.offset - desde));
      x64_etiqueta(buffer, e[u.etiqueta]);
      desde = u.offset;
    } else {
      x64_rel32(buffer, std::string_view(bytes + desde, u.offset - desde), e[u.etiqueta]);
      desde = u.offset + 4u;
    }
  }
  if (desde < n) x64_emitir(buffer, std::string_view(bytes + desde, n - desde));
}

}  // namespace zovezodid::x64
