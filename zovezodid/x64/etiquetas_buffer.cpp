#include "zovezodid/x64/etiquetas_buffer.h"

#include "zovezodid/x64/buffer.h"

namespace zovezodid {

std::vector<MapaEtiquetas>& EtiquetasBuffer::mapas() const {
  if (en_registro_) {
    en_registro_ = false;
    for (uint32_t i = 0; i < registro_.size(); ++i) {
      const std::string_view nombre = registro_.nombre(i);
      MapaEtiquetas& mapa = disperso_ ? mapas_[static_cast<size_t>(cubeta_buffer(nombre))] : mapas_.front();
      mapa.try_emplace(nombre, registro_.valor(i));
    }
    registro_ = RegistroEtiquetas();
  }
  return mapas_;
}

}  // namespace zovezodid
