/*
 * Parses a p-code file into a ModuloPcode: header, constants, globals, functions and, at the very
 * end, the instruction records. The parser itself knows versions 0 to 2; a file of a later level
 * is read as version 2 and then gets its own number back. It checks sizes, counts and names, but
 * leaves function regions and instructions to the loader. A caller that gives up its string has
 * the records kept in that buffer instead of copied.
 */
#include "zovezodid/pcode/leer_modulo.h"

#include <optional>
#include <string>
#include <utility>

#include "zovezodid/pcode/fallar_pcode.h"
#include "zovezodid/pcode/lector.h"

namespace zovezodid {

namespace {

constexpr std::string_view FIRMA("QUIRPC\x01", 7);
// Signature 7, version 1 and four counts of 4 bytes each: 7 + 1 + 16 = 24.
constexpr size_t BYTES_CABECERA = 24;

// Kind 5 content with every exponent bit set: an infinity or a NaN.
bool real_no_finito(const std::string& contenido) {
  // The content is little-endian, so the sign and exponent lie in the last two bytes. 1.0 ends in
  // F0 3F and passes; infinity ends in F0 7F and is caught.
  const auto b6 = static_cast<unsigned char>(contenido[6]);
  const auto b7 = static_cast<unsigned char>(contenido[7]);
  return (b7 & 0x7F) == 0x7F && (b6 & 0xF0) == 0xF0;
}

ConstantePcode leer_constante(LectorBytes& lector, uint32_t version) {
  ConstantePcode constante;
  constante.tipo = static_cast<int>(leer_u8(lector));
  if (constante.tipo == 2) {
    constante.contenido = leer_bytes(lector, 8);
  } else if (constante.tipo == 3) {
    constante.contenido = leer_cadena(lector);
  } else if (constante.tipo == 5 && version >= 1) {
    // Kind 5 needs version 1 or later; in a version 0 file it is an unknown kind.
    constante.contenido = leer_bytes(lector, 8);
    if (real_no_finito(constante.contenido)) fallar_pcode("real no finito");
  } else {
    fallar_pcode("tipo de constante desconocido");
  }
  return constante;
}

// The file read as level 1.0 to 1.2; `version` stands for its byte 7 when
// given (an adapter's level read as 1.2). `propio`, when given, is the string
// that holds the bytes: the instruction records, which end the file, stay in
// it and it becomes the module's instrucciones.
ModuloPcode leer_como(std::string_view bytes, std::optional<uint32_t> version_dada, std::string* propio) {
  if (bytes.size() > MAXIMO_ARCHIVO_PCODE) fallar_pcode("archivo excesivo");
  LectorBytes lector{bytes, 0};
  if (leer_bytes(lector, 7) != FIRMA) fallar_pcode("firma o version incompatible");
  // Consumed even when version_dada replaces it, so that the counts are read from offset 8.
  const uint32_t leida = leer_u8(lector);
  const uint32_t version = version_dada.value_or(leida);
  if (version > 2) fallar_pcode("firma o version incompatible");
  const uint32_t num_constantes = leer_u32(lector);
  const uint32_t num_globales = leer_u32(lector);
  const uint32_t num_funciones = leer_u32(lector);
  const uint32_t num_instrucciones = leer_u32(lector);
  if (num_constantes > MAXIMO_CONTEO || num_globales > MAXIMO_CONTEO || num_funciones == 0 ||
      num_funciones > MAXIMO_CONTEO || num_instrucciones == 0 || num_instrucciones > MAXIMO_CONTEO)
    fallar_pcode("conteos invalidos");
  // The least each entry can take: a constant 1 + 4 (an empty string), a global 4 + 1 (a one-byte
  // name), a function 4 + 1 + 16. The sum is made in 64 bits so that large counts do not wrap.
  const uint64_t minimo = 5ull * num_constantes + 5ull * num_globales + 21ull * num_funciones +
                          uint64_t{BYTES_INSTRUCCION} * num_instrucciones;
  // The whole header has been read by now, so the subtraction cannot go below zero. Passing this
  // test also keeps the reserves below in proportion to the size of the file.
  if (minimo > bytes.size() - BYTES_CABECERA) fallar_pcode("conteos exceden archivo");

  ModuloPcode modulo;
  modulo.constantes.reserve(num_constantes);
  for (uint32_t i = 0; i < num_constantes; ++i)
    modulo.constantes.push_back(leer_constante(lector, version));
  modulo.globales.reserve(num_globales);
  for (uint32_t i = 0; i < num_globales; ++i) modulo.globales.push_back(leer_nombre(lector));
  modulo.funciones.reserve(num_funciones);
  for (uint32_t i = 0; i < num_funciones; ++i) {
    FuncionPcode funcion;
    funcion.nombre = leer_nombre(lector);
    funcion.parametros = leer_u32(lector);
    funcion.locales = leer_u32(lector);
    funcion.inicio = leer_u32(lector);
    funcion.fin = leer_u32(lector);
    modulo.funciones.push_back(std::move(funcion));
  }
  const std::string_view registros = leer_vista(lector, int64_t{BYTES_INSTRUCCION} * num_instrucciones);
  // The records must end the file exactly; the erase below relies on it to find where they start.
  if (lector.posicion != bytes.size()) fallar_pcode("datos sobrantes");
  if (propio != nullptr) {
    // Both views point into *propio and are no longer usable after the erase. Names and constants
    // were copied out earlier, and the argument is computed before the call.
    propio->erase(0, bytes.size() - registros.size());
    modulo.instrucciones = std::move(*propio);
  } else {
    modulo.instrucciones = std::string(registros);
  }
  modulo.version_menor = static_cast<int>(version);
  modulo.num_instrucciones = num_instrucciones;
  return modulo;
}

// leer_en_nivel, the bytes held by `propio` when given (leer_como).
ModuloPcode leer_en_nivel_de(std::string_view bytes, int nivel, std::string* propio) {
  // A file too short to have byte 7 goes on to leer_como, which reports it as truncated.
  if (bytes.size() >= 8) {
    const int n = static_cast<unsigned char>(bytes[7]);
    // With nivel 6, byte 5 is read in the layout of version 2 and the module ends as version 5.
    // Byte 7 skips this branch and is rejected by leer_como as above 2.
    if (n >= 3 && n <= nivel) {
      ModuloPcode modulo = leer_como(bytes, 2, propio);
      modulo.version_menor = n;
      return modulo;
    }
  }
  return leer_como(bytes, std::nullopt, propio);
}

}  // namespace

// Gives no replacement version, so it accepts versions 0 to 2 only.
ModuloPcode leer_modulo(std::string_view bytes) { return leer_como(bytes, std::nullopt, nullptr); }

ModuloPcode leer_en_nivel(std::string_view bytes, int nivel) { return leer_en_nivel_de(bytes, nivel, nullptr); }

// The view and the pointer refer to the same string, as leer_como requires; the caller's string is
// left without its content.
ModuloPcode leer_en_nivel(std::string&& bytes, int nivel) { return leer_en_nivel_de(bytes, nivel, &bytes); }

ModuloPcode leer_modulo_v13(std::string_view bytes) { return leer_en_nivel(bytes, 3); }
ModuloPcode leer_modulo_v14(std::string_view bytes) { return leer_en_nivel(bytes, 4); }
ModuloPcode leer_modulo_v15(std::string_view bytes) { return leer_en_nivel(bytes, 5); }
ModuloPcode leer_modulo_v16(std::string_view bytes) { return leer_en_nivel(bytes, 6); }
ModuloPcode leer_modulo_v17(std::string_view bytes) { return leer_en_nivel(bytes, 7); }
ModuloPcode leer_modulo_v18(std::string_view bytes) { return leer_en_nivel(bytes, 8); }
ModuloPcode leer_modulo_v19(std::string_view bytes) { return leer_en_nivel(bytes, 9); }
ModuloPcode leer_modulo_v110(std::string_view bytes) { return leer_en_nivel(bytes, 10); }

}  // namespace zovezodid
