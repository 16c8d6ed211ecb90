#pragma once

// A staged release tree and a private parent for the destination in one
// temporary directory, and a snapshot of a tree to tell whether anything
// changed.

#include <map>
#include <string>
#include <vector>

#include "tests/servicios/directorio_temporal.h"

namespace instalador::prueba {

inline constexpr const char* kPlataforma = "linux-x86_64";

// What a linux-x86_64 installation creates under its root, in creation
// order: the directories after the root itself, then the files.
inline const std::vector<std::string> kDirectorios = {
    "bin",
    "bin/servicios-1.9.8",
    "bin/servicios-1.9.8/linux-x86_64",
    "bin/publicadores-n3",
    "bin/publicadores-n3/linux-x86_64",
    "herramientas",
    "reservas",
    "publicacion",
};
inline const std::vector<std::string> kArchivos = {
    "bin/servicios-1.9.8/linux-x86_64/compilador.elf",
    "bin/servicios-1.9.8/linux-x86_64/verificar.elf",
    "bin/servicios-1.9.8/linux-x86_64/zovezodid.elf",
    "bin/servicios-1.9.8/linux-x86_64/zovezodid-arm.elf",
    "bin/publicadores-n3/linux-x86_64/publicador.elf",
    "bin/quivrena-candidato.elf",
    "herramientas/repl.quir",
};

class Escenario {
 public:
  // base/origen/ holds the tools and the publisher of the platform from the
  // test catalogue, bin/quivrena-candidato.elf and herramientas/repl.quir;
  // base/padre/ is empty with mode 0700. `listo` is false in a build
  // without the test catalogue.
  explicit Escenario(const char* plataforma = kPlataforma);

  bool listo = false;
  DirectorioTemporal base;
  std::string origen;   // base/origen, no trailing "/"
  std::string padre;    // base/padre
  std::string destino;  // base/padre/q
  std::string huella_lanzador;
  std::string huella_repl;

  // ORIGEN DESTINO SHA256_LANZADOR SHA256_REPL.
  std::vector<std::string> argumentos() const;
};

// Every entry below raiz, by relative path: its kind, permission bits and,
// for a file, size and content digest; a link's target.
std::map<std::string, std::string> instantanea(const std::string& raiz);

// The SHA-256 of a text as 64 lower-case hexadecimal characters.
std::string huella_de(const std::string& texto);

}  // namespace instalador::prueba
