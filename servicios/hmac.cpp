/*
 * Builds HMAC-SHA256 from two nested digests and stretches a 32-byte key with it. Sizes are
 * checked first, so the inner calls of hkdf_expandir stay within the HMAC's limits and their codes
 * need no test.
 */
#include "servicios/hmac.h"

#include "servicios/codigos.h"
#include "servicios/sha256.h"

namespace servicios {

Resultado<std::string> hmac_sha256(std::string_view clave, std::string_view mensaje) {
  if (static_cast<int64_t>(clave.size()) > kLimiteHmac ||
      static_cast<int64_t>(mensaje.size()) > kLimiteHmac)
    return {.codigo = kEntradaInvalida};
  std::string resumida;
  // A key of exactly 64 bytes is used as it is; one of 65 becomes its 32-byte digest. resumida is
  // declared outside the block because clave then views it.
  if (clave.size() > 64) {
    resumida = sha256_texto(clave).valor;
    clave = resumida;
  }
  std::string interno(64, '\0'), externo(64, '\0');
  for (size_t i = 0; i < 64; ++i) {
    unsigned char b = i < clave.size() ? static_cast<unsigned char>(clave[i]) : 0;
    interno[i] = static_cast<char>(b ^ 0x36);
    externo[i] = static_cast<char>(b ^ 0x5C);
  }
  interno.append(mensaje);
  externo += sha256_texto(interno).valor;
  return sha256_texto(externo);
}

Resultado<std::string> hmac_sha256_texto(ValorTexto clave, ValorTexto mensaje) {
  if (!clave || !mensaje) return {.codigo = kEntradaInvalida};
  return hmac_sha256(*clave, *mensaje);
}

Resultado<std::string> hkdf_expandir(std::string_view clave_seudoaleatoria,
                                     std::string_view informacion, int64_t longitud) {
  if (clave_seudoaleatoria.size() != 32 ||
      static_cast<int64_t>(informacion.size()) > kLimiteInfoHkdf || longitud < 0 ||
      longitud > kLimiteSalidaHkdf)
    return {.codigo = kEntradaInvalida};
  std::string salida, anterior;
  // Each block hashes the previous one, the information and a one-byte counter. A length of 42
  // takes two blocks, 64 bytes, cut to 42; the limit of 8160 stops the counter at 255, so it never
  // wraps.
  for (int contador = 1; static_cast<int64_t>(salida.size()) < longitud; ++contador) {
    std::string mensaje = anterior;
    mensaje.append(informacion);
    mensaje += static_cast<char>(contador);
    anterior = hmac_sha256(clave_seudoaleatoria, mensaje).valor;
    salida += anterior;
  }
  salida.resize(static_cast<size_t>(longitud));
  return {.valor = std::move(salida)};
}

}  // namespace servicios
