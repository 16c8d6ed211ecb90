/*
 * Walks the reachable instructions of a function with a worklist, carrying the stack height from
 * each one to its successors. alturas marks what has been reached and cola keeps the order of
 * visits, so later arrivals at an instruction are only compared. The effect of each opcode comes
 * from tabla_opcodes.
 */
#include "zovezodid/pcode/pila.h"

#include "zovezodid/fallo.h"
#include "zovezodid/pcode/fallar_pcode.h"
#include "zovezodid/pcode/opcodes.h"

namespace zovezodid {

namespace {

// propagar_altura, inline in the loop of validar_pila.
[[gnu::always_inline]] inline void propagar(const FuncionPcode& funcion, std::vector<int32_t>& alturas,
                                            std::vector<uint32_t>& cola, int64_t destino, int64_t altura) {
  // An empty region fails here too, since the first destino is inicio, which is then not below
  // fin.
  if (destino < funcion.inicio || destino >= funcion.fin) fallar_pcode("flujo fuera de funcion");
  const auto i = static_cast<size_t>(destino - funcion.inicio);
  if (i >= alturas.size()) fatal();
  if (alturas[i] == -1) {
    alturas[i] = static_cast<int32_t>(altura);
    cola.push_back(static_cast<uint32_t>(destino));
  } else if (alturas[i] != altura) {
    fallar_pcode("alturas de pila incompatibles");
  }
}

}  // namespace

void propagar_altura(const FuncionPcode& funcion, std::vector<int32_t>& alturas,
                     std::vector<uint32_t>& cola, int64_t destino, int64_t altura) {
  propagar(funcion, alturas, cola, destino, altura);
}

void validar_pila(const ModuloPcode& modulo, const FuncionPcode& funcion) {
  const int64_t largo = int64_t{funcion.fin} - int64_t{funcion.inicio};
  // Heights stay below MAXIMO_PILA, so 32 bits hold them.
  std::vector<int32_t> alturas(largo > 0 ? static_cast<size_t>(largo) : 0, -1);
  std::vector<uint32_t> cola;
  cola.reserve(alturas.size());
  propagar_altura(funcion, alturas, cola, funcion.inicio, 0);
  // cola grows during the loop; an instruction enters it at most once, so p-code loops still come
  // to an end.
  for (size_t k = 0; k < cola.size(); ++k) {
    const uint32_t ip = cola[k];
    const InstruccionPcode ins = decodificar_instruccion(modulo, ip);
    if (ins.opcode < 0 || ins.opcode >= NUM_OPCODES) fatal();
    const FilaOpcode& fila = tabla_opcodes[ins.opcode];
    int64_t altura = alturas[ip - funcion.inicio];
    if (fila.forma == FormaPila::retorno) {
      if (altura != 1) fallar_pcode("RET exige exactamente un resultado");
      continue;
    }
    int64_t necesidad = fila.necesidad;
    int64_t cambio = fila.cambio;
    if (fila.forma == FormaPila::segun_a) {
      // NEW_ARRAY of 3 at height 5 needs 3 and changes by -2, leaving 3; of 0 elements it adds one
      // value.
      necesidad = ins.a;
      cambio = 1 - necesidad;
    } else if (fila.forma == FormaPila::segun_b) {
      necesidad = ins.b;
      cambio = 1 - necesidad;
    }
    if (altura < necesidad) fallar_pcode("pila insuficiente");
    altura += cambio;
    // With 999990 locals, 10 stack values still fit and an eleventh fails.
    if (altura + funcion.locales > MAXIMO_PILA) fallar_pcode("pila excesiva");
    if (fila.sucesores == Sucesores::destino || fila.sucesores == Sucesores::destino_y_siguiente)
      propagar(funcion, alturas, cola, ins.a, altura);
    // RET, the one opcode without successors, has already left through continue.
    if (fila.sucesores != Sucesores::destino)
      propagar(funcion, alturas, cola, int64_t{ip} + 1, altura);
  }
}

}  // namespace zovezodid
