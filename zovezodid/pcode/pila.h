#pragma once

#include <cstdint>
#include <vector>

#include "zovezodid/pcode/modulo.h"

namespace zovezodid {

// Largest number of value slots (stack plus locals) of one function.
inline constexpr int64_t MAXIMO_PILA = 1000000;

// Proves that every reachable instruction of funcion is entered with one
// stack height, that no instruction takes more values than there are, that no
// path leaves the region and that every RET returns one value. The
// instructions must already have passed validar_instruccion. A fault ends the
// process through fallar_pcode.
void validar_pila(const ModuloPcode& modulo, const FuncionPcode& funcion);

// Records that instruction destino is entered with altura (queuing it when it
// is first reached), or checks altura against the height recorded before.
// alturas[i] belongs to instruction inicio + i, -1 while unreached.
void propagar_altura(const FuncionPcode& funcion, std::vector<int32_t>& alturas,
                     std::vector<uint32_t>& cola, int64_t destino, int64_t altura);

}  // namespace zovezodid
