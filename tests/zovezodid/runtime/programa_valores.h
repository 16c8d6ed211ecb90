#pragma once

// Runs p-code modules written in the text form of the test module builder
// (tests/comun/constructor_modulo.h) as Windows programs under wine64.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "tests/wine/ejecutar_wine.h"
#include "zovezodid/x64/buffer.h"

namespace zovezodid::prueba {

// The executable of the module that the text describes.
std::string imagen_de_texto(std::string_view texto, bool arena_128 = false);

// The executable whose main function is the code that `cuerpo` appends
// between a prologue with `locales` nulo local slots and a return of nulo,
// with the base runtime and the value runtime behind it.
std::string imagen_a_mano(const std::function<void(BufferCodigo&)>& cuerpo, int64_t locales = 0);

// Builds it and runs it under wine with the given standard input.
wine::ResultadoWine ejecutar_texto(std::string_view texto, const std::string& entrada = {},
                                   bool arena_128 = false);

}  // namespace zovezodid::prueba
