/*
 * Appends the x64 code of one p-code instruction, chosen by a switch on the opcode. Operands and
 * results pass between instructions on the machine stack, so each case can be emitted without
 * knowing its neighbours. The Operadores value selects the template family for arithmetic,
 * comparison, negation and truth, and decides whether array opcodes are accepted. Jumps and calls
 * refer to labels numbered by instruction or function, so no address is needed here.
 */
#include "zovezodid/generador/traducir_instruccion.h"

#include <string>

#include "zovezodid/pcode/opcodes.h"
#include "zovezodid/x64/aritmetica.h"
#include "zovezodid/x64/codificadores.h"
#include "zovezodid/x64/convenciones.h"
#include "zovezodid/x64/valor.h"
#include "zovezodid/x64/valores.h"

namespace zovezodid {

namespace {

// The templates number their accesses and operators as the opcodes.
static_assert(kCargarLocal == LOAD_LOCAL && kGuardarLocal == STORE_LOCAL && kCargarGlobal == LOAD_GLOBAL &&
              kGuardarGlobal == STORE_GLOBAL);
// With the numbers equal, an opcode goes straight to a template as its operator; a renumbering on
// either side stops the build instead of selecting another operation.
static_assert(kOpSuma == ADD && kOpResta == SUB && kOpProducto == MUL && kOpCociente == DIV && kOpResto == MOD &&
              kOpNegativo == NEG && kOpYBits == BAND && kOpOBits == BOR && kOpOExclusivoBits == BXOR &&
              kOpComplemento == BNOT && kOpDesplazarIzquierda == SHL && kOpDesplazarDerecha == SHR);
static_assert(kOpIgual == EQ && kOpDistinto == NE && kOpMenor == LT && kOpMenorIgual == LE && kOpMayor == GT &&
              kOpMayorIgual == GE);

using namespace x64;
using namespace x64::instrucciones;

// DUP: the top value again.
constexpr auto kDuplicar = plantilla(piezas::copiar_cima(), push(rdx), push(rax));
constexpr auto kProbarRax = plantilla(test(rax, rax));
// NEW_ARRAY: the element count in ecx.
constexpr auto kCuentaEnEcx = plantilla(mov(ecx, imm32));

// pop; call the truth routine; test rax,rax: the zero flag is set for a
// false value, so Cc::e holds for false and Cc::ne for true.
void probar_verdad(BufferCodigo& buffer, Operadores ops) {
  // The tested value leaves the stack before the branch, so both ways out of a conditional jump
  // continue at the same height.
  x64_pop_valor(buffer);
  x64_call(buffer, ops == Operadores::reales ? "xreal_truth" : "truth");
  // The caller's setcc or jcc has to follow directly, before any code that changes the flags.
  kProbarRax.emitir(buffer);
}

[[noreturn]] void no_soportado(int op) { fallar_backend("opcode no soportado: " + std::to_string(op)); }

// The number of a condition, as x64_jcc and x64_setcc_booleano take it.
constexpr int64_t numero(Cc cc) { return static_cast<int64_t>(cc); }

// The label of instruction a; the "ip:" family keeps it apart from the "fn:" labels of functions
// with the same number.
Etiqueta ip_destino(BufferCodigo& buffer, uint32_t a) { return etiqueta_numerada(buffer, familia_fija("ip:"), a); }

}  // namespace

void traducir_instruccion(BufferCodigo& buffer, const ModuloPcode& modulo, int64_t ip,
                          const InstruccionPcode& ins, Operadores ops) {
  const int op = ins.opcode;
  switch (op) {
    case PUSH_NULO:
    case PUSH_FALSO:
      // Null and false share the payload 0 and differ only in their type.
      x64_push_constante(buffer, op == PUSH_NULO ? valores::kNulo : valores::kBooleano, 0);
      return;
    case PUSH_VERDADERO:
      x64_push_constante(buffer, valores::kBooleano, 1);
      return;
    case PUSH_CONST: {
      // The index is not checked here, so ins.a must already be within the constants.
      const ConstantePcode& c = modulo.constantes[ins.a];
      if (c.tipo == valores::kEntero || c.tipo == valores::kReal) {
        // Low word first: the bytes 02 00 00 00 01 00 00 00 give 2 + 2^32 = 4294967298. A real is
        // pushed as the same raw bits, with no numeric conversion.
        const uint64_t v = static_cast<uint64_t>(leer_u32_en(c.contenido, 0)) |
                           (static_cast<uint64_t>(leer_u32_en(c.contenido, 4)) << 32);
        x64_push_constante(buffer, c.tipo, static_cast<int64_t>(v));
      } else {
        x64_push_cadena(buffer, c.contenido);
      }
      return;
    }
    case POP:
      x64_pop_valor(buffer);
      return;
    case DUP:
      kDuplicar.emitir(buffer);
      return;
    case LOAD_LOCAL:
    case STORE_LOCAL:
    case LOAD_GLOBAL:
    case STORE_GLOBAL:
      x64_variable(buffer, op, ins.a);
      return;
    case ADD:
    case SUB:
    case MUL:
    case DIV:
    case MOD:
    case BAND:
    case BOR:
    case BXOR:
    case SHL:
    case SHR:
      if (ops == Operadores::reales) {
        x64_aritmetica_real(buffer, op, ip);
      } else if (ops == Operadores::cadenas) {
        // Every arithmetic opcode of this group comes here in cadenas mode, not only ADD, which is
        // why op is passed on.
        x64_suma(buffer, op, ip);
      } else {
        x64_aritmetica_entera(buffer, op, ip);
      }
      return;
    case EQ:
    case NE:
    case LT:
    case LE:
    case GT:
    case GE:
      if (ops == Operadores::reales) {
        x64_comparacion_real(buffer, op, ip);
      } else {
        // Shared by enteros and cadenas; only reales has a comparison of its own.
        x64_comparacion(buffer, op, ip);
      }
      return;
    case NEG:
    case BNOT:
      if (ops == Operadores::reales) {
        x64_negacion(buffer, op, ip);
      } else {
        x64_negacion_entera(buffer, op);
      }
      return;
    case NOT:
      probar_verdad(buffer, ops);
      // The zero flag is set for a false value, so Cc::e turns false into true and the reverse.
      x64_setcc_booleano(buffer, numero(Cc::e));
      return;
    case JMP:
      x64_jmp(buffer, ip_destino(buffer, ins.a));
      return;
    case JMP_FALSO:
    case JMP_VERDADERO:
      probar_verdad(buffer, ops);
      // JMP_FALSO jumps on a set zero flag and JMP_VERDADERO on a clear one; otherwise control
      // falls through to the next instruction.
      x64_jcc(buffer, numero(op == JMP_FALSO ? Cc::e : Cc::ne), ip_destino(buffer, ins.a));
      return;
    case CALL:
      // ins.b is the argument count, in the place where INDEX and SET_INDEX pass their fixed 2 and
      // 3.
      x64_llamar_runtime(buffer, etiqueta_numerada(buffer, familia_fija("fn:"), ins.a), ins.b);
      return;
    case RET:
      x64_retorno(buffer);
      return;
    case NEW_ARRAY:
      if (ops == Operadores::enteros) no_soportado(op);
      // The count is passed twice: in ecx for the routine while running, and as the number of
      // stack values of the call. NEW_ARRAY 3 loads 3 into ecx and makes a call over 3 values.
      kCuentaEnEcx.emitir(buffer, ins.a);
      x64_llamar_runtime(buffer, "xh_array", ins.a);
      return;
    case INDEX:
      if (ops == Operadores::enteros) no_soportado(op);
      x64_llamar_runtime(buffer, "xh_index", 2);
      return;
    case SET_INDEX:
      if (ops == Operadores::enteros) no_soportado(op);
      x64_llamar_runtime(buffer, "xh_set", 3);
      return;
    default:
      // CALL_NATIVE ends here too, so a driver must handle it before calling this function.
      no_soportado(op);
  }
}

}  // namespace zovezodid
