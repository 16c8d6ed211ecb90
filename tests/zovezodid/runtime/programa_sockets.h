#pragma once

// A main function written instruction by instruction for the socket tests:
// constants are interned, locals hold sockets and descriptors, and every
// printed result is one line of the program's output.
//
//   ProgramaSockets p;
//   p.n(1).nativa(48, 1).guardar(0);           // local 0 := a new socket
//   p.l(0).n(1).imprimir(61, 2);              // prints the result of native 61

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace prueba_sockets {

class ProgramaSockets {
 public:
  // Pushes a constant.
  ProgramaSockets& n(int64_t x) { return empujar("entero " + std::to_string(x)); }
  ProgramaSockets& c(std::string_view texto) { return empujar("cadena \"" + std::string(texto) + "\""); }
  // Pushes local k; pops into local k.
  ProgramaSockets& l(int k) { return op("LOAD_LOCAL " + std::to_string(k)); }
  ProgramaSockets& guardar(int k) { return op("STORE_LOCAL " + std::to_string(k)).op("POP"); }
  // The top `cuenta` values become one arreglo.
  ProgramaSockets& arreglo(int cuenta) { return op("NEW_ARRAY " + std::to_string(cuenta)); }
  ProgramaSockets& nativa(int numero, int argumentos) {
    return op("CALL_NATIVE " + std::to_string(numero) + " " + std::to_string(argumentos));
  }
  // Calls the native and prints its result.
  ProgramaSockets& imprimir(int numero, int argumentos) { return nativa(numero, argumentos).op("CALL_NATIVE 0 1").op("POP"); }
  ProgramaSockets& soltar(int numero, int argumentos) { return nativa(numero, argumentos).op("POP"); }
  ProgramaSockets& op(std::string_view linea) {
    codigo_ += linea;
    codigo_ += '\n';
    return *this;
  }

  std::string texto(int locales) const {
    return constantes_ + "principal " + std::to_string(locales) + "\n" + codigo_ + "PUSH_NULO\nRET\n";
  }

 private:
  ProgramaSockets& empujar(const std::string& constante) {
    size_t k = 0;
    while (k < lista_.size() && lista_[k] != constante) ++k;
    if (k == lista_.size()) {
      lista_.push_back(constante);
      constantes_ += constante + "\n";
    }
    return op("PUSH_CONST " + std::to_string(k));
  }

  std::vector<std::string> lista_;
  std::string constantes_;
  std::string codigo_;
};

}  // namespace prueba_sockets
