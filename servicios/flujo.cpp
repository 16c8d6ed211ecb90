#include "servicios/flujo.h"

namespace servicios {

ControlFlujo resultado_control(std::string_view etapa, int64_t codigo) {
  ControlFlujo control;
  control.etapa = std::string(etapa);
  control.codigo = codigo;
  return control;
}

}  // namespace servicios
