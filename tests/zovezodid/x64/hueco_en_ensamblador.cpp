// Compiled only by the test of the same name, which expects it to fail: the
// holes of templates are no operands of the Ensamblador, which would encode
// them as zero.
#include "zovezodid/x64/buffer.h"
#include "zovezodid/x64/ensamblador.h"

using namespace zovezodid;
using namespace zovezodid::x64;

void escribir(Ensamblador& a) {
#if CASO == 1
  a.mov(edx, imm32);
#elif CASO == 2
  a.push(qword[rbp + disp32]);
#elif CASO == 3
  a.jmp(L0);
#elif CASO == 4
  a.lea(rax, rip + L1);
#else
  a.mov(edx, imm32(3));  // the control case: compiles
#endif
}
