/*
 * Finds whether a module uses native 20 and, if it does, loads the embedded module and appends its
 * constants, functions and code. The old sizes are read before anything is appended, because they
 * are the offsets that relocate every copied reference. What is returned is the index of
 * at_realbits and the instruction count before linking.
 */
#include "zovezodid/runtime/realbits.h"

#include "zovezodid/pcode/cargador.h"
#include "zovezodid/pcode/opcodes.h"
#include "zovezodid/runtime/realbits/literales.h"
#include "zovezodid/x64/bytes_le.h"

namespace zovezodid {

std::string modulo_realbits() {
  std::string bytes;
  for (size_t i = 0; i < realbits_literales::num_piezas; ++i)
    bytes += realbits_literales::piezas[i];
  return bytes;
}

EnlaceRealbits enlazar_realbits(ModuloPcode& modulo) {
  const uint32_t i0 = modulo.num_instrucciones;
  const unsigned char* registro = registros(modulo, 0, i0);
  const unsigned char* const fin = registro + size_t{BYTES_INSTRUCCION} * i0;
  while (registro != fin && !(registro[0] == CALL_NATIVE && decodificar_registro(registro).a == 20))
    registro += BYTES_INSTRUCCION;
  if (registro == fin) return EnlaceRealbits{-1, i0};

  const ModuloPcode r = cargar_modulo_v12(modulo_realbits());
  const auto k0 = static_cast<uint32_t>(modulo.constantes.size());
  // The embedded main function is skipped, so embedded function j lands at index f0 + j. With 3
  // functions already present f0 is 2, and embedded function 1 becomes index 3.
  const auto f0 = static_cast<uint32_t>(modulo.funciones.size() - 1);
  modulo.constantes.insert(modulo.constantes.end(), r.constantes.begin(), r.constantes.end());

  int64_t funcion_realbits = -1;
  for (size_t j = 1; j < r.funciones.size(); ++j) {
    FuncionPcode f = r.funciones[j];
    f.inicio += i0;
    f.fin += i0;
    if (f.nombre == "at_realbits") funcion_realbits = f0 + static_cast<int64_t>(j);
    modulo.funciones.push_back(std::move(f));
  }

  // The loader lays the main function out last, so the linked code is
  // everything before it.
  const uint32_t enlazadas = r.funciones[0].inicio;
  modulo.instrucciones.reserve(modulo.instrucciones.size() + size_t{enlazadas} * BYTES_INSTRUCCION);
  for (uint32_t k = 0; k < enlazadas; ++k) {
    const InstruccionPcode ins = decodificar_instruccion(r, k);
    uint32_t a = ins.a;
    // Constant, jump and call operands are indexes into module-wide tables, so they shift; others,
    // such as local slots, keep their value.
    switch (ins.opcode) {
      case PUSH_CONST: a += k0; break;
      case JMP:
      case JMP_FALSO:
      case JMP_VERDADERO: a += i0; break;
      case CALL: a += f0; break;
      default: break;
    }
    modulo.instrucciones += static_cast<char>(ins.opcode);
    modulo.instrucciones += bytes_le32(a);
    modulo.instrucciones += bytes_le32(ins.b);
    modulo.instrucciones += bytes_le32(ins.linea);
  }
  modulo.num_instrucciones = i0 + enlazadas;
  return EnlaceRealbits{funcion_realbits, i0};
}

}  // namespace zovezodid
