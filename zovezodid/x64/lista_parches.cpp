#include "zovezodid/x64/lista_parches.h"

namespace zovezodid {

const std::vector<ParcheRel32>& ListaParches::registros() const {
  if (registros_.size() < cuenta_) {
    size_t k = 0;
    recorrer([&](const Referencia& r) {
      if (k++ >= registros_.size()) registros_.push_back(ParcheRel32{r.indice_parte, r.fin_campo, registro_->texto(r.etiqueta)});
    });
  }
  return registros_;
}

}  // namespace zovezodid
