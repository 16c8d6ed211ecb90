#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "zovezodid/pcode/modulo.h"
#include "zovezodid/pcode/opcodes.h"

namespace zovezodid {

// An arity table: a prefix of aridad_nativas, entry n the arity of native n.
using TablaAridades = std::span<const uint32_t>;

// The first longitud entries of aridad_nativas (at most all of them).
TablaAridades prefijo_aridades(uint32_t longitud);

// Checks one instruction of the region of funcion with the rules of p-code
// levels 1.0 to 1.2; a broken rule ends the process through fallar_pcode.
void validar_instruccion(const ModuloPcode& modulo, const FuncionPcode& funcion,
                         const InstruccionPcode& instruccion, TablaAridades aridades);

// The validator of level 1.nivel (0 to 10) for the loader of that level: from
// level 1.3 on each level decides CALL_NATIVE of the natives it adds and hands
// every other instruction to the level below; levels 1.0 to 1.2 are
// validar_instruccion.
void validar_en_nivel(int nivel, const ModuloPcode& modulo, const FuncionPcode& funcion,
                      const InstruccionPcode& instruccion, TablaAridades aridades);

// The validators of levels 1.3 to 1.10: validar_en_nivel at their level.
void validar_instruccion_v13(const ModuloPcode& modulo, const FuncionPcode& funcion,
                             const InstruccionPcode& instruccion, TablaAridades aridades);
void validar_instruccion_v14(const ModuloPcode& modulo, const FuncionPcode& funcion,
                             const InstruccionPcode& instruccion, TablaAridades aridades);
void validar_instruccion_v15(const ModuloPcode& modulo, const FuncionPcode& funcion,
                             const InstruccionPcode& instruccion, TablaAridades aridades);
void validar_instruccion_v16(const ModuloPcode& modulo, const FuncionPcode& funcion,
                             const InstruccionPcode& instruccion, TablaAridades aridades);
void validar_instruccion_v17(const ModuloPcode& modulo, const FuncionPcode& funcion,
                             const InstruccionPcode& instruccion, TablaAridades aridades);
void validar_instruccion_v18(const ModuloPcode& modulo, const FuncionPcode& funcion,
                             const InstruccionPcode& instruccion, TablaAridades aridades);
void validar_instruccion_v19(const ModuloPcode& modulo, const FuncionPcode& funcion,
                             const InstruccionPcode& instruccion, TablaAridades aridades);
void validar_instruccion_v110(const ModuloPcode& modulo, const FuncionPcode& funcion,
                              const InstruccionPcode& instruccion, TablaAridades aridades);

// Largest element count of NEW_ARRAY.
inline constexpr uint32_t MAXIMO_ARREGLO = 1000000;

// The values operand a of one kind may take in one function, desde to
// desde + cuantos - 1, and the rule's message for a value outside them. The
// operands of CALL and CALL_NATIVE are judged by more than a range, and
// theirs is empty.
struct RangoOperando {
  uint32_t desde = 0;
  uint64_t cuantos = 0;
  std::string_view mensaje;

  bool contiene(uint32_t a) const { return uint64_t{a} - desde < cuantos; }
};

// The ranges of every kind of operand a in one function, so that most
// instructions are judged by one comparison. admite holds only for an
// instruction that validar_instruccion accepts in that function, at any
// level; CALL, CALL_NATIVE and unknown opcodes are never admitted.
class RangosFuncion {
 public:
  RangosFuncion(const ModuloPcode& modulo, const FuncionPcode& funcion);

  bool admite(const InstruccionPcode& ins) const {
    if (static_cast<unsigned>(ins.opcode) >= NUM_OPCODES || ins.b != 0) return false;
    return rangos_[static_cast<size_t>(tabla_opcodes[ins.opcode].operando_a)].contiene(ins.a);
  }

 private:
  std::array<RangoOperando, NUM_OPERANDOS_A> rangos_;
};

}  // namespace zovezodid
