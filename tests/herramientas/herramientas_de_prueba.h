#pragma once

// The stand-in files of the test catalogue and installation trees laid out
// from them, for tests of the services library and of the programs that
// carry it.

#include <span>
#include <string>
#include <string_view>

struct HerramientaDePrueba {
  std::string_view plataforma;
  std::string_view archivo;
  std::string_view ruta;  // the stand-in file whose digest the build carries
};

// Every row of the test catalogue; empty in a build with a release manifest.
std::span<const HerramientaDePrueba> herramientas_de_prueba();

// The stand-in of one file, "" when there is none.
std::string_view ruta_de_prueba(std::string_view plataforma, std::string_view archivo);

// The system name and machine (as w16d_sistema gives them for 0 and 4) of a
// platform.
struct SistemaDePlataforma {
  std::string_view sistema;
  std::string_view maquina;
};
SistemaDePlataforma sistema_de(std::string_view plataforma);

// Lays out under the existing directory `raiz` (ending with "/") the tool
// directory of the platform with its catalogued stand-ins and the publisher
// at bin/publicadores-n3/<platform>/, with the modes an installation gives
// them on Linux (directories 0700, files 0500). False when a stand-in is
// missing, as in a build with a release manifest.
bool montar_instalacion(const std::string& raiz, std::string_view plataforma);
