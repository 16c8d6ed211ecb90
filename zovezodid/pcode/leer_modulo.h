#pragma once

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

// The level adapters: each takes a file of its own level (byte 7 = N) and
// hands every other file to the adapter one level below.
ModuloPcode leer_modulo_v13(std::string_view bytes);
ModuloPcode leer_modulo_v14(std::string_view bytes);
ModuloPcode leer_modulo_v15(std::string_view bytes);
ModuloPcode leer_modulo_v16(std::string_view bytes);
ModuloPcode leer_modulo_v17(std::string_view bytes);
ModuloPcode leer_modulo_v18(std::string_view bytes);
ModuloPcode leer_modulo_v19(std::string_view bytes);
ModuloPcode leer_modulo_v110(std::string_view bytes);

}  // namespace zovezodid
