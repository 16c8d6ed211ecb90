#pragma once

// Linux programs for tests: a module in the text form of the module builder
// (tests/comun/constructor_modulo.h), translated by one of the Linux stage
// drivers, written as an executable file and run as a child process.

#include <string>
#include <vector>

#include "tests/comun/proceso.h"
#include "zovezodid/pcode/modulo.h"

namespace prueba_elf {

struct EtapaLinux {
  const char* nombre;  // "etapa1" ... "etapa5b"
  int orden;           // 1 ... 6, in stage order
  std::string (*generar)(zovezodid::ModuloPcode& modulo);
};

// The six stages, stage 1 first.
const std::vector<EtapaLinux>& etapas_linux();
// The stage of that order (1 to 6).
const EtapaLinux& etapa_linux(int orden);

// The validated module of a text.
zovezodid::ModuloPcode modulo_texto(const std::string& texto);

// The ELF file of the text under the stage.
std::string elf_de_texto(const EtapaLinux& etapa, const std::string& texto);

// Writes the file as `nombre` into dir (mode 0755) and returns its path.
std::string escribir_ejecutable(const zovezodid::prueba::DirectorioTemporal& dir, const std::string& nombre,
                                const std::string& elf);

// Translates and runs the text under the stage, in `directorio` (a fresh
// temporary one when empty).
zovezodid::prueba::ResultadoProceso ejecutar_texto(const EtapaLinux& etapa, const std::string& texto,
                                                  const std::string& directorio = "");

// Writes datos to ruta and prints the result; then reads ruta back and
// prints it (stage 5b).
std::string escribir_y_leer(const std::string& ruta, const std::string& datos);

// s, n times.
std::string repetir(const std::string& s, int n);

// The fatal line of every Linux program.
inline const std::string kFatal = "Quivrena: error de ejecucion x86-64\n";

}  // namespace prueba_elf
