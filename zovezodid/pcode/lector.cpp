/*
 * Reads bytes, integers and strings in sequence from a view, advancing one shared position. Each
 * read checks what remains before it touches the data, and a shortfall ends the process.
 */
#include "zovezodid/pcode/lector.h"

#include "zovezodid/pcode/fallar_pcode.h"
#include "zovezodid/pcode/modulo.h"

namespace zovezodid {

namespace {

// Cannot wrap below zero, because posicion never passes the end.
size_t restantes(const LectorBytes& lector) { return lector.bytes.size() - lector.posicion; }

}  // namespace

std::string leer_bytes(LectorBytes& lector, int64_t n) { return std::string(leer_vista(lector, n)); }

std::string_view leer_vista(LectorBytes& lector, int64_t n) {
  // The sign is tested before the cast, which would turn -1 into a huge count.
  if (n < 0 || static_cast<uint64_t>(n) > restantes(lector)) fallar_pcode("archivo truncado");
  const std::string_view parte = lector.bytes.substr(lector.posicion, static_cast<size_t>(n));
  lector.posicion += static_cast<size_t>(n);
  return parte;
}

uint32_t leer_u8(LectorBytes& lector) {
  if (restantes(lector) < 1) fallar_pcode("archivo truncado");
  // Through unsigned char, so that byte 0xFF reads as 255 and not as a negative value.
  return static_cast<unsigned char>(lector.bytes[lector.posicion++]);
}

uint32_t leer_u32(LectorBytes& lector) {
  if (restantes(lector) < 4) fallar_pcode("archivo truncado");
  const uint32_t valor = leer_u32_en(lector.bytes, lector.posicion);
  lector.posicion += 4;
  return valor;
}

std::string leer_cadena(LectorBytes& lector) {
  const uint32_t longitud = leer_u32(lector);
  // Any 32-bit length fits in int64_t without turning negative, and one beyond the remaining bytes
  // fails before a copy is made.
  return leer_bytes(lector, longitud);
}

std::string leer_nombre(LectorBytes& lector) {
  std::string nombre = leer_cadena(lector);
  if (nombre.empty() || nombre.find('\0') != std::string::npos) fallar_pcode("nombre invalido");
  return nombre;
}

}  // namespace zovezodid
