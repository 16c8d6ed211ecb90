/*
 * Compresses SHA-256 blocks with the x86-64 SHA instructions and detects whether the processor has
 * them. The state is rearranged once before the block loop and restored once after it, since the
 * instructions want its words in another order. On other architectures the detection answers false
 * and the compressor aborts.
 */
#include "servicios/sha256_compresion.h"

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

#include <cstdlib>

namespace servicios {

#if defined(__x86_64__)

bool hay_extensiones_sha() {
  unsigned a, b, c, d;
  // A processor that lacks either CPUID leaf counts as one without the instructions.
  if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
  bool ssse3 = c & (1u << 9), sse41 = c & (1u << 19);
  if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
  bool sha = b & (1u << 29);
  return ssse3 && sse41 && sha;
}

// Four rounds per step g (0..15) on the state halves ABEF and CDGH; the
// message words of the next steps are prepared with sha256msg1/msg2 while the
// rounds run.
__attribute__((target("sha,ssse3,sse4.1"))) void comprimir_con_extensiones(
    EstadoSha256& estado, const unsigned char* datos, size_t bloques) {
  // Reverses the bytes inside each 32-bit lane, because message words are big-endian and the lanes
  // little-endian.
  const __m128i orden = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
  const auto* k = reinterpret_cast<const __m128i*>(kConstantesSha256.data());

  __m128i tmp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&estado[0]));
  __m128i s1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&estado[4]));
  tmp = _mm_shuffle_epi32(tmp, 0xB1);                // CDAB
  s1 = _mm_shuffle_epi32(s1, 0x1B);                  // EFGH
  __m128i s0 = _mm_alignr_epi8(tmp, s1, 8);          // ABEF
  s1 = _mm_blend_epi16(s1, tmp, 0xF0);               // CDGH

  for (; bloques > 0; --bloques, datos += 64) {
    const __m128i abef = s0, cdgh = s1;
    __m128i w[4];
    for (int i = 0; i < 4; ++i)
      w[i] = _mm_shuffle_epi8(
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(datos + 16 * i)), orden);
#pragma GCC unroll 16
    // w is a ring of four vectors. At g = 3, w[0] stops holding words 0 to 3 and becomes words 16
    // to 19.
    for (int g = 0; g < 16; ++g) {
      __m128i m = _mm_add_epi32(w[g & 3], _mm_loadu_si128(k + g));
      // Two rounds with the low half of m. The result is the new ABEF and the old s0 serves as the
      // new CDGH; the second call swaps the roles back.
      s1 = _mm_sha256rnds2_epu32(s1, s0, m);
      if (g >= 3 && g <= 14) {
        __m128i& sig = w[(g + 1) & 3];
        // Adds the words seven places back: 9 to 12 for words 16 to 19.
        sig = _mm_add_epi32(sig, _mm_alignr_epi8(w[g & 3], w[(g - 1) & 3], 4));
        sig = _mm_sha256msg2_epu32(sig, w[g & 3]);
      }
      m = _mm_shuffle_epi32(m, 0x0E);
      s0 = _mm_sha256rnds2_epu32(s0, s1, m);
      // First half of the schedule for a vector that is finished two steps later, so it must run
      // before that step's msg2.
      if (g >= 1 && g <= 12) w[(g - 1) & 3] = _mm_sha256msg1_epu32(w[(g - 1) & 3], w[g & 3]);
    }
    s0 = _mm_add_epi32(s0, abef);
    s1 = _mm_add_epi32(s1, cdgh);
  }

  tmp = _mm_shuffle_epi32(s0, 0x1B);                 // FEBA
  s1 = _mm_shuffle_epi32(s1, 0xB1);                  // DCHG
  s0 = _mm_blend_epi16(tmp, s1, 0xF0);               // DCBA
  s1 = _mm_alignr_epi8(s1, tmp, 8);                  // HGFE
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&estado[0]), s0);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&estado[4]), s1);
}

#else

bool hay_extensiones_sha() { return false; }

void comprimir_con_extensiones(EstadoSha256&, const unsigned char*, size_t) { std::abort(); }

#endif

}  // namespace servicios
