#pragma once

#include <string>
#include <string_view>

#include "zovezodid/pcode/modulo.h"
#include "zovezodid/x64/bloques_grandes.h"

namespace zovezodid {

// Translates a validated module into the complete bytes of a PE32+
// executable. May extend the module in place. Faults end the process
// through wsys_fail.
std::string generar_windows_v110(ModuloPcode& modulo, bool arena_128);

// The same bytes where the driver leaves them, to be written without a copy:
// the image in the block its code was built in, or the string of a driver of
// an earlier level.
struct EjecutableWindows {
  BytesEnBloque imagen;
  std::string texto;
  bool en_texto = false;
  std::string_view bytes() const { return en_texto ? std::string_view(texto) : imagen.bytes(); }
};
EjecutableWindows generar_ejecutable_windows_v110(ModuloPcode& modulo, bool arena_128);

}  // namespace zovezodid
