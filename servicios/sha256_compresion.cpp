/*
 * Hashes a message fed in pieces, keeping between calls only the eight-word state, the total
 * length and fewer than 64 bytes still waiting. Whole blocks go to a compressor function fixed
 * when the object is built, so both compressors share the buffering and padding here. Calls to
 * agregar come first, and one call to terminar ends the digest.
 */
#include "servicios/sha256_compresion.h"

#include <cstring>

namespace servicios {

const std::array<uint32_t, 64> kConstantesSha256 = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4,
    0xab1c5ed5, 0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe,
    0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f,
    0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7,
    0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc,
    0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b,
    0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116,
    0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7,
    0xc67178f2};

const EstadoSha256 kEstadoInicialSha256 = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                           0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

CompresorSha256 compresor_elegido() {
  // The processor is probed on the first call only; later calls reuse the stored pointer.
  static const CompresorSha256 elegido =
      hay_extensiones_sha() ? comprimir_con_extensiones : comprimir_portable;
  return elegido;
}

Sha256::Sha256(CompresorSha256 compresor)
    : comprimir_(compresor), estado_(kEstadoInicialSha256) {}

// After 100 bytes, one block is compressed and 36 bytes wait; 30 more fill it with 28 and leave 2
// waiting.
void Sha256::agregar(const unsigned char* datos, size_t n) {
  total_ += n;
  if (en_pendiente_ > 0) {
    size_t toma = std::min(n, pendiente_.size() - en_pendiente_);
    std::memcpy(pendiente_.data() + en_pendiente_, datos, toma);
    en_pendiente_ += toma;
    datos += toma;
    n -= toma;
    // Without this return, the copy at the end would overwrite the bytes still waiting.
    if (en_pendiente_ < pendiente_.size()) return;
    comprimir_(estado_, pendiente_.data(), 1);
    en_pendiente_ = 0;
  }
  size_t bloques = n / 64;
  if (bloques > 0) comprimir_(estado_, datos, bloques);
  std::memcpy(pendiente_.data(), datos + bloques * 64, n % 64);
  en_pendiente_ = n % 64;
}

std::array<unsigned char, 32> Sha256::terminar() {
  std::array<unsigned char, 128> final{};
  std::memcpy(final.data(), pendiente_.data(), en_pendiente_);
  final[en_pendiente_] = 0x80;
  // The 0x80 byte and the 8 length bytes need 9 places: 55 waiting bytes fill 64 exactly, 56 need
  // a second block.
  size_t largo = en_pendiente_ < 56 ? 64 : 128;
  uint64_t bits = total_ * 8;
  for (int i = 0; i < 8; ++i) final[largo - 1 - i] = static_cast<unsigned char>(bits >> (8 * i));
  comprimir_(estado_, final.data(), largo / 64);

  std::array<unsigned char, 32> crudo;
  for (int i = 0; i < 8; ++i)
    for (int k = 0; k < 4; ++k)
      crudo[4 * i + k] = static_cast<unsigned char>(estado_[i] >> (24 - 8 * k));
  return crudo;
}

}  // namespace servicios
