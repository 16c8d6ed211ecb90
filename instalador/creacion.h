#pragma once

// Creating the installation tree and taking it back. Every directory and
// file the run creates is recorded the moment its creation succeeded, so
// that the roll-back removes exactly those and nothing that existed before.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace instalador {

// Creates the directory, records it in `creados` and, on Linux, sets its
// mode to 0700: 0 or the first failing code. A directory that could not be
// created is not recorded.
int64_t crear_directorio_registrado(std::string_view ruta, std::vector<std::string>& creados,
                                    bool windows);

// Copies origen to the new file destino (0600 on Linux from its creation),
// records destino in `copiados` whenever the copy created it, reads the copy
// back and compares its digest, and on Linux gives it its final mode: 0, the
// code of the copy, of the read-back or of the mode change, or -1 when the
// copy does not have the expected digest.
int64_t copiar_y_verificar(std::string_view origen, std::string_view destino,
                           std::string_view huella, int64_t modo,
                           std::vector<std::string>& copiados, bool windows);

// Removes the copies from the last to the first, then the directories from
// the last to the first; every removal is attempted. 0, or the code of the
// first removal that failed.
int64_t deshacer_instalacion(const std::vector<std::string>& copiados,
                             const std::vector<std::string>& creados);

}  // namespace instalador
