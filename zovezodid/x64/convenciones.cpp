/*
 * Writes the fixed code sequences around generated functions: program start-up, function entry and
 * exit, and calls to runtime routines. Start-up sets r14 and r12, clears r13, pushes the globals
 * and calls fn:0. From there each prologue raises r13 and builds an rbp frame, which x64_retorno
 * takes down again. The public prologues differ just in the stack guard and depth limit they hand
 * to prologo.
 */
#include "zovezodid/x64/convenciones.h"

#include <string>

#include "zovezodid/x64/codificadores.h"
#include "zovezodid/x64/ensamblador.h"
#include "zovezodid/x64/plantilla.h"
#include "zovezodid/x64/valor.h"

namespace zovezodid {

using namespace x64;
using namespace x64::instrucciones;
using namespace contexto;

namespace {

// MXCSR with every floating-point exception masked, rounding to nearest.
constexpr int kMxcsr = 0x1F80;

// Frame of a function at rbp: the saved rbp, the return address, then the
// arguments, the last one first; local slot k at rbp - 16(k + 1).
constexpr int64_t kPrimerArgumento = 16;

void prologo(BufferCodigo& buffer, void (*guarda)(BufferCodigo&), int32_t limite_llamadas,
             int64_t parametros, int64_t locales, int64_t indice) {
  x64_etiqueta(buffer, etiqueta_numerada(buffer, familia_fija("fn:"), static_cast<uint32_t>(indice)));
  // The guard must leave rsp as it found it: the argument offsets below count on the return
  // address being on top when rbp is pushed.
  guarda(buffer);
  Ensamblador a(buffer);
  // Tested before the increment and unsigned: with a limit of 128, r13 = 127 passes and becomes
  // 128, and the next nested call jumps to fatal.
  a.cmp(r13, imm32(limite_llamadas));
  a.jcc(Cc::ae, "fatal");
  a.inc(r13);
  a.push(rbp);
  a.mov(rbp, rsp);
  for (int64_t k = 0; k < locales; ++k) {
    if (k < parametros) {
      // Tag then payload of argument k, always with a 32-bit displacement.
      const int64_t d = kPrimerArgumento + valores::kTamValor * (parametros - 1 - k);
      // With two parameters, argument 0 has d = 32 and argument 1 has d = 16. The tag goes first
      // so that the payload ends at the lower address, and reading through rbp keeps d valid while
      // rsp moves.
      a.push(qword[rbp + disp32(d + valores::kDespTag)]);
      a.push(qword[rbp + disp32(d)]);
    } else {
      a.push(0);  // nulo
      a.push(0);
    }
  }
}

constexpr int32_t kLimite1024 = 1024;
constexpr int32_t kLimite128 = 128;

}  // namespace

void arranque_windows(BufferCodigo& buffer, int64_t globales) {
  arranque_windows_reserva(buffer, globales, 0x300000);
}

void arranque_windows_reserva(BufferCodigo& buffer, int64_t globales, int64_t reserva) {
  Ensamblador a(buffer);
  a.lea(r14, etq("gc_meta"));
  // Only computes the limit; rsp itself does not move. r14 must already be loaded for the stores
  // that follow.
  a.lea(rax, rsp - reserva);
  a.mov(qword[r14 + kLimitePila], rax);
  a.mov(qword[r14 + kBasePila], rsp);
  a.xor_(r13d, r13d);
  a.lea(r12, etq("arena_inicio"));
  a.mov(qword[r14 + kInicioHeap], r12);
  a.lea(rax, etq("arena_fin"));
  a.mov(qword[r14 + kFinHeap], rax);
  x64_llamar_principal(a, globales, ecx, "win_exit");
}

void x64_llamar_principal(Ensamblador& a, int64_t globales, R32 estado, std::string_view salida) {
  // Every global nulo, encoded once.
  static constexpr auto kNulo = plantilla(push(0), push(0));
  for (int64_t g = 0; g < globales; ++g) a.bytes(kNulo.texto());
  // Global g is then at r15 + 16(globales - 1 - g), so global 0 has the highest address.
  a.mov(r15, rsp);
  a.call("fn:0");
  a.xor_(estado, estado);
  a.jmp(salida);
}

void x64_mxcsr(BufferCodigo& buffer) {
  Ensamblador a(buffer);
  a.push(kMxcsr);
  a.ldmxcsr(dword[rsp]);
  a.add(rsp, 8);
}

// The stage guard runs before every instruction too: a template, L0 = fatal.
constexpr auto kGuardaPilaR14 = plantilla(cmp(rsp, r14), jcc(Cc::b, L0));

void x64_guarda_pila_r14(BufferCodigo& buffer) {
  kGuardaPilaR14.emitir(buffer, etiqueta_fija(buffer, nombre_fijo("fatal")));
}

void x64_prologo(BufferCodigo& buffer, int64_t parametros, int64_t locales, int64_t indice) {
  prologo(buffer, x64_guarda_pila, kLimite1024, parametros, locales, indice);
}

void x64_prologo_etapa1(BufferCodigo& buffer, int64_t parametros, int64_t locales, int64_t indice) {
  prologo(buffer, x64_guarda_pila_r14, kLimite128, parametros, locales, indice);
}

void x64_prologo_etapa3(BufferCodigo& buffer, int64_t parametros, int64_t locales, int64_t indice) {
  prologo(buffer, x64_guarda_pila, kLimite128, parametros, locales, indice);
}

void x64_prologo_guarda(BufferCodigo& buffer, void (*guarda)(BufferCodigo&), int64_t parametros,
                        int64_t locales, int64_t indice) {
  prologo(buffer, guarda, kLimite128, parametros, locales, indice);
}

void x64_retorno(BufferCodigo& buffer) {
  Ensamblador a(buffer);
  // The result is popped while it is still on top, before rsp drops the local slots. The dec
  // balances the prologue's inc, and the plain ret leaves the arguments on the stack.
  a.pop(rax);
  a.pop(rdx);
  a.mov(rsp, rbp);
  a.pop(rbp);
  a.dec(r13);
  a.ret();
}

namespace {
constexpr auto kLlamar = piezas::llamar_runtime();
}  // namespace

void x64_llamar_runtime(BufferCodigo& buffer, std::string_view etiqueta, int64_t n) {
  // The immediate is passed before the label although the call comes first in the code; n = 2
  // drops 32 bytes.
  kLlamar.emitir(buffer, valores::kTamValor * n, etiqueta);
}

void x64_llamar_runtime(BufferCodigo& buffer, Etiqueta etiqueta, int64_t n) { kLlamar.emitir(buffer, valores::kTamValor * n, etiqueta); }

}  // namespace zovezodid
