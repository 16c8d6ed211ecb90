#pragma once

#include <string>
#include <string_view>

#include "zovezodid/pcode/modulo.h"

namespace zovezodid {

// Largest .zpc file, in bytes.
inline constexpr size_t MAXIMO_ARCHIVO_PCODE = 16777216;
// Largest count of each section.
inline constexpr uint32_t MAXIMO_CONTEO = 1000000;

// Parses a file of p-code level 1.0 to 1.2; any fault ends the process
// through fallar_pcode.
ModuloPcode leer_modulo(std::string_view bytes);

// The reader of level 1.nivel: a file of level 1.3 to 1.nivel (byte 7) is
// read as level 1.2 and given back its own level; every other file goes to
// leer_modulo.
ModuloPcode leer_en_nivel(std::string_view bytes, int nivel);
// The same over a file's content it takes: the instruction records stay
// where they were read, as the module's instrucciones.
ModuloPcode leer_en_nivel(std::string&& bytes, int nivel);

// The level adapters of levels 1.3 to 1.10: leer_en_nivel at their level.
ModuloPcode leer_modulo_v13(std::string_view bytes);
ModuloPcode leer_modulo_v14(std::string_view bytes);
ModuloPcode leer_modulo_v15(std::string_view bytes);
ModuloPcode leer_modulo_v16(std::string_view bytes);
ModuloPcode leer_modulo_v17(std::string_view bytes);
ModuloPcode leer_modulo_v18(std::string_view bytes);
ModuloPcode leer_modulo_v19(std::string_view bytes);
ModuloPcode leer_modulo_v110(std::string_view bytes);

}  // namespace zovezodid
