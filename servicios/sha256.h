#pragma once

// SHA-256 (FIPS 180-4) of texts and files. Digests of files are 64 lower-case
// hexadecimal characters; digests of texts are the raw 32 bytes.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "servicios/resultado.h"

namespace servicios {

// Largest file that sha256_archivo digests, and its piece size.
inline constexpr int64_t kLimiteArchivoSha256 = 33554432;
inline constexpr int64_t kPiezaSha256 = 65536;
// Largest text that sha256_texto digests: 1 MiB and one block.
inline constexpr int64_t kLimiteTextoSha256 = 1048640;
// Largest text that hex_minusculas converts.
inline constexpr int64_t kLimiteHex = 4096;

// Right rotation of the 32-bit word x by n places (1 to 31).
uint32_t rotar_der32(uint32_t x, int n);

// x AND 0xFFFFFFFF.
uint32_t recortar32(uint64_t x);

// Bits 31-24, 23-16, 15-8 and 7-0 of x as four bytes; higher bits are dropped.
std::string bytes_be32(uint64_t x);

// The four bytes at offset, the first the most significant. The caller keeps
// offset + 4 within the text.
uint32_t leer_be32(std::string_view texto, size_t desplazamiento);

// A new copy of the 64 round constants and of the initial hash value.
std::array<uint32_t, 64> constantes_sha256();
std::array<uint32_t, 8> estado_inicial_sha256();

// Compresses the 64-byte block at offset into the state, filling the whole
// schedule on the way. The caller keeps offset + 64 within the data.
void sha256_bloque(std::array<uint32_t, 8>& estado, std::array<uint32_t, 64>& programa,
                   const std::array<uint32_t, 64>& constantes, std::string_view datos,
                   size_t desplazamiento);

// Raw 32-byte digest of a text; -22 for more than 1,048,640 bytes.
Resultado<std::string> sha256_texto(std::string_view texto);

// Two characters of "0123456789abcdef" per byte, the high half first; -22 for
// more than 4096 bytes.
Resultado<std::string> hex_minusculas(std::string_view texto);

// Digest of a file through the active operating-system layer, read in pieces
// of 65,536 bytes: the code of the open, of a read or of the close, or -22
// past 33,554,432 bytes. A read's code or -22 wins over the close's.
Resultado<std::string> sha256_archivo(std::string_view ruta);

}  // namespace servicios
