// Writes the seed modules of the loader's fuzz target into a directory.

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/comun/constructor_modulo.h"

using zovezodid::prueba::modulo_de_texto;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "uso: semillas DIRECTORIO\n");
    return 2;
  }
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
      "principal 1\n JMP @c\n@b:\n LOAD_LOCAL 0\n POP\n@c:\n PUSH_VERDADERO\n JMP_VERDADERO @b\n"
      " PUSH_NULO\n RET\n",
  };
  int n = 0;
  for (const std::string& t : textos) {
    std::ofstream f(std::string(argv[1]) + "/semilla" + std::to_string(n++) + ".zpc",
                    std::ios::binary);
    f << modulo_de_texto(t);
    if (!f.good()) return 1;
  }
  return 0;
}
