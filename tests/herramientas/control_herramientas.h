#pragma once

// Steering the stand-in tools (tests/herramientas): while a
// ControlHerramientas lives, every stand-in started by this process or its
// children records its runs in the control directory and follows the orders
// written there for it.

#include <string>
#include <vector>

namespace prueba {

// A source file for the stand-in compiler, which copies it as the module:
// a module that the real nativizer accepts, whose program prints "hola desde
// la tuberia" and a line feed.
std::string fuente_que_saluda();

class ControlHerramientas {
 public:
  // The directory must exist and lie outside every directory a run removes.
  explicit ControlHerramientas(std::string directorio);
  ~ControlHerramientas();
  ControlHerramientas(const ControlHerramientas&) = delete;
  ControlHerramientas& operator=(const ControlHerramientas&) = delete;

  // What the stand-in of that file name ("compilador.elf", "publicador.elf",
  // ...) does on its next runs, e.g. "salir 2"; "" restores its own role.
  void ordenar(const std::string& herramienta, const std::string& orden) const;

  // One entry per run so far: "name|argument|...|modo=bits of argument 1".
  std::vector<std::string> traza() const;

  // The process id of the stand-in that follows the order "bloquear", once
  // it waits; -1 when the process `lanzador` ends before.
  int bloqueado(const std::string& herramienta, int lanzador) const;

 private:
  std::string directorio_;
};

}  // namespace prueba
