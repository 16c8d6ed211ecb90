#include "zovezodid/x64/lista_parches.h"

namespace zovezodid {

void ListaParches::ligar(std::string_view nombre, uint32_t numero) {
  const uint64_t h = huella(nombre);
  for (Pendiente& p : pendientes_[conjunto(h)]) {
    if (p.huella != h) continue;
    Referencia& r = referencias_[p.referencia];
    if (!textos_iguales(etiqueta(r), nombre)) continue;
    p.huella = kLibre;
    r.pista = numero;
  }
}

const std::vector<ParcheRel32>& ListaParches::registros() const {
  while (registros_.size() < referencias_.size()) {
    const Referencia& r = referencias_[registros_.size()];
    registros_.push_back(ParcheRel32{r.indice_parte, r.fin_campo, std::string(etiqueta(r))});
  }
  return registros_;
}

}  // namespace zovezodid
