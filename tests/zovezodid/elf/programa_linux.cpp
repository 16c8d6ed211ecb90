/*
 * Turns module text into a finished Linux run: the text is loaded as a module, the chosen stage's
 * generator makes an ELF image of it, and the image is written out, made executable and started.
 * The stage table supplies the generator as a function pointer.
 */
#include "tests/zovezodid/elf/programa_linux.h"

#include <sys/stat.h>

#include <stdexcept>

#include "tests/comun/constructor_modulo.h"
#include "zovezodid/elf/generar_linux.h"
#include "zovezodid/pcode/cargador.h"

namespace prueba_elf {

using namespace zovezodid;

const std::vector<EtapaLinux>& etapas_linux() {
  static const std::vector<EtapaLinux> etapas = {
      {"etapa1", 1, generar_linux_etapa1},   {"etapa2", 2, generar_linux_etapa2},
      {"etapa3", 3, generar_linux_etapa3},   {"etapa4", 4, generar_linux_etapa4},
      {"etapa5a", 5, generar_linux_etapa5a}, {"etapa5b", 6, generar_linux_etapa5b},
  };
  return etapas;
}

// Order 6 is index 5, etapa5b; at() throws for 7, and for 0 too, since -1 becomes a huge size_t.
const EtapaLinux& etapa_linux(int orden) { return etapas_linux().at(static_cast<size_t>(orden - 1)); }

ModuloPcode modulo_texto(const std::string& texto) {
  return cargar_modulo_v110(prueba::modulo_de_texto(texto));
}

std::string elf_de_texto(const EtapaLinux& etapa, const std::string& texto) {
  // generar takes a non-const reference, which a temporary could not bind to.
  ModuloPcode m = modulo_texto(texto);
  return etapa.generar(m);
}

std::string escribir_ejecutable(const prueba::DirectorioTemporal& dir, const std::string& nombre,
                                const std::string& elf) {
  const std::string ruta = dir.escribir(nombre, elf);
  if (chmod(ruta.c_str(), 0755) != 0) throw std::runtime_error("chmod " + ruta);
  return ruta;
}

prueba::ResultadoProceso ejecutar_texto(const EtapaLinux& etapa, const std::string& texto,
                                        const std::string& directorio) {
  // Holds the executable during the run, even when the program works in another directory.
  prueba::DirectorioTemporal dir;
  const std::string ruta = escribir_ejecutable(dir, "programa", elf_de_texto(etapa, texto));
  return prueba::ejecutar({ruta}, directorio.empty() ? dir.ruta() : directorio);
}

std::string escribir_y_leer(const std::string& ruta, const std::string& datos) {
  // Constant 0 is ruta and constant 1 datos, by order of declaration; writing "x" prints 1, then
  // x.
  return "cadena " + prueba::literal_cadena(ruta) + "\ncadena " + prueba::literal_cadena(datos) + R"(
principal 0
  PUSH_CONST 0
  PUSH_CONST 1
  CALL_NATIVE 11 2
  CALL_NATIVE 0 1
  POP
  PUSH_CONST 0
  CALL_NATIVE 10 1
  CALL_NATIVE 0 1
  POP
  PUSH_NULO
  RET
)";
}

std::string repetir(const std::string& s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

}  // namespace prueba_elf
