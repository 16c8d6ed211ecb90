#include "zovezodid/generador/generar_windows_v110.h"

namespace zovezodid {

// Placeholder until the code generator exists: an empty image.
std::string generar_windows_v110(ModuloPcode& modulo, bool arena_128) {
  (void)modulo;
  (void)arena_128;
  return std::string();
}

}  // namespace zovezodid
