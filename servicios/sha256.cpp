/*
 * Digests short texts and turns bytes into hexadecimal, next to a word-by-word form of the same
 * compression. sha256_texto feeds the incremental Sha256 object and does not use sha256_bloque,
 * whose caller supplies the state, schedule and constants itself. Both text functions check the
 * size before doing any work.
 */
#include "servicios/sha256.h"

#include "servicios/codigos.h"
#include "servicios/sha256_compresion.h"

namespace servicios {

// With n at 0 the left shift would be by 32, which is undefined for a 32-bit word.
uint32_t rotar_der32(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

uint32_t recortar32(uint64_t x) { return static_cast<uint32_t>(x & 0xFFFFFFFFu); }

std::string bytes_be32(uint64_t x) {
  std::string s(4, '\0');
  // The shifts are 24, 16, 8 and 0, so 0x01020304 gives the bytes 1, 2, 3, 4.
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((x >> (24 - 8 * i)) & 0xFF);
  return s;
}

uint32_t leer_be32(std::string_view texto, size_t desplazamiento) {
  uint32_t x = 0;
  // The cast keeps a byte of 0x80 or more from being sign-extended into the higher bits.
  for (size_t i = 0; i < 4; ++i) x = (x << 8) | static_cast<unsigned char>(texto[desplazamiento + i]);
  return x;
}

std::array<uint32_t, 64> constantes_sha256() { return kConstantesSha256; }

std::array<uint32_t, 8> estado_inicial_sha256() { return kEstadoInicialSha256; }

void sha256_bloque(std::array<uint32_t, 8>& estado, std::array<uint32_t, 64>& programa,
                   const std::array<uint32_t, 64>& constantes, std::string_view datos,
                   size_t desplazamiento) {
  auto& w = programa;
  for (size_t i = 0; i < 16; ++i) w[i] = leer_be32(datos, desplazamiento + 4 * i);
  for (size_t i = 16; i < 64; ++i) {
    uint32_t s0 = rotar_der32(w[i - 15], 7) ^ rotar_der32(w[i - 15], 18) ^ (w[i - 15] >> 3);
    uint32_t s1 = rotar_der32(w[i - 2], 17) ^ rotar_der32(w[i - 2], 19) ^ (w[i - 2] >> 10);
    // Summed in 64 bits and then cut, which equals addition modulo 2^32.
    w[i] = recortar32(uint64_t{w[i - 16]} + s0 + w[i - 7] + s1);
  }
  std::array<uint32_t, 8> v = estado;
  for (size_t i = 0; i < 64; ++i) {
    uint32_t e = v[4], a = v[0];
    uint32_t sigma1 = rotar_der32(e, 6) ^ rotar_der32(e, 11) ^ rotar_der32(e, 25);
    uint32_t ch = (e & v[5]) ^ (~e & v[6]);
    uint32_t t1 = recortar32(uint64_t{v[7]} + sigma1 + ch + constantes[i] + w[i]);
    uint32_t sigma0 = rotar_der32(a, 2) ^ rotar_der32(a, 13) ^ rotar_der32(a, 22);
    uint32_t maj = (a & v[1]) ^ (a & v[2]) ^ (v[1] & v[2]);
    uint32_t t2 = recortar32(uint64_t{sigma0} + maj);
    // The list is built from the old v before the assignment: each word moves one place, the first
    // becomes t1 + t2 and the fifth the old fourth plus t1.
    v = {recortar32(uint64_t{t1} + t2), v[0], v[1], v[2], recortar32(uint64_t{v[3]} + t1), v[4],
         v[5], v[6]};
  }
  for (size_t j = 0; j < 8; ++j) estado[j] = recortar32(uint64_t{estado[j]} + v[j]);
}

Resultado<std::string> sha256_texto(std::string_view texto) {
  if (static_cast<int64_t>(texto.size()) > kLimiteTextoSha256) return {.codigo = kEntradaInvalida};
  Sha256 h;
  h.agregar(reinterpret_cast<const unsigned char*>(texto.data()), texto.size());
  auto crudo = h.terminar();
  return {.valor = std::string(crudo.begin(), crudo.end())};
}

Resultado<std::string> hex_minusculas(std::string_view texto) {
  if (static_cast<int64_t>(texto.size()) > kLimiteHex) return {.codigo = kEntradaInvalida};
  static constexpr char kCifras[] = "0123456789abcdef";
  std::string s;
  s.reserve(texto.size() * 2);
  for (unsigned char b : texto) {
    s += kCifras[b >> 4];
    s += kCifras[b & 15];
  }
  return {.valor = std::move(s)};
}

}  // namespace servicios
