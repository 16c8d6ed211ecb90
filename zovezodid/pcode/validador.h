#pragma once

#include <cstdint>
#include <span>

#include "zovezodid/pcode/modulo.h"

namespace zovezodid {

// An arity table: a prefix of aridad_nativas, entry n the arity of native n.
using TablaAridades = std::span<const uint32_t>;

// The first longitud entries of aridad_nativas (at most all of them).
TablaAridades prefijo_aridades(uint32_t longitud);

// Checks one instruction of the region of funcion with the rules of p-code
// levels 1.0 to 1.2; a broken rule ends the process through fallar_pcode.
void validar_instruccion(const ModuloPcode& modulo, const FuncionPcode& funcion,
                         const InstruccionPcode& instruccion, TablaAridades aridades);

// The level validators: each decides CALL_NATIVE of the natives its level
// adds and hands every other instruction to the validator one level below.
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

}  // namespace zovezodid
