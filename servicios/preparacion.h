#pragma once

// Staging the tool files of a catalogue into a new private directory, and
// removing staged copies.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "servicios/catalogo.h"
#include "servicios/valor_texto.h"

namespace servicios {

struct CopiaHerramientas {
  bool ok = false;
  int64_t codigo = -22;
  int64_t limpieza = 0;  // the removal's first failure on the failure path
  // The entry whose copy or check was under way when the copy phase stopped;
  // after a complete copy phase the last name; "" before any copy and on
  // success.
  std::string archivo;
  std::vector<std::string> nombres;  // on success the staged names, else empty
  std::string directorio;            // on success the staging directory with "/"
};

// Deletes directorio + each name, the last first, every one attempted, then
// removes the directory. The first failing deletion, else the removal's code,
// else 0.
int64_t eliminar_copias(std::string_view directorio, const std::vector<std::string>& nombres);

// Creates the new directory destino, copies every file of the record's
// `archivos` from its `directorio` into it and checks each copy's digest; on
// Linux the directory is 0700, the copies 0600 until all are verified and
// then 0500. On a failure everything made is removed again. Reads only
// `error`, `plataforma`, `directorio` and `archivos`.
CopiaHerramientas preparar_herramientas(const Herramientas& herramientas, ValorTexto destino);

}  // namespace servicios
