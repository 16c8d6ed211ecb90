#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zovezodid/fallo.h"

namespace zovezodid {

// One constant of a module: tipo 2 (entero), 3 (cadena) or 5 (real).
// contenido: for 2 and 5 the 8 stored bytes unchanged, for 3 the text bytes.
struct ConstantePcode {
  int tipo = 0;
  std::string contenido;
};

// One function of a module; the region is the instructions inicio..fin-1.
struct FuncionPcode {
  std::string nombre;
  uint32_t parametros = 0;
  uint32_t locales = 0;  // every local slot, parameters included
  uint32_t inicio = 0;
  uint32_t fin = 0;
};

// A p-code module as read from a .zpc file. The instructions stay as stored
// (13-byte records) and are decoded one at a time by decodificar_instruccion.
struct ModuloPcode {
  int version_menor = 0;  // p-code level 1.version_menor
  std::vector<ConstantePcode> constantes;
  std::vector<std::string> globales;
  std::vector<FuncionPcode> funciones;  // funciones[0] is the main function
  std::string instrucciones;
  uint32_t num_instrucciones = 0;
};

// One decoded instruction record.
struct InstruccionPcode {
  int opcode = 0;
  uint32_t a = 0;
  uint32_t b = 0;
  uint32_t linea = 0;
};

// Size of one stored instruction record.
inline constexpr uint32_t BYTES_INSTRUCCION = 13;

// The unsigned little-endian 32-bit word at desplazamiento of bytes. Reading
// past the end is a broken contract: the process ends with status 1, silently.
uint32_t leer_u32_en(std::string_view bytes, uint64_t desplazamiento);

// The instruction record at p (BYTES_INSTRUCCION bytes), decoded.
inline InstruccionPcode decodificar_registro(const unsigned char* p) {
  auto u32 = [p](int k) {
    return static_cast<uint32_t>(p[k]) | static_cast<uint32_t>(p[k + 1]) << 8 | static_cast<uint32_t>(p[k + 2]) << 16 |
           static_cast<uint32_t>(p[k + 3]) << 24;
  };
  return InstruccionPcode{p[0], u32(1), u32(5), u32(9)};
}

// The records of the n instructions from desde on, in modulo.instrucciones.
// They must exist (a broken contract otherwise, as for leer_u32_en).
inline const unsigned char* registros(const ModuloPcode& modulo, uint64_t desde, uint64_t n) {
  if (desde > modulo.num_instrucciones || n > modulo.num_instrucciones - desde ||
      BYTES_INSTRUCCION * (desde + n) > modulo.instrucciones.size())
    fatal();
  return reinterpret_cast<const unsigned char*>(modulo.instrucciones.data()) + BYTES_INSTRUCCION * desde;
}

// The record at byte 13*ip of modulo.instrucciones. ip must be below
// num_instrucciones (a broken contract otherwise, as for leer_u32_en).
// Inline: the drivers decode every instruction, some of them several times.
inline InstruccionPcode decodificar_instruccion(const ModuloPcode& modulo, uint64_t ip) {
  const uint64_t base = BYTES_INSTRUCCION * ip;
  if (ip >= modulo.num_instrucciones || base + BYTES_INSTRUCCION > modulo.instrucciones.size()) fatal();
  return decodificar_registro(reinterpret_cast<const unsigned char*>(modulo.instrucciones.data()) + base);
}

}  // namespace zovezodid
