#pragma once

// HMAC-SHA256 (RFC 2104) and the Expand step of HKDF (RFC 5869) over it.
// Every answer is raw bytes.

#include <cstdint>
#include <string>
#include <string_view>

#include "servicios/resultado.h"
#include "servicios/valor_texto.h"

namespace servicios {

inline constexpr int64_t kLimiteHmac = 1048576;
inline constexpr int64_t kLimiteInfoHkdf = 4096;
inline constexpr int64_t kLimiteSalidaHkdf = 8160;  // 255 blocks of 32 bytes

// The 32-byte HMAC of the message; -22 when the key or the message is longer
// than 1,048,576 bytes.
Resultado<std::string> hmac_sha256(std::string_view clave, std::string_view mensaje);

// hmac_sha256 for values of any kind: -22 when either is not a text.
Resultado<std::string> hmac_sha256_texto(ValorTexto clave, ValorTexto mensaje);

// Exactly `longitud` bytes of output key material from a 32-byte
// pseudorandom key; -22 for a key of another length, information longer than
// 4096 bytes, or a length below 0 or above 8160.
Resultado<std::string> hkdf_expandir(std::string_view clave_seudoaleatoria,
                                     std::string_view informacion, int64_t longitud);

}  // namespace servicios
