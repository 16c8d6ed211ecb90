#include "zovezodid/pcode/leer_modulo.h"

#include <optional>
#include <string>

#include "zovezodid/pcode/fallar_pcode.h"
#include "zovezodid/pcode/lector.h"

namespace zovezodid {

namespace {

constexpr std::string_view FIRMA("QUIRPC\x01", 7);
constexpr size_t BYTES_CABECERA = 24;

// Kind 5 content with every exponent bit set: an infinity or a NaN.
bool real_no_finito(const std::string& contenido) {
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
    constante.contenido = leer_bytes(lector, 8);
    if (real_no_finito(constante.contenido)) fallar_pcode("real no finito");
  } else {
    fallar_pcode("tipo de constante desconocido");
  }
  return constante;
}

// The file read as level 1.0 to 1.2; `version` stands for its byte 7 when
// given (an adapter's level read as 1.2).
ModuloPcode leer_como(std::string_view bytes, std::optional<uint32_t> version_dada) {
  if (bytes.size() > MAXIMO_ARCHIVO_PCODE) fallar_pcode("archivo excesivo");
  LectorBytes lector{bytes, 0};
  if (leer_bytes(lector, 7) != FIRMA) fallar_pcode("firma o version incompatible");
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
  const uint64_t minimo = 5ull * num_constantes + 5ull * num_globales + 21ull * num_funciones +
                          uint64_t{BYTES_INSTRUCCION} * num_instrucciones;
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
  modulo.instrucciones = leer_bytes(lector, int64_t{BYTES_INSTRUCCION} * num_instrucciones);
  if (lector.posicion != bytes.size()) fallar_pcode("datos sobrantes");
  modulo.version_menor = static_cast<int>(version);
  modulo.num_instrucciones = num_instrucciones;
  return modulo;
}

// One adapter: a file of byte 7 = n is read as level 1.2 and given back its
// own level; every other file goes unchanged to the adapter below.
ModuloPcode adaptar(std::string_view bytes, int n, ModuloPcode (*inferior)(std::string_view)) {
  if (bytes.size() >= 8 && static_cast<unsigned char>(bytes[7]) == n) {
    ModuloPcode modulo = leer_como(bytes, 2);
    modulo.version_menor = n;
    return modulo;
  }
  return inferior(bytes);
}

}  // namespace

ModuloPcode leer_modulo(std::string_view bytes) { return leer_como(bytes, std::nullopt); }

ModuloPcode leer_modulo_v13(std::string_view bytes) { return adaptar(bytes, 3, leer_modulo); }
ModuloPcode leer_modulo_v14(std::string_view bytes) { return adaptar(bytes, 4, leer_modulo_v13); }
ModuloPcode leer_modulo_v15(std::string_view bytes) { return adaptar(bytes, 5, leer_modulo_v14); }
ModuloPcode leer_modulo_v16(std::string_view bytes) { return adaptar(bytes, 6, leer_modulo_v15); }
ModuloPcode leer_modulo_v17(std::string_view bytes) { return adaptar(bytes, 7, leer_modulo_v16); }
ModuloPcode leer_modulo_v18(std::string_view bytes) { return adaptar(bytes, 8, leer_modulo_v17); }
ModuloPcode leer_modulo_v19(std::string_view bytes) { return adaptar(bytes, 9, leer_modulo_v18); }
ModuloPcode leer_modulo_v110(std::string_view bytes) { return adaptar(bytes, 10, leer_modulo_v19); }

}  // namespace zovezodid
