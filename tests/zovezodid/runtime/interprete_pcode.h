#pragma once

// A small p-code interpreter for tests: runs one function of a loaded module
// in-process, with the value semantics of generated programs for the
// opcodes and the natives 1, 2, 3, 8 and 14 that the text-to-real module
// uses. Reals are not modelled. Every broken contract stops the run as a
// fatal end; native 14 stops it with its message.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "zovezodid/pcode/modulo.h"

namespace prueba_pcode {

struct Valor;
using Arreglo = std::vector<Valor>;

// Cadenas and arreglos live in a Memoria that outlives every value that
// points into it.
struct Valor {
  int tag = 0;  // 0 nulo, 1 booleano, 2 entero, 3 cadena, 4 arreglo
  int64_t n = 0;
  const std::string* cadena = nullptr;
  Arreglo* arreglo = nullptr;

  static Valor entero(int64_t v) { return Valor{2, v, nullptr, nullptr}; }
};

struct Memoria {
  std::deque<std::string> cadenas;
  std::deque<Arreglo> arreglos;

  Valor texto(std::string s) {
    cadenas.push_back(std::move(s));
    return Valor{3, 0, &cadenas.back(), nullptr};
  }
  Valor arreglo(Arreglo a = {}) {
    arreglos.push_back(std::move(a));
    return Valor{4, 0, nullptr, &arreglos.back()};
  }
};

struct Resultado {
  enum Fin { devuelto, fatal, fallo } fin = fatal;
  Valor valor;          // devuelto: the function's result
  std::string mensaje;  // fallo: the text given to native 14
  uint64_t pasos = 0;   // instructions executed
  int profundidad = 0;  // deepest nesting of calls, the called function being 1
  // What the run made; the result may point into it.
  std::shared_ptr<Memoria> memoria = std::make_shared<Memoria>();
};

// Runs function `funcion` of `modulo` with the given arguments.
Resultado ejecutar(const zovezodid::ModuloPcode& modulo, uint32_t funcion,
                   const std::vector<Valor>& argumentos);

}  // namespace prueba_pcode
