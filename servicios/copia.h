#pragma once

// Verified private copies: one file copied into a new destination in
// bounded pieces.

#include <cstdint>
#include <string_view>

#include "servicios/sha256.h"

namespace servicios {

// Largest piece copiar_archivo reads, and the largest source it copies: the
// same as for a digest.
inline constexpr int64_t kPiezaCopia = kPiezaSha256;
inline constexpr int64_t kLimiteCopia = kLimiteArchivoSha256;

inline constexpr int64_t kModoCopiaPrivada = 0600;
inline constexpr int64_t kModoDirectorioPrivado = 0700;
inline constexpr int64_t kModoHerramienta = 0500;

struct ResultadoCopia {
  // The destination was created by this call; the caller removes it on failure.
  bool creado = false;
  int64_t codigo = 0;
};

// Copies origen into destino, which must not exist; with privado the new file
// is set to 0600 before any byte is written. The first error wins, in the
// order mode change, read, size limit (-22), write (-5 for a count of 0 or
// more than given), flush, close of the destination, close of the source.
// The destination is never removed here. Paths must keep the layer's contract.
ResultadoCopia copiar_archivo(std::string_view origen, std::string_view destino, bool privado);

// copiar_archivo, then the SHA-256 of the copy against `digesto`
// (coincide_digesto): 0, the first failure's code, or kDigestDistinto.
ResultadoCopia copiar_verificado(std::string_view origen, std::string_view destino, std::string_view digesto,
                                 bool privado);

}  // namespace servicios
