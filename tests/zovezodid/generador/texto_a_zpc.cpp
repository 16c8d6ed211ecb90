// Writes the .zpc module of a text in the module builder's form:
//   texto_a_zpc entrada.txt salida.zpc

#include <exception>
#include <fstream>
#include <iostream>
#include <sstream>

#include "tests/comun/constructor_modulo.h"

// Converts a text file into a module file through modulo_de_texto, opening the output after the
// conversion has succeeded, so that a faulty text leaves an existing output file as it was.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "uso: texto_a_zpc entrada.txt salida.zpc\n";
    return 2;
  }
  std::ifstream entrada(argv[1], std::ios::binary);
  if (!entrada) {
    std::cerr << "no se puede leer " << argv[1] << "\n";
    return 1;
  }
  std::ostringstream texto;
  texto << entrada.rdbuf();
  std::string zpc;
  try {
    zpc = zovezodid::prueba::modulo_de_texto(texto.str());
  } catch (const std::exception& e) {
    std::cerr << argv[1] << ": " << e.what() << "\n";
    return 1;
  }
  std::ofstream salida(argv[2], std::ios::binary | std::ios::trunc);
  salida.write(zpc.data(), static_cast<std::streamsize>(zpc.size()));
  // Closing flushes the buffer, so the test below also catches a write that fails at that point.
  salida.close();
  if (!salida) {
    std::cerr << "no se puede escribir " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
