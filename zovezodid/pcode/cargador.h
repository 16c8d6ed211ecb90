#pragma once

#include <string>
#include <string_view>

#include "zovezodid/pcode/modulo.h"

namespace zovezodid {

// Largest number of local slots of one function.
inline constexpr uint32_t MAXIMO_LOCALES = 1000000;

// Function f's region in the walk, the region before it ending at
// fin_previo: "region de funcion invalida" unless it starts there, is not
// empty, ends within the module and has parametros <= locales <=
// MAXIMO_LOCALES.
void exigir_region(const FuncionPcode& f, uint32_t fin_previo, uint32_t num_instrucciones);

// The module loaders: read the file with the reader of their level, check the
// function regions (functions 1 to n-1 in order, the main function last,
// together covering every instruction), every instruction and every
// function's stack heights. They return only a valid module; the first fault
// ends the process through fallar_pcode.
ModuloPcode cargar_modulo_v12(std::string_view bytes);   // levels 1.0 to 1.2
ModuloPcode cargar_modulo_v13(std::string_view bytes);   // 1.0 to 1.3
ModuloPcode cargar_modulo_v14(std::string_view bytes);   // 1.0 to 1.4
ModuloPcode cargar_modulo_v15(std::string_view bytes);   // 1.0 to 1.5
ModuloPcode cargar_modulo_v16(std::string_view bytes);   // 1.0 to 1.6
ModuloPcode cargar_modulo_v17(std::string_view bytes);   // 1.0 to 1.7
ModuloPcode cargar_modulo_v18(std::string_view bytes);   // 1.0 to 1.8
ModuloPcode cargar_modulo_v19(std::string_view bytes);   // 1.0 to 1.9
ModuloPcode cargar_modulo_v110(std::string_view bytes);  // 1.0 to 1.10
// The same over a file's content it takes: the instruction records stay
// where they were read.
ModuloPcode cargar_modulo_v110(std::string&& bytes);

}  // namespace zovezodid
