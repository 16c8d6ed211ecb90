/*
 * Judges single instructions against their module, their function and an arity table.
 * validar_en_nivel settles CALL_NATIVE for the natives of level 1.3 and up and passes the rest to
 * validar_instruccion, which ends the process at a broken rule. RangosFuncion computes the operand
 * ranges once per function, so admite can answer quickly; its false is no rejection, only a sign
 * that the full validator must decide. Both routes take their ranges from rango_operando and so
 * agree.
 */
#include "zovezodid/pcode/validador.h"

#include <algorithm>

#include "zovezodid/pcode/fallar_pcode.h"
#include "zovezodid/tabla_nativas.h"
#include "zovezodid/pcode/niveles.h"
#include "zovezodid/pcode/opcodes.h"

namespace zovezodid {

namespace {

// The bound comes first because a is still unchecked when it indexes aridades.
bool aridad_invalida(const InstruccionPcode& ins, TablaAridades aridades) {
  return ins.a >= aridades.size() || ins.b != aridades[ins.a];
}

// The range of operand a of that kind in funcion of modulo.
RangoOperando rango_operando(OperandoA tipo, const ModuloPcode& modulo, const FuncionPcode& funcion) {
  switch (tipo) {
    case OperandoA::reservado: return {0, 1, "operandos reservados no nulos"};
    case OperandoA::constante: return {0, modulo.constantes.size(), "constante inexistente"};
    case OperandoA::local: return {0, funcion.locales, "local inexistente"};
    case OperandoA::global: return {0, modulo.globales.size(), "global inexistente"};
    case OperandoA::destino:
      // A region from 10 to 14 gives 4 targets, 10 to 13; an inverted region gives none instead of
      // a wrapped, huge count.
      return {funcion.inicio, funcion.fin > funcion.inicio ? funcion.fin - funcion.inicio : 0u,
              "salto fuera de funcion"};
    // One more than the limit, because 0 is a valid element count too.
    case OperandoA::elementos: return {0, uint64_t{MAXIMO_ARREGLO} + 1, "arreglo excesivo"};
    case OperandoA::funcion: return {0, 0, "llamada invalida"};
    case OperandoA::nativa: return {0, 0, "nativa invalida"};
  }
  return {};
}

}  // namespace

TablaAridades prefijo_aridades(uint32_t longitud) {
  // first() past the end of a span is undefined, so a larger longitud is cut to the whole table.
  return TablaAridades(aridad_nativas).first(std::min<size_t>(longitud, aridad_nativas.size()));
}

RangosFuncion::RangosFuncion(const ModuloPcode& modulo, const FuncionPcode& funcion) {
  // admite indexes rangos_ by the value of OperandoA, so slot k must hold the range of kind k.
  for (size_t k = 0; k < rangos_.size(); ++k)
    rangos_[k] = rango_operando(static_cast<OperandoA>(k), modulo, funcion);
}

void validar_instruccion(const ModuloPcode& modulo, const FuncionPcode& funcion,
                         const InstruccionPcode& ins, TablaAridades aridades) {
  if (ins.opcode < 0 || ins.opcode >= NUM_OPCODES) fallar_pcode("opcode desconocido");
  const FilaOpcode& fila = tabla_opcodes[ins.opcode];
  switch (fila.operando_a) {
    case OperandoA::reservado:
      // The test after the switch demands a = 0 for these opcodes.
      break;
    case OperandoA::funcion:
      // Function 0, the main function, cannot be called; the bound must be tested before
      // parametros is read.
      if (ins.a == 0 || ins.a >= modulo.funciones.size() ||
          ins.b != modulo.funciones[ins.a].parametros)
        fallar_pcode("llamada invalida");
      break;
    case OperandoA::nativa:
      if (aridad_invalida(ins, aridades)) fallar_pcode("nativa invalida");
      // Levels 1.1 and 1.2 share the table of level 1.0 and are told apart here.
      for (int nivel : {1, 2}) {
        // For a native that level 1.2 adds, a module of level 1.1 passes the first turn and fails
        // in the second.
        const FilaNivel& fila_nivel = tabla_niveles[nivel];
        if (ins.a >= fila_nivel.primera_nativa && modulo.version_menor < nivel)
          fallar_pcode(fila_nivel.mensaje_version);
      }
      break;
    default: {
      const RangoOperando rango = rango_operando(fila.operando_a, modulo, funcion);
      if (!rango.contiene(ins.a)) fallar_pcode(rango.mensaje);
      break;
    }
  }
  // CALL and CALL_NATIVE use both operands and pass here; for every other opcode b must be 0.
  if ((!fila.usa_a && ins.a != 0) || (!fila.usa_b && ins.b != 0))
    fallar_pcode("operandos reservados no nulos");
}

void validar_en_nivel(int nivel, const ModuloPcode& modulo, const FuncionPcode& funcion,
                      const InstruccionPcode& ins, TablaAridades aridades) {
  // Each level from the highest down decides the natives it adds and hands
  // the rest on with the arity table of the level below.
  if (ins.opcode == CALL_NATIVE) {
    // With nivel 5 and a native added by level 1.4, the turn n = 5 only shortens the table, and n
    // = 4 checks version and arity and returns.
    for (int n = nivel; n >= 3; --n) {
      const FilaNivel& fila = tabla_niveles[n];
      if (ins.a >= fila.primera_nativa) {
        // The version goes first, so an older module gets the message naming the level it needs.
        if (modulo.version_menor < n) fallar_pcode(fila.mensaje_version);
        if (aridad_invalida(ins, aridades)) fallar_pcode("nativa invalida");
        return;
      }
      // From here on the caller's table no longer counts: the natives of level n are ruled out,
      // and the prefix ends just before them.
      aridades = prefijo_aridades(fila.primera_nativa);
    }
  }
  validar_instruccion(modulo, funcion, ins, aridades);
}

void validar_instruccion_v13(const ModuloPcode& m, const FuncionPcode& f, const InstruccionPcode& i,
                             TablaAridades t) {
  validar_en_nivel(3, m, f, i, t);
}
void validar_instruccion_v14(const ModuloPcode& m, const FuncionPcode& f, const InstruccionPcode& i,
                             TablaAridades t) {
  validar_en_nivel(4, m, f, i, t);
}
void validar_instruccion_v15(const ModuloPcode& m, const FuncionPcode& f, const InstruccionPcode& i,
                             TablaAridades t) {
  validar_en_nivel(5, m, f, i, t);
}
void validar_instruccion_v16(const ModuloPcode& m, const FuncionPcode& f, const InstruccionPcode& i,
                             TablaAridades t) {
  validar_en_nivel(6, m, f, i, t);
}
void validar_instruccion_v17(const ModuloPcode& m, const FuncionPcode& f, const InstruccionPcode& i,
                             TablaAridades t) {
  validar_en_nivel(7, m, f, i, t);
}
void validar_instruccion_v18(const ModuloPcode& m, const FuncionPcode& f, const InstruccionPcode& i,
                             TablaAridades t) {
  validar_en_nivel(8, m, f, i, t);
}
void validar_instruccion_v19(const ModuloPcode& m, const FuncionPcode& f, const InstruccionPcode& i,
                             TablaAridades t) {
  validar_en_nivel(9, m, f, i, t);
}
// Level 10 is the last row of tabla_niveles; a higher nivel would index past it.
void validar_instruccion_v110(const ModuloPcode& m, const FuncionPcode& f, const InstruccionPcode& i,
                              TablaAridades t) {
  validar_en_nivel(10, m, f, i, t);
}

}  // namespace zovezodid
