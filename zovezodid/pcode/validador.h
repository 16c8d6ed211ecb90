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

}  // namespace zovezodid
