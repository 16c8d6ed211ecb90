/*
 * Moves the registered labels into the maps on the first access to them, then hands out the maps.
 */
#include "zovezodid/x64/etiquetas_buffer.h"

#include "zovezodid/x64/buffer.h"

namespace zovezodid {

std::vector<MapaEtiquetas>& EtiquetasBuffer::mapas() {
  if (en_registro_) {
    // Nothing sets this back, so the copy runs once.
    en_registro_ = false;
    registro_.recorrer_definidas([&](uint32_t id) {
      const std::string nombre = registro_.texto(Etiqueta{id});
      MapaEtiquetas& mapa = disperso_ ? mapas_[static_cast<size_t>(cubeta_buffer(nombre))] : mapas_.front();
      mapa.try_emplace(nombre, registro_.valor(Etiqueta{id}).value());
    });
  }
  return mapas_;
}

}  // namespace zovezodid
