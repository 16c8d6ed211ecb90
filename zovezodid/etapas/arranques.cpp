/*
 * Emits the Windows start-ups of the bootstrap stages: stage 2 puts one instruction before the
 * stage-1 sequence, while stage 3 hands the same stack reserve to a shared emitter.
 */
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
  // With rsp = 0x200000 on entry, r14 becomes 0x180000.
  a.lea(r14, rsp - kReservaPila);  // the stack limit, in r14 itself
  a.xor_(r13d, r13d);
  x64_llamar_principal(a, globales, ecx, "win_exit");
}

void arranque_windows_etapa2(BufferCodigo& buffer, int64_t globales) {
  {
    Ensamblador a(buffer);
    a.lea(r12, etq("arena_inicio"));
  }
  arranque_windows_etapa1(buffer, globales);
}

void arranque_windows_etapa3(BufferCodigo& buffer, int64_t globales) {
  arranque_windows_reserva(buffer, globales, kReservaPila);
}

}  // namespace zovezodid
