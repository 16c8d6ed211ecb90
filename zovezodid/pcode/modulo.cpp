#include "zovezodid/pcode/modulo.h"

#include "zovezodid/fallo.h"

namespace zovezodid {

uint32_t leer_u32_en(std::string_view bytes, uint64_t desplazamiento) {
  if (desplazamiento > bytes.size() || bytes.size() - desplazamiento < 4) fatal();
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + desplazamiento;
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

InstruccionPcode decodificar_instruccion(const ModuloPcode& modulo, uint64_t ip) {
  if (ip >= modulo.num_instrucciones) fatal();
  const uint64_t base = BYTES_INSTRUCCION * ip;
  if (base >= modulo.instrucciones.size()) fatal();
  InstruccionPcode ins;
  ins.opcode = static_cast<unsigned char>(modulo.instrucciones[base]);
  ins.a = leer_u32_en(modulo.instrucciones, base + 1);
  ins.b = leer_u32_en(modulo.instrucciones, base + 5);
  ins.linea = leer_u32_en(modulo.instrucciones, base + 9);
  return ins;
}

}  // namespace zovezodid
