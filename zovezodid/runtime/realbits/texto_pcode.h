#pragma once

// Text form of a p-code module, turned into .zpc bytes at build time.
//
//   version 0                     # p-code level 1.0
//   const MASCARA 1073741823      # a named value for PUSH_CONST
//   funcion doble                 # functions 1, 2, ... in text order
//     parametros x                # parameters, then the other locals, by name
//     locales t
//     LOAD_LOCAL x; DUP; ADD      # several instructions per line, split by ;
//     STORE_LOCAL t; POP
//     JMP fin
//   fin:                          # a label of the current function
//     LOAD_LOCAL t; RET
//   principal <principal>         # function 0; its code is laid out last
//     PUSH_CONST 21; CALL doble; POP
//     PUSH_CONST "texto\n"; POP   # escapes \n \t \r \0 \\ \" \xHH
//     PUSH_NULO; RET
//
// Every PUSH_CONST makes a constant of its own, in instruction order; its
// operand is a decimal integer, a quoted text or a const name. Locals are
// given by name or number, jump targets by label, CALL targets by function
// name; CALL and CALL_NATIVE take their count from the callee when it is left
// out. linea of each instruction is its line in the text. Comments run from
// # to the end of the line.

#include <string>
#include <string_view>

namespace zovezodid::texto_pcode {

struct Resultado {
  std::string bytes;  // the .zpc file; empty on failure
  std::string error;  // "linea N: ..." on failure
};

Resultado ensamblar(std::string_view texto);

}  // namespace zovezodid::texto_pcode
