// Compiled only by the test of the same name, which expects it to fail: a
// template's labels are L0 ... L6, given when it is emitted; a local label of
// the Ensamblador in a template would be encoded as a zero displacement.
#include "zovezodid/x64/plantilla.h"

using namespace zovezodid::x64;
using namespace zovezodid::x64::instrucciones;

constexpr Local kLocal{0};

#if CASO == 1
constexpr auto kPlantilla = plantilla(jmp(corto(kLocal)));
#elif CASO == 2
constexpr auto kPlantilla = plantilla(lea(rax, rip + kLocal));
#else
constexpr auto kPlantilla = plantilla(jmp(L0), lea(rax, rip + L0));  // the control case: compiles
#endif
