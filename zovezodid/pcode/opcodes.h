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

// What operand a names, and so which values it may take: none (a reserved
// operand, 0 only), a constant, a local slot, a global, a jump target in the
// function, a function to call, a native, or an element count.
enum class OperandoA : uint8_t { reservado, constante, local, global, destino, funcion, nativa, elementos };

inline constexpr int NUM_OPERANDOS_A = static_cast<int>(OperandoA::elementos) + 1;

struct FilaOpcode {
  int codigo;
  std::string_view nombre;
  OperandoA operando_a;
  bool usa_a;  // an unused operand is reserved and must be 0
  bool usa_b;
  FormaPila forma;
  int necesidad;  // least stack height on entry (FormaPila::fija)
  int cambio;     // height after minus height before (FormaPila::fija)
  Sucesores sucesores;
};

// The opcode table, the same at every p-code level.
//   code name           a names    b  stack    need change successors
#define ZV_TABLA_OPCODES(X)                                                  \
  X(0, PUSH_NULO,        reservado, 0, fija,    0, 1,  siguiente)           \
  X(1, PUSH_FALSO,       reservado, 0, fija,    0, 1,  siguiente)           \
  X(2, PUSH_VERDADERO,   reservado, 0, fija,    0, 1,  siguiente)           \
  X(3, PUSH_CONST,       constante, 0, fija,    0, 1,  siguiente)           \
  X(4, POP,              reservado, 0, fija,    1, -1, siguiente)           \
  X(5, DUP,              reservado, 0, fija,    1, 1,  siguiente)           \
  X(6, LOAD_LOCAL,       local,     0, fija,    0, 1,  siguiente)           \
  X(7, STORE_LOCAL,      local,     0, fija,    1, 0,  siguiente)           \
  X(8, LOAD_GLOBAL,      global,    0, fija,    0, 1,  siguiente)           \
  X(9, STORE_GLOBAL,     global,    0, fija,    1, 0,  siguiente)           \
  X(10, ADD,             reservado, 0, fija,    2, -1, siguiente)           \
  X(11, SUB,             reservado, 0, fija,    2, -1, siguiente)           \
  X(12, MUL,             reservado, 0, fija,    2, -1, siguiente)           \
  X(13, DIV,             reservado, 0, fija,    2, -1, siguiente)           \
  X(14, MOD,             reservado, 0, fija,    2, -1, siguiente)           \
  X(15, NEG,             reservado, 0, fija,    1, 0,  siguiente)           \
  X(16, NOT,             reservado, 0, fija,    1, 0,  siguiente)           \
  X(17, EQ,              reservado, 0, fija,    2, -1, siguiente)           \
  X(18, NE,              reservado, 0, fija,    2, -1, siguiente)           \
  X(19, LT,              reservado, 0, fija,    2, -1, siguiente)           \
  X(20, LE,              reservado, 0, fija,    2, -1, siguiente)           \
  X(21, GT,              reservado, 0, fija,    2, -1, siguiente)           \
  X(22, GE,              reservado, 0, fija,    2, -1, siguiente)           \
  X(23, BAND,            reservado, 0, fija,    2, -1, siguiente)           \
  X(24, BOR,             reservado, 0, fija,    2, -1, siguiente)           \
  X(25, BXOR,            reservado, 0, fija,    2, -1, siguiente)           \
  X(26, BNOT,            reservado, 0, fija,    1, 0,  siguiente)           \
  X(27, SHL,             reservado, 0, fija,    2, -1, siguiente)           \
  X(28, SHR,             reservado, 0, fija,    2, -1, siguiente)           \
  X(29, JMP,             destino,   0, fija,    0, 0,  destino)             \
  X(30, JMP_FALSO,       destino,   0, fija,    1, -1, destino_y_siguiente) \
  X(31, JMP_VERDADERO,   destino,   0, fija,    1, -1, destino_y_siguiente) \
  X(32, CALL,            funcion,   1, segun_b, 0, 0,  siguiente)           \
  X(33, CALL_NATIVE,     nativa,    1, segun_b, 0, 0,  siguiente)           \
  X(34, RET,             reservado, 0, retorno, 1, 0,  ninguno)             \
  X(35, NEW_ARRAY,       elementos, 0, segun_a, 0, 0,  siguiente)           \
  X(36, INDEX,           reservado, 0, fija,    2, -1, siguiente)           \
  X(37, SET_INDEX,       reservado, 0, fija,    3, -2, siguiente)

#define ZV_OPCODE_NOMBRE(codigo, nombre, a, b, forma, necesidad, cambio, sucesores) \
  nombre = codigo,
#define ZV_OPCODE_FILA(codigo, nombre, a, b, forma, necesidad, cambio, sucesores)      \
  FilaOpcode{codigo, #nombre, OperandoA::a, OperandoA::a != OperandoA::reservado, b != 0, \
             FormaPila::forma, necesidad, cambio, Sucesores::sucesores},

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
