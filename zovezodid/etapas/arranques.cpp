#include "zovezodid/etapas/arranques.h"

#include <string>

#include "zovezodid/x64/convenciones.h"

namespace zovezodid {

namespace {

using namespace std::string_literals;

constexpr int64_t kReservaPila = 0x80000;

}  // namespace

void arranque_windows_etapa1(BufferCodigo& buffer, int64_t globales) {
  std::string c = "\x4C\x8D\xB4\x24" + bytes_le32(-kReservaPila);  // lea r14,[rsp-0x80000]
  c += "\x45\x31\xED"s;                                            // xor r13d,r13d
  for (int64_t g = 0; g < globales; ++g) c += "\x6A\x00\x6A\x00"s;  // push 0; push 0
  c += "\x49\x89\xE7\xE8"s;                                        // mov r15,rsp; call fn:0
  x64_rel32(buffer, c, "fn:0");
  x64_rel32(buffer, "\x31\xC9\xE9"s, "win_exit");                  // xor ecx,ecx; jmp win_exit
}

void arranque_windows_etapa3(BufferCodigo& buffer, int64_t globales) {
  arranque_windows_reserva(buffer, globales, kReservaPila);
}

}  // namespace zovezodid
