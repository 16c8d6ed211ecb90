#pragma once

// The text form of a main function that calls natives with constant
// arguments, for the programs of the wine tests.

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "tests/zovezodid/generador/programa_e2e.h"

namespace zovezodid::prueba {

// A main function that calls natives with constant arguments and prints
// each result (native 0), in order.
class Guion {
 public:
  uint32_t cadena(std::string_view bytes) { return constante("cadena " + literal_cadena(bytes)); }
  uint32_t entero(int64_t x) { return constante("entero " + std::to_string(x)); }

  // CALL_NATIVE n with the constants as arguments, then the result printed.
  Guion& imprimir(int nativa, std::initializer_list<uint32_t> args) {
    llamar(nativa, args);
    codigo_ += "CALL_NATIVE 0 1\nPOP\n";
    return *this;
  }
  // CALL_NATIVE n with the constants as arguments; the result is dropped.
  Guion& llamar_y_soltar(int nativa, std::initializer_list<uint32_t> args) {
    llamar(nativa, args);
    codigo_ += "POP\n";
    return *this;
  }
  // CALL_NATIVE n; the result stays on the stack.
  Guion& llamar(int nativa, std::initializer_list<uint32_t> args) {
    for (uint32_t k : args) codigo_ += "PUSH_CONST " + std::to_string(k) + "\n";
    codigo_ += "CALL_NATIVE " + std::to_string(nativa) + " " + std::to_string(args.size()) + "\n";
    return *this;
  }
  Guion& lineas(std::string_view texto) {
    codigo_ += texto;
    codigo_ += "\n";
    return *this;
  }

  std::string texto(int locales = 0) const {
    return constantes_ + "principal " + std::to_string(locales) + "\n" + codigo_ + "PUSH_NULO\nRET\n";
  }

 private:
  uint32_t constante(const std::string& linea) {
    auto hallada = std::find(lista_.begin(), lista_.end(), linea);
    if (hallada != lista_.end()) return static_cast<uint32_t>(hallada - lista_.begin());
    lista_.push_back(linea);
    constantes_ += linea + "\n";
    return static_cast<uint32_t>(lista_.size() - 1);
  }

  std::vector<std::string> lista_;
  std::string constantes_;
  std::string codigo_;
};

}  // namespace zovezodid::prueba
