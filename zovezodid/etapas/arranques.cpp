#include "zovezodid/etapas/arranques.h"

#include "zovezodid/x64/convenciones.h"
#include "zovezodid/x64/ensamblador.h"

namespace zovezodid {

namespace {

using namespace x64;

constexpr int64_t kReservaPila = 0x80000;

}  // namespace

void arranque_windows_etapa1(BufferCodigo& buffer, int64_t globales) {
  Ensamblador a(buffer);
  a.lea(r14, rsp - kReservaPila);  // the stack limit, in r14 itself
  a.xor_(r13d, r13d);
  for (int64_t g = 0; g < globales; ++g) {  // every global nulo
    a.push(0);
    a.push(0);
  }
  a.mov(r15, rsp);
  a.call(etiqueta_numerada(buffer, familia_fija("fn:"), 0));
  a.xor_(ecx, ecx);
  a.jmp("win_exit");
}

void arranque_windows_etapa3(BufferCodigo& buffer, int64_t globales) {
  arranque_windows_reserva(buffer, globales, kReservaPila);
}

}  // namespace zovezodid
