#pragma once

// The stack heights of one function checked in index order while the loader
// validates its instructions, so that each instruction is decoded once.

#include <array>
#include <cstdint>
#include <vector>

#include "zovezodid/fallo.h"
#include "zovezodid/pcode/modulo.h"
#include "zovezodid/pcode/opcodes.h"
#include "zovezodid/pcode/pila.h"

namespace zovezodid {

// Every instruction of the region of funcion is first handed to regla (which
// ends the process for one that breaks a rule of the instruction set), then
// taken for the heights: the height is carried from an instruction to the
// next and recorded in alturas (which keeps its memory from one function to
// the next), so that a jump meets the height of its target.
//
// Returns whether the heights are proved. A function proved here is one
// validar_pila accepts: both find the one height of every reachable
// instruction and check the same rules on it. A fault, or a jump back to an
// instruction passed while unreached, leaves the function unproved (its
// remaining instructions still go to regla); validar_pila then judges it in
// its own order, which decides the message.
template <class Regla>
bool barrer_funcion(const ModuloPcode& modulo, const FuncionPcode& funcion,
                    std::vector<int32_t>& alturas, Regla&& regla);

namespace detalle {

// An opcode's stack use as the sweep takes it.
enum class ClasePaso : uint8_t { simple, segun_a, segun_b, salto, salto_condicional, retorno, desconocido };

struct PasoPila {
  int8_t necesidad = 0;  // for simple and the jumps
  int8_t cambio = 0;
  ClasePaso clase = ClasePaso::desconocido;
};

constexpr std::array<PasoPila, 256> pasos_pila() {
  std::array<PasoPila, 256> pasos{};
  for (const FilaOpcode& fila : tabla_opcodes) {
    PasoPila& paso = pasos[fila.codigo];
    paso.necesidad = static_cast<int8_t>(fila.necesidad);
    paso.cambio = static_cast<int8_t>(fila.cambio);
    switch (fila.forma) {
      case FormaPila::segun_a: paso.clase = ClasePaso::segun_a; break;
      case FormaPila::segun_b: paso.clase = ClasePaso::segun_b; break;
      case FormaPila::retorno: paso.clase = ClasePaso::retorno; break;
      case FormaPila::fija:
        paso.clase = fila.sucesores == Sucesores::destino               ? ClasePaso::salto
                     : fila.sucesores == Sucesores::destino_y_siguiente ? ClasePaso::salto_condicional
                                                                        : ClasePaso::simple;
        break;
    }
  }
  return pasos;
}

// By opcode byte; the bytes of no opcode are desconocido.
inline constexpr std::array<PasoPila, 256> tabla_pasos_pila = pasos_pila();

constexpr bool segun_operando_sigue() {
  for (const FilaOpcode& fila : tabla_opcodes)
    if ((fila.forma == FormaPila::segun_a || fila.forma == FormaPila::segun_b) &&
        fila.sucesores != Sucesores::siguiente)
      return false;
  return true;
}
static_assert(segun_operando_sigue(), "an opcode whose stack use comes from an operand has the next instruction as successor");

}  // namespace detalle

template <class Regla>
bool barrer_funcion(const ModuloPcode& modulo, const FuncionPcode& funcion,
                    std::vector<int32_t>& alturas, Regla&& regla) {
  using detalle::ClasePaso;
  const uint32_t inicio = funcion.inicio;
  const size_t largo = funcion.fin > inicio ? funcion.fin - inicio : 0;
  const unsigned char* registro = registros(modulo, inicio, largo);
  const int64_t tope = MAXIMO_PILA - int64_t{funcion.locales};  // highest height after an instruction
  alturas.assign(largo, -1);
  int32_t* const entrada = alturas.data();  // the height on entry to inicio + i, -1 while unknown
  size_t i = 0;
  int64_t altura = 0;  // on entry to instruction i, when vivo
  bool vivo = true;    // the instruction before falls through to i

  // The jump from i to a, with the height after i.
  auto saltar = [&](uint32_t a) {
    const size_t t = size_t{a} - inicio;
    if (t >= largo) fatal();
    if (entrada[t] >= 0) return entrada[t] == altura;
    if (t < i) return false;  // passed while unreached
    entrada[t] = static_cast<int32_t>(altura);
    return true;
  };
  // Instruction i; false at a fault.
  auto paso = [&](const InstruccionPcode& ins) {
    if (entrada[i] >= 0) {
      if (vivo && altura != entrada[i]) return false;
      altura = entrada[i];
      vivo = true;
    } else if (vivo) {
      entrada[i] = static_cast<int32_t>(altura);
    } else {
      return true;  // unreached so far
    }
    const detalle::PasoPila& p = detalle::tabla_pasos_pila[static_cast<uint8_t>(ins.opcode)];
    const ClasePaso clase = p.clase;
    int64_t necesidad = p.necesidad;
    int64_t cambio = p.cambio;
    if (clase == ClasePaso::segun_a || clase == ClasePaso::segun_b) {
      necesidad = clase == ClasePaso::segun_a ? ins.a : ins.b;
      cambio = 1 - necesidad;
    } else if (clase == ClasePaso::retorno) {
      vivo = false;
      return altura == 1;
    } else if (clase == ClasePaso::desconocido) {
      fatal();
    }
    if (altura < necesidad || altura + cambio > tope) return false;
    altura += cambio;
    if (clase == ClasePaso::salto) {
      vivo = false;
      return saltar(ins.a);
    }
    return clase != ClasePaso::salto_condicional || saltar(ins.a);
  };

  for (; i < largo; ++i, registro += BYTES_INSTRUCCION) {
    const InstruccionPcode ins = decodificar_registro(registro);
    regla(ins);
    if (!paso(ins)) break;
  }
  if (i == largo) return !vivo;  // vivo: the last instruction runs past the region
  while (++i < largo) {
    registro += BYTES_INSTRUCCION;
    regla(decodificar_registro(registro));
  }
  return false;
}

}  // namespace zovezodid
