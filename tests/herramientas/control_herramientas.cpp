#include "tests/herramientas/control_herramientas.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tests/comun/constructor_modulo.h"
#include "tests/comun/proceso.h"

namespace prueba {

std::string fuente_que_saluda() {
  return zovezodid::prueba::desde_texto(R"(
    cadena "hola desde la tuberia"
    principal 0
      PUSH_CONST 0
      CALL_NATIVE 0 1
      POP
      PUSH_NULO
      RET
  )")
      .bytes();
}

ControlHerramientas::ControlHerramientas(std::string directorio)
    : directorio_(std::move(directorio)) {
  // The variable belongs to the whole process, so only one instance should live at a time: a
  // second redirects the first, and either destructor clears it for both.
  if (::setenv("ZV_PRUEBA_CONTROL", directorio_.c_str(), 1) != 0)
    throw std::runtime_error("setenv");
}

ControlHerramientas::~ControlHerramientas() { ::unsetenv("ZV_PRUEBA_CONTROL"); }

void ControlHerramientas::ordenar(const std::string& herramienta, const std::string& orden) const {
  // Truncating replaces the previous order; an empty file counts as no order.
  std::ofstream f(directorio_ + "/" + herramienta, std::ios::trunc);
  f << orden;
  if (!f) throw std::runtime_error("orden para " + herramienta);
}

int ControlHerramientas::bloqueado(const std::string& herramienta, int lanzador) const {
  return zovezodid::prueba::pid_escrito(directorio_ + "/" + herramienta + ".pid", lanzador);
}

std::vector<std::string> ControlHerramientas::traza() const {
  // Before the first run there is no file, and the result is empty.
  std::ifstream f(directorio_ + "/traza");
  std::vector<std::string> lineas;
  for (std::string l; std::getline(f, l);) lineas.push_back(l);
  return lineas;
}

}  // namespace prueba
