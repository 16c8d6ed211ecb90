// Writes the seed inputs of one fuzz target into a directory.

#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/comun/constructor_modulo.h"

namespace {

using zovezodid::prueba::modulo_de_texto;

std::vector<std::string> modulos() {
  const std::vector<std::string> textos = {
      "principal 0\n PUSH_NULO\n RET\n",
      "version 0\nentero 5\ncadena \"hola\"\nglobal g\n"
      "funcion doble 1 1\n LOAD_LOCAL 0\n DUP\n ADD\n RET\n"
      "principal 1\n PUSH_CONST 0\n CALL doble 1\n STORE_GLOBAL 0\n STORE_LOCAL 0\n POP\n"
      " PUSH_CONST 1\n CALL_NATIVE 0 1\n RET\n",
      "version 1\nreal 2.5\nprincipal 0\n CALL_NATIVE 16 0\n PUSH_CONST 0\n CALL_NATIVE 20 1\n"
      " NEW_ARRAY 2\n RET\n",
      "version 10\nentero 0\nentero 1\nglobal i\n"
      "principal 0\n PUSH_CONST 0\n STORE_GLOBAL 0\n POP\n@bucle:\n LOAD_GLOBAL 0\n PUSH_CONST 1\n"
      " LT\n JMP_FALSO @fin\n LOAD_GLOBAL 0\n PUSH_CONST 1\n ADD\n STORE_GLOBAL 0\n POP\n"
      " JMP @bucle\n@fin:\n PUSH_NULO\n RET\n",
      "version 8\nentero 2\nentero 1\nprincipal 0\n PUSH_CONST 0\n CALL_NATIVE 48 1\n"
      " PUSH_CONST 1\n PUSH_CONST 1\n PUSH_CONST 1\n CALL_NATIVE 55 4\n RET\n",
      "version 9\nfuncion f 2 3\n LOAD_LOCAL 0\n LOAD_LOCAL 1\n BAND\n STORE_LOCAL 2\n"
      " JMP_VERDADERO @a\n PUSH_FALSO\n RET\n@a:\n PUSH_VERDADERO\n NOT\n RET\n"
      "funcion g 0 0\n PUSH_NULO\n PUSH_NULO\n CALL f 2\n RET\n"
      "principal 0\n CALL g 0\n PUSH_NULO\n PUSH_NULO\n SET_INDEX\n PUSH_NULO\n INDEX\n RET\n",
      "version 5\ncadena \"\"\ncadena \"a\\0b\"\nprincipal 2\n PUSH_CONST 1\n PUSH_CONST 0\n"
      " CALL_NATIVE 29 2\n CALL_NATIVE 30 1\n RET\n",
  };
  std::vector<std::string> r;
  for (const std::string& t : textos) r.push_back(modulo_de_texto(t));
  return r;
}

std::vector<std::string> semillas(std::string_view objetivo) {
  if (objetivo == "cargar_modulo") return modulos();
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "uso: semillas OBJETIVO DIRECTORIO\n");
    return 2;
  }
  const std::vector<std::string> s = semillas(argv[1]);
  if (s.empty()) {
    std::fprintf(stderr, "sin semillas para %s\n", argv[1]);
    return 2;
  }
  int n = 0;
  for (const std::string& bytes : s) {
    std::ofstream f(std::string(argv[2]) + "/semilla" + std::to_string(n++), std::ios::binary);
    f << bytes;
    if (!f.good()) return 1;
  }
  return 0;
}
