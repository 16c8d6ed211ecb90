#include "zovezodid/generador/banderas_v110.h"

#include "zovezodid/pcode/opcodes.h"
#include "zovezodid/tabla_nativas.h"
#include "zovezodid/x64/fallar_backend.h"

namespace zovezodid {

namespace {

// The 1.10 socket tables bring every IPv4 socket routine.
constexpr Usos kSockets4 =
    uso::connect | uso::bind | uso::listen | uso::accept | uso::send | uso::recv | uso::sendto | uso::recvfrom;

}  // namespace

Usos preexplorar_nativas(const ModuloPcode& modulo) {
  Usos usos = 0;
  for (uint32_t ip = 0; ip < modulo.num_instrucciones; ++ip) {
    const InstruccionPcode ins = decodificar_instruccion(modulo, ip);
    if (ins.opcode != CALL_NATIVE) continue;
    if (ins.a >= NUM_NATIVAS) fallar_backend("Windows 1.10M: primitiva no soportada");
    usos |= tabla_nativas[ins.a].usos;
  }
  usos &= uso::kPreexploracion;
  if (usos & uso::sockets_110) usos |= kSockets4 | uso::descriptores;
  return usos;
}

}  // namespace zovezodid
