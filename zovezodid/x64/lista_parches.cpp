/*
 * Builds patch records with label names on demand, and moves label numbers out of the code fields
 * into etiquetas_, zeroing the fields.
 */
#include "zovezodid/x64/lista_parches.h"

namespace zovezodid {

const std::vector<ParcheRel32>& ListaParches::registros() const {
  if (registros_.size() < cuenta_) {
    if (cerrada_) fatal();
    size_t k = 0;
    recorrer([&](const Referencia& r) {
      // With 3 records built and 5 references, only k = 3 and 4 are appended.
      if (k++ >= registros_.size()) registros_.push_back(ParcheRel32{r.indice_parte, r.fin_campo, registro_->texto(r.etiqueta)});
    });
  }
  return registros_;
}

void ListaParches::sacar_de_campos() const {
  if (!en_campos_ || cerrada_) return;
  etiquetas_.reserve(cuenta_);
  recorrer([&](const Referencia& r) {
    etiquetas_.push_back(r.etiqueta.id);
    partes_->escribir_le32(r.fin_campo - 4, 0);
  });
  en_campos_ = false;
}

}  // namespace zovezodid
