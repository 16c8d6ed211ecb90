/*
 * Compresses SHA-256 blocks in plain C++, one block at a time, with the schedule in a local array.
 * Sums rely on unsigned 32-bit wraparound and need no masks. With zero blocks the state is left as
 * it was.
 */
#include "servicios/sha256_compresion.h"

namespace servicios {

namespace {

inline uint32_t rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// Built by shifts, so neither the host's byte order nor the pointer's alignment matters.
inline uint32_t be32(const unsigned char* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

}  // namespace

void comprimir_portable(EstadoSha256& estado, const unsigned char* datos, size_t bloques) {
  const auto& k = kConstantesSha256;
  for (; bloques > 0; --bloques, datos += 64) {
    uint32_t w[64];
    for (int i = 0; i < 16; ++i) w[i] = be32(datos + 4 * i);
    for (int i = 16; i < 64; ++i) {
      uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
      uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
      // Word 16, for example, comes from words 0, 1, 9 and 14.
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = estado[0], b = estado[1], c = estado[2], d = estado[3];
    uint32_t e = estado[4], f = estado[5], g = estado[6], h = estado[7];
    for (int i = 0; i < 64; ++i) {
      uint32_t t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + k[i] +
                    w[i];
      uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
      // Assigned from h down to a, so that each word is read before it is overwritten.
      h = g;
      g = f;
      f = e;
      e = d + t1;
      d = c;
      c = b;
      b = a;
      a = t1 + t2;
    }
    estado[0] += a;
    estado[1] += b;
    estado[2] += c;
    estado[3] += d;
    estado[4] += e;
    estado[5] += f;
    estado[6] += g;
    estado[7] += h;
  }
}

}  // namespace servicios
