#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace zovezodid {

// How an opcode uses the operand stack: a fixed need and change, or one
// taken from an operand (need n, change 1 - n), or the RET rule (exactly one
// value, no successor).
enum class FormaPila : uint8_t { fija, segun_a, segun_b, retorno };

// The instructions that may follow an opcode: the next one, the jump target
// a only, the target a and then the next one, or none.
enum class Sucesores : uint8_t { siguiente, destino, destino_y_siguiente, ninguno };

struct FilaOpcode {
  int codigo;
  std::string_view nombre;
  bool usa_a;  // an unused operand is reserved and must be 0
  bool usa_b;
  FormaPila forma;
  int necesidad;  // least stack height on entry (FormaPila::fija)
  int cambio;     // height after minus height before (FormaPila::fija)
  Sucesores sucesores;
};

// The opcode table, the same at every p-code level.
//   code name            a  b  stack    need change successors
#define ZV_TABLA_OPCODES(X)                                      \
  X(0, PUSH_NULO,         0, 0, fija,    0, 1, siguiente)           \
  X(1, PUSH_FALSO,        0, 0, fija,    0, 1, siguiente)           \
  X(2, PUSH_VERDADERO,    0, 0, fija,    0, 1, siguiente)           \
  X(3, PUSH_CONST,        1, 0, fija,    0, 1, siguiente)           \
  X(4, POP,               0, 0, fija,    1, -1, siguiente)          \
  X(5, DUP,               0, 0, fija,    1, 1, siguiente)           \
  X(6, LOAD_LOCAL,        1, 0, fija,    0, 1, siguiente)           \
  X(7, STORE_LOCAL,       1, 0, fija,    1, 0, siguiente)           \
  X(8, LOAD_GLOBAL,       1, 0, fija,    0, 1, siguiente)           \
  X(9, STORE_GLOBAL,      1, 0, fija,    1, 0, siguiente)           \
  X(10, ADD,              0, 0, fija,    2, -1, siguiente)          \
  X(11, SUB,              0, 0, fija,    2, -1, siguiente)          \
  X(12, MUL,              0, 0, fija,    2, -1, siguiente)          \
  X(13, DIV,              0, 0, fija,    2, -1, siguiente)          \
  X(14, MOD,              0, 0, fija,    2, -1, siguiente)          \
  X(15, NEG,              0, 0, fija,    1, 0, siguiente)           \
  X(16, NOT,              0, 0, fija,    1, 0, siguiente)           \
  X(17, EQ,               0, 0, fija,    2, -1, siguiente)          \
  X(18, NE,               0, 0, fija,    2, -1, siguiente)          \
  X(19, LT,               0, 0, fija,    2, -1, siguiente)          \
  X(20, LE,               0, 0, fija,    2, -1, siguiente)          \
  X(21, GT,               0, 0, fija,    2, -1, siguiente)          \
  X(22, GE,               0, 0, fija,    2, -1, siguiente)          \
  X(23, BAND,             0, 0, fija,    2, -1, siguiente)          \
  X(24, BOR,              0, 0, fija,    2, -1, siguiente)          \
  X(25, BXOR,             0, 0, fija,    2, -1, siguiente)          \
  X(26, BNOT,             0, 0, fija,    1, 0, siguiente)           \
  X(27, SHL,              0, 0, fija,    2, -1, siguiente)          \
  X(28, SHR,              0, 0, fija,    2, -1, siguiente)          \
  X(29, JMP,              1, 0, fija,    0, 0, destino)             \
  X(30, JMP_FALSO,        1, 0, fija,    1, -1, destino_y_siguiente) \
  X(31, JMP_VERDADERO,    1, 0, fija,    1, -1, destino_y_siguiente) \
  X(32, CALL,             1, 1, segun_b, 0, 0, siguiente)           \
  X(33, CALL_NATIVE,      1, 1, segun_b, 0, 0, siguiente)           \
  X(34, RET,              0, 0, retorno, 1, 0, ninguno)             \
  X(35, NEW_ARRAY,        1, 0, segun_a, 0, 0, siguiente)           \
  X(36, INDEX,            0, 0, fija,    2, -1, siguiente)          \
  X(37, SET_INDEX,        0, 0, fija,    3, -2, siguiente)

#define ZV_OPCODE_NOMBRE(codigo, nombre, a, b, forma, necesidad, cambio, sucesores) \
  nombre = codigo,
#define ZV_OPCODE_FILA(codigo, nombre, a, b, forma, necesidad, cambio, sucesores)   \
  FilaOpcode{codigo, #nombre, a != 0, b != 0, FormaPila::forma, necesidad, cambio, \
             Sucesores::sucesores},

// PUSH_NULO, ..., SET_INDEX as integer constants of namespace zovezodid.
enum Opcode : int { ZV_TABLA_OPCODES(ZV_OPCODE_NOMBRE) };

inline constexpr int NUM_OPCODES = 38;

inline constexpr std::array<FilaOpcode, NUM_OPCODES> tabla_opcodes = {
    {ZV_TABLA_OPCODES(ZV_OPCODE_FILA)}};

#undef ZV_OPCODE_NOMBRE
#undef ZV_OPCODE_FILA

namespace detalle {
constexpr bool opcodes_en_orden() {
  for (int i = 0; i < NUM_OPCODES; ++i)
    if (tabla_opcodes[i].codigo != i) return false;
  return true;
}
}  // namespace detalle
static_assert(detalle::opcodes_en_orden(), "row i of the opcode table is opcode i");

// The opcode of that name ("PUSH_CONST" -> 3), or -1 when there is none.
int opcode_por_nombre(std::string_view nombre);

}  // namespace zovezodid
