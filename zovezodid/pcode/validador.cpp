#include "zovezodid/pcode/validador.h"

#include <algorithm>

#include "zovezodid/pcode/fallar_pcode.h"
#include "zovezodid/pcode/nativas.h"
#include "zovezodid/pcode/niveles.h"
#include "zovezodid/pcode/opcodes.h"

namespace zovezodid {

namespace {

using Validador = void (*)(const ModuloPcode&, const FuncionPcode&, const InstruccionPcode&,
                           TablaAridades);

bool aridad_invalida(const InstruccionPcode& ins, TablaAridades aridades) {
  return ins.a >= aridades.size() || ins.b != aridades[ins.a];
}

// The validator of level 1.nivel (3 to 10).
void validar_en_nivel(int nivel, Validador inferior, const ModuloPcode& modulo,
                      const FuncionPcode& funcion, const InstruccionPcode& ins,
                      TablaAridades aridades) {
  const FilaNivel& fila = tabla_niveles[nivel];
  if (ins.opcode == CALL_NATIVE && ins.a >= fila.primera_nativa) {
    if (modulo.version_menor < nivel) fallar_pcode(fila.mensaje_version);
    if (aridad_invalida(ins, aridades)) fallar_pcode("nativa invalida");
    return;
  }
  inferior(modulo, funcion, ins, prefijo_aridades(fila.primera_nativa));
}

}  // namespace

TablaAridades prefijo_aridades(uint32_t longitud) {
  return TablaAridades(aridad_nativas).first(std::min<size_t>(longitud, aridad_nativas.size()));
}

void validar_instruccion(const ModuloPcode& modulo, const FuncionPcode& funcion,
                         const InstruccionPcode& ins, TablaAridades aridades) {
  if (ins.opcode < 0 || ins.opcode >= NUM_OPCODES) fallar_pcode("opcode desconocido");
  switch (ins.opcode) {
    case PUSH_CONST:
      if (ins.a >= modulo.constantes.size()) fallar_pcode("constante inexistente");
      break;
    case LOAD_LOCAL:
    case STORE_LOCAL:
      if (ins.a >= funcion.locales) fallar_pcode("local inexistente");
      break;
    case LOAD_GLOBAL:
    case STORE_GLOBAL:
      if (ins.a >= modulo.globales.size()) fallar_pcode("global inexistente");
      break;
    case JMP:
    case JMP_FALSO:
    case JMP_VERDADERO:
      if (ins.a < funcion.inicio || ins.a >= funcion.fin) fallar_pcode("salto fuera de funcion");
      break;
    case CALL:
      if (ins.a == 0 || ins.a >= modulo.funciones.size() ||
          ins.b != modulo.funciones[ins.a].parametros)
        fallar_pcode("llamada invalida");
      break;
    case CALL_NATIVE:
      if (aridad_invalida(ins, aridades)) fallar_pcode("nativa invalida");
      // Levels 1.1 and 1.2 share the table of level 1.0 and are told apart here.
      for (int nivel : {1, 2}) {
        const FilaNivel& fila = tabla_niveles[nivel];
        if (ins.a >= fila.primera_nativa && modulo.version_menor < nivel)
          fallar_pcode(fila.mensaje_version);
      }
      break;
    case NEW_ARRAY:
      if (ins.a > MAXIMO_ARREGLO) fallar_pcode("arreglo excesivo");
      break;
    default:
      break;
  }
  const FilaOpcode& fila = tabla_opcodes[ins.opcode];
  if ((!fila.usa_a && ins.a != 0) || (!fila.usa_b && ins.b != 0))
    fallar_pcode("operandos reservados no nulos");
}

void validar_instruccion_v13(const ModuloPcode& m, const FuncionPcode& f,
                             const InstruccionPcode& i, TablaAridades t) {
  validar_en_nivel(3, validar_instruccion, m, f, i, t);
}
void validar_instruccion_v14(const ModuloPcode& m, const FuncionPcode& f,
                             const InstruccionPcode& i, TablaAridades t) {
  validar_en_nivel(4, validar_instruccion_v13, m, f, i, t);
}
void validar_instruccion_v15(const ModuloPcode& m, const FuncionPcode& f,
                             const InstruccionPcode& i, TablaAridades t) {
  validar_en_nivel(5, validar_instruccion_v14, m, f, i, t);
}
void validar_instruccion_v16(const ModuloPcode& m, const FuncionPcode& f,
                             const InstruccionPcode& i, TablaAridades t) {
  validar_en_nivel(6, validar_instruccion_v15, m, f, i, t);
}
void validar_instruccion_v17(const ModuloPcode& m, const FuncionPcode& f,
                             const InstruccionPcode& i, TablaAridades t) {
  validar_en_nivel(7, validar_instruccion_v16, m, f, i, t);
}
void validar_instruccion_v18(const ModuloPcode& m, const FuncionPcode& f,
                             const InstruccionPcode& i, TablaAridades t) {
  validar_en_nivel(8, validar_instruccion_v17, m, f, i, t);
}
void validar_instruccion_v19(const ModuloPcode& m, const FuncionPcode& f,
                             const InstruccionPcode& i, TablaAridades t) {
  validar_en_nivel(9, validar_instruccion_v18, m, f, i, t);
}
void validar_instruccion_v110(const ModuloPcode& m, const FuncionPcode& f,
                              const InstruccionPcode& i, TablaAridades t) {
  validar_en_nivel(10, validar_instruccion_v19, m, f, i, t);
}

}  // namespace zovezodid
