// Build-time tool: turns the text form of the text-to-real module into the
// C++ source of its embedded bytes.
//
//   zv_literales_realbits realbits.zps salida.cpp
//
// The module is loaded with the p-code 1.0 to 1.2 loader first, so a module
// that the nativizer would reject fails the build.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "zovezodid/pcode/cargador.h"
#include "zovezodid/runtime/realbits/literales.h"
#include "zovezodid/runtime/realbits/texto_pcode.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "uso: zv_literales_realbits fuente.zps salida.cpp\n";
    return 1;
  }
  std::ifstream entrada(argv[1], std::ios::binary);
  if (!entrada) {
    std::cerr << argv[1] << ": no se puede leer\n";
    return 1;
  }
  std::stringstream texto;
  texto << entrada.rdbuf();
  const auto r = zovezodid::texto_pcode::ensamblar(texto.str());
  if (!r.error.empty()) {
    std::cerr << argv[1] << ": " << r.error << "\n";
    return 1;
  }
  zovezodid::cargar_modulo_v12(r.bytes);

  const std::string fuente = zovezodid::realbits_literales::fuente_cpp(r.bytes);
  const std::string temporal = std::string(argv[2]) + ".tmp";
  {
    std::ofstream salida(temporal, std::ios::binary | std::ios::trunc);
    salida << fuente;
    if (!salida.flush()) {
      std::cerr << temporal << ": no se puede escribir\n";
      return 1;
    }
  }
  if (std::rename(temporal.c_str(), argv[2]) != 0) {
    std::cerr << argv[2] << ": no se puede escribir\n";
    return 1;
  }
  return 0;
}
