#pragma once

// Windows programs whose main function is hand-written machine code, with
// the base runtime and the value runtime behind it: for the routines'
// contracts that no p-code program reaches (register routines, block
// headers, the runtime context).

#include <cstdint>
#include <functional>
#include <string>

#include "zovezodid/x64/buffer.h"

namespace zovezodid::prueba {

// The executable whose main function is the code that `cuerpo` appends
// between a prologue with `locales` nulo local slots and a return of nulo.
// The import slots GetStdHandle, WriteFile and ExitProcess and the arena
// symbols are bound; `cuerpo` may plant further symbols.
std::string imagen_a_mano(const std::function<void(BufferCodigo&)>& cuerpo, int64_t locales = 0);

}  // namespace zovezodid::prueba
