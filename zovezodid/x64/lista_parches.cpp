#include "zovezodid/x64/lista_parches.h"

namespace zovezodid {

const std::vector<ParcheRel32>& ListaParches::registros() const {
  while (registros_.size() < referencias_.size()) {
    const Referencia& r = referencias_[registros_.size()];
    registros_.push_back(ParcheRel32{r.indice_parte, r.fin_campo, registro_->texto(r.etiqueta)});
  }
  return registros_;
}

}  // namespace zovezodid
