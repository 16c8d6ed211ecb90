/*
 * Runs a p-code module directly in C++ and reports how the run ended, its value or message, the
 * steps taken and the deepest call nesting. All frames share one operand stack: a call copies its
 * arguments from the top of it into the locals of a new frame, and a return cuts it back to that
 * frame's base and pushes the result. The helpers for arithmetic, comparison and natives stop a
 * run by throwing Fin, which ejecutar turns into the result.
 */
#include "tests/zovezodid/runtime/interprete_pcode.h"

#include <algorithm>
#include <bit>

#include "zovezodid/pcode/opcodes.h"

namespace prueba_pcode {

namespace {

using zovezodid::InstruccionPcode;
using zovezodid::ModuloPcode;

struct Marco {
  uint32_t funcion;
  uint32_t ip;
  std::vector<Valor> locales;
  size_t base;  // operand stack height at entry
};

// Thrown inside the interpreter only, to end a run.
struct Fin {
  Resultado::Fin fin;
  std::string mensaje;
};

// Being noreturn, it can end a switch branch or a check in a function that returns a value.
[[noreturn]] void fatal() { throw Fin{Resultado::fatal, {}}; }

// An empty string is false, but an array is true even when it has no elements.
bool verdad(const Valor& v) {
  if (v.tag == 3) return !v.cadena->empty();
  if (v.tag == 4) return true;
  return v.n != 0;
}

int64_t entero(const Valor& v) {
  if (v.tag != 2) fatal();
  return v.n;
}

Valor booleano(bool b) { return Valor{1, b ? 1 : 0, nullptr, nullptr}; }

Valor aritmetica(Memoria& mem, int op, const Valor& x, const Valor& y) {
  using namespace zovezodid;
  // The right operand selects concatenation. A string on the left with an integer on the right
  // falls through to entero, which ends the run as well.
  if (op == ADD && y.tag == 3) {
    if (x.tag != 3) fatal();
    return mem.texto(*x.cadena + *y.cadena);
  }
  const int64_t a = entero(x), b = entero(y);
  int64_t r = 0;
  switch (op) {
    case ADD: if (__builtin_add_overflow(a, b, &r)) fatal(); return Valor::entero(r);
    case SUB: if (__builtin_sub_overflow(a, b, &r)) fatal(); return Valor::entero(r);
    case MUL: if (__builtin_mul_overflow(a, b, &r)) fatal(); return Valor::entero(r);
    case DIV:
    case MOD:
      if (b == 0) fatal();
      // The quotient 2^63 does not fit, and in C++ even the remainder is undefined for this pair,
      // so MOD answers 0 without dividing.
      if (a == INT64_MIN && b == -1) {
        if (op == DIV) fatal();
        return Valor::entero(0);
      }
      // Division truncates toward zero: -7 and 2 give -3, with remainder -1.
      return Valor::entero(op == DIV ? a / b : a % b);
    case BAND: return Valor::entero(a & b);
    case BOR: return Valor::entero(a | b);
    case BXOR: return Valor::entero(a ^ b);
    case SHL:
    case SHR: {
      // As unsigned, a negative count becomes huge, so one test refuses both -1 and 64.
      const auto n = static_cast<uint64_t>(b);
      if (n > 63) fatal();
      // Shifting the unsigned form makes SHR fill with zeros: -1 shifted right by 63 gives 1, not
      // -1.
      const auto u = static_cast<uint64_t>(a);
      return Valor::entero(static_cast<int64_t>(op == SHL ? u << n : u >> n));
    }
    default: fatal();
  }
}

Valor comparacion(int op, const Valor& x, const Valor& y) {
  using namespace zovezodid;
  // Values of different tags are simply unequal; ordering them is fatal.
  if (x.tag != y.tag) {
    if (op == EQ) return booleano(false);
    if (op == NE) return booleano(true);
    fatal();
  }
  int c = 0;
  if (x.tag == 3) {
    c = x.cadena->compare(*y.cadena);
  } else {
    // Only strings and integers have an order; the other tags can just be tested for equality.
    if (op != EQ && op != NE && x.tag != 2) fatal();
    // Arrays compare by address, so two separate arrays with equal elements are different.
    const int64_t a = x.tag == 4 ? std::bit_cast<int64_t>(x.arreglo) : x.n;
    const int64_t b = y.tag == 4 ? std::bit_cast<int64_t>(y.arreglo) : y.n;
    c = a < b ? -1 : a > b ? 1 : 0;
  }
  switch (op) {
    case EQ: return booleano(c == 0);
    case NE: return booleano(c != 0);
    case LT: return booleano(c < 0);
    case LE: return booleano(c <= 0);
    case GT: return booleano(c > 0);
    default: return booleano(c >= 0);
  }
}

// Natives 1, 2, 3, 8 and 14; args in source order.
Valor nativa(uint32_t a, Valor* args) {
  switch (a) {
    case 1:
      if (args[0].tag == 3) return Valor::entero(static_cast<int64_t>(args[0].cadena->size()));
      if (args[0].tag == 4) return Valor::entero(static_cast<int64_t>(args[0].arreglo->size()));
      fatal();
    case 2:
      // The limit is tested before the push, so an array can grow to 1048576 elements but no
      // further.
      if (args[0].tag != 4 || args[0].arreglo->size() >= 0x100000) fatal();
      args[0].arreglo->push_back(args[1]);
      return args[0];
    case 3: {
      if (args[0].tag != 4 || args[0].arreglo->empty()) fatal();
      Valor v = args[0].arreglo->back();
      args[0].arreglo->pop_back();
      return v;
    }
    case 8:
      if (args[0].tag != 3 || args[0].cadena->size() != 1) fatal();
      // Going through unsigned char keeps the result in 0 to 255: byte 0xC3 gives 195, not -61.
      return Valor::entero(static_cast<unsigned char>((*args[0].cadena)[0]));
    case 14:
      if (args[0].tag != 3) fatal();
      throw Fin{Resultado::fallo, *args[0].cadena};
    default: fatal();
  }
}

// The stack must not be empty; the height is not checked here.
Valor quitar(std::vector<Valor>& pila) {
  Valor v = std::move(pila.back());
  pila.pop_back();
  return v;
}

}  // namespace

Resultado ejecutar(const ModuloPcode& modulo, uint32_t funcion,
                   const std::vector<Valor>& argumentos) {
  using namespace zovezodid;
  Resultado res;
  // Strings and arrays built during the run are made in the memory held by the result, not in a
  // local of this function.
  Memoria& mem = *res.memoria;
  std::vector<Valor> pila = argumentos;
  std::vector<Marco> marcos;
  std::vector<InstruccionPcode> codigo(modulo.num_instrucciones);
  for (uint32_t ip = 0; ip < modulo.num_instrucciones; ++ip)
    codigo[ip] = decodificar_instruccion(modulo, ip);

  auto entrar = [&](uint32_t f) {
    const FuncionPcode& fn = modulo.funciones.at(f);
    if (marcos.size() >= 1024) fatal();
    // The base lies below the arguments: with 5 values on the stack and 2 parameters it is 3, and
    // stack slots 3 and 4 become locals 0 and 1. The locals must therefore number at least as many
    // as the parameters.
    Marco m{f, fn.inicio, std::vector<Valor>(fn.locales), pila.size() - fn.parametros};
    for (uint32_t k = 0; k < fn.parametros; ++k) m.locales[k] = pila[m.base + k];
    marcos.push_back(std::move(m));
    res.profundidad = std::max(res.profundidad, static_cast<int>(marcos.size()));
  };

  try {
    entrar(funcion);
    for (;;) {
      Marco& m = marcos.back();
      const FuncionPcode& fn = modulo.funciones[m.funcion];
      // Catches both running past the end of the function and jumping out of it.
      if (m.ip < fn.inicio || m.ip >= fn.fin) fatal();
      const InstruccionPcode& ins = codigo[m.ip];
      ++res.pasos;
      uint32_t siguiente = m.ip + 1;
      switch (ins.opcode) {
        case PUSH_NULO: pila.push_back(Valor{}); break;
        case PUSH_FALSO: pila.push_back(booleano(false)); break;
        case PUSH_VERDADERO: pila.push_back(booleano(true)); break;
        case PUSH_CONST: {
          const ConstantePcode& c = modulo.constantes.at(ins.a);
          if (c.tipo == 3) {
            pila.push_back(mem.texto(c.contenido));
          } else if (c.tipo == 2) {
            uint64_t u = 0;
            // The eight bytes are little-endian, hence the walk from the last: 2C 01 followed by
            // zeros gives 300.
            for (int i = 7; i >= 0; --i) u = (u << 8) | static_cast<unsigned char>(c.contenido[i]);
            pila.push_back(Valor::entero(static_cast<int64_t>(u)));
          } else {
            fatal();
          }
          break;
        }
        case POP: quitar(pila); break;
        case DUP: pila.push_back(pila.back()); break;
        case LOAD_LOCAL: pila.push_back(m.locales.at(ins.a)); break;
        // The value stays on the stack; code that does not need it has to POP it.
        case STORE_LOCAL: m.locales.at(ins.a) = pila.back(); break;
        case NEG: {
          const int64_t v = entero(quitar(pila));
          if (v == INT64_MIN) fatal();
          pila.push_back(Valor::entero(-v));
          break;
        }
        case BNOT: pila.push_back(Valor::entero(~entero(quitar(pila)))); break;
        case NOT: pila.push_back(booleano(!verdad(quitar(pila)))); break;
        case ADD: case SUB: case MUL: case DIV: case MOD:
        case BAND: case BOR: case BXOR: case SHL: case SHR: {
          // The right operand was pushed last, so it comes off first.
          const Valor y = quitar(pila), x = quitar(pila);
          pila.push_back(aritmetica(mem, ins.opcode, x, y));
          break;
        }
        case EQ: case NE: case LT: case LE: case GT: case GE: {
          const Valor y = quitar(pila), x = quitar(pila);
          pila.push_back(comparacion(ins.opcode, x, y));
          break;
        }
        case JMP: siguiente = ins.a; break;
        case JMP_FALSO:
          if (!verdad(quitar(pila))) siguiente = ins.a;
          break;
        case JMP_VERDADERO:
          if (verdad(quitar(pila))) siguiente = ins.a;
          break;
        case CALL:
          // The return position is saved first, because entrar may reallocate marcos and leave m
          // dangling. The continue skips the update after the switch, which would overwrite the
          // callee's starting ip.
          m.ip = siguiente;
          entrar(ins.a);
          continue;
        case CALL_NATIVE: {
          Valor args[4];
          if (ins.b > 4) fatal();
          std::copy(pila.end() - ins.b, pila.end(), args);
          pila.resize(pila.size() - ins.b);
          pila.push_back(nativa(ins.a, args));
          break;
        }
        case RET: {
          Valor v = quitar(pila);
          // Copied out before pop_back destroys the frame that m refers to.
          const size_t base = m.base;
          marcos.pop_back();
          // Drops the arguments and whatever else the callee left, so the result lands where the
          // first argument was.
          pila.resize(base);
          if (marcos.empty()) {
            res.fin = Resultado::devuelto;
            res.valor = std::move(v);
            return res;
          }
          pila.push_back(std::move(v));
          continue;
        }
        case NEW_ARRAY: {
          Valor arr = mem.arreglo(Arreglo(pila.end() - ins.a, pila.end()));
          pila.resize(pila.size() - ins.a);
          pila.push_back(arr);
          break;
        }
        case INDEX: {
          const Valor i = quitar(pila), c = quitar(pila);
          // A negative index turns into a huge unsigned one and fails the same bounds check.
          const auto k = static_cast<uint64_t>(entero(i));
          if (c.tag == 4) {
            if (k >= c.arreglo->size()) fatal();
            pila.push_back((*c.arreglo)[k]);
          } else if (c.tag == 3) {
            if (k >= c.cadena->size()) fatal();
            pila.push_back(mem.texto(c.cadena->substr(k, 1)));
          } else {
            fatal();
          }
          break;
        }
        case SET_INDEX: {
          const Valor v = quitar(pila), i = quitar(pila), c = quitar(pila);
          if (c.tag != 4) fatal();
          const auto k = static_cast<uint64_t>(entero(i));
          if (k >= c.arreglo->size()) fatal();
          (*c.arreglo)[k] = v;
          // The stored value is pushed back, so an indexed assignment leaves a result like
          // STORE_LOCAL does.
          pila.push_back(v);
          break;
        }
        default: fatal();
      }
      marcos.back().ip = siguiente;
    }
  } catch (const Fin& f) {
    res.fin = f.fin;
    res.mensaje = f.mensaje;
  }
  return res;
}

}  // namespace prueba_pcode
