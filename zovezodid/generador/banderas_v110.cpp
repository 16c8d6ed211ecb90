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
  const unsigned char* registro = registros(modulo, 0, modulo.num_instrucciones);
  const unsigned char* const fin = registro + size_t{BYTES_INSTRUCCION} * modulo.num_instrucciones;
  for (; registro != fin; registro += BYTES_INSTRUCCION) {
    if (registro[0] != CALL_NATIVE) continue;
    const InstruccionPcode ins = decodificar_registro(registro);
    if (ins.a >= NUM_NATIVAS) fallar_backend("Windows 1.10M: primitiva no soportada");
    usos |= tabla_nativas[ins.a].usos;
  }
  usos &= uso::kPreexploracion;
  if (usos & uso::sockets_110) usos |= kSockets4 | uso::descriptores;
  return usos;
}

}  // namespace zovezodid
