/*
 * Emits the machine code that moves two-word values between the stack, literals and variable
 * slots. Instruction templates are built at compile time with holes for immediates and
 * displacements; the functions fill them in the order the holes appear. A string literal first
 * becomes a data record, which the lea then refers to.
 */
#include "zovezodid/x64/valores.h"

#include "zovezodid/x64/codificadores.h"
#include "zovezodid/x64/valor.h"

namespace zovezodid {

// The length leaves out the newline: "ab" stores 2 and takes 8 + 2 + 1 = 11 bytes.
std::string registro_literal(std::string_view texto) {
  std::string r = bytes_le64(static_cast<int64_t>(texto.size()));
  r += texto;
  r += '\n';
  return r;
}

namespace {

using namespace x64;
using namespace x64::instrucciones;

// The tag is pushed first so the payload lands at the lower address; writing edx zeroes the upper
// half of rdx.
constexpr auto kPushConstante = plantilla(mov(rax, imm64), mov(edx, imm32), push(rdx), push(rax));
constexpr auto kPushCadena = plantilla(lea(rax, rip + L0), piezas::empujar_con_tag(valores::kCadena));

// A value's two words at a 32-bit displacement from the base: payload, tag;
// a load then pushes them as x64_push_valor does, as a part of its own.
consteval auto cargar(R64 base) {
  return plantilla(mov(rax, qword[base + disp32]), mov(rdx, qword[base + disp32]), corte(), piezas::empujar_valor());
}
consteval auto guardar(R64 base) {
  return plantilla(piezas::copiar_cima(), mov(qword[base + disp32], rax), mov(qword[base + disp32], rdx));
}
// Locals below rbp, globals above r15.
constexpr auto kCargarLocalP = cargar(rbp);
constexpr auto kCargarGlobalP = cargar(r15);
constexpr auto kGuardarLocalP = guardar(rbp);
constexpr auto kGuardarGlobalP = guardar(r15);

}  // namespace

void x64_push_constante(BufferCodigo& buffer, int64_t tipo, int64_t carga) {
  kPushConstante.emitir(buffer, carga, tipo);
}

void x64_push_cadena(BufferCodigo& buffer, std::string_view texto) {
  kPushCadena.emitir(buffer, x64_dato(buffer, registro_literal(texto)));
}

void x64_variable(BufferCodigo& buffer, int64_t opcode, int64_t k) {
  const bool local = opcode == kCargarLocal || opcode == kGuardarLocal;
  // Local slot 2 gives d = -48 and tag = -40; global slot 2 gives 32 and 40.
  const int64_t d = local ? -valores::kTamValor * (k + 1) : valores::kTamValor * k;
  const int64_t tag = d + valores::kDespTag;
  switch (opcode) {
    case kCargarLocal: kCargarLocalP.emitir(buffer, d, tag); return;
    case kCargarGlobal: kCargarGlobalP.emitir(buffer, d, tag); return;
    case kGuardarLocal: kGuardarLocalP.emitir(buffer, d, tag); return;
    // Any opcode other than the three above is emitted as a global store.
    default: kGuardarGlobalP.emitir(buffer, d, tag); return;
  }
}

}  // namespace zovezodid
