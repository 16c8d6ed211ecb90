#pragma once

#include <cstdint>
#include <string_view>

#include "zovezodid/x64/buffer.h"
#include "zovezodid/x64/ensamblador.h"
#include "zovezodid/x64/plantilla.h"
#include "zovezodid/x64/valor.h"

namespace zovezodid {

// The fixed sequences of the generated-code conventions: r14 = gc_meta,
// r13 = call depth, r15 = globals, r12 = heap pointer, values in rax/rdx.

// Start-up after the MXCSR set-up: runtime context, heap, nulo globals, call
// of fn:0, exit status 0 through win_exit. 63 bytes plus 4 per global.
void arranque_windows(BufferCodigo& buffer, int64_t globales);
// The same with the stack limit `reserva` bytes below the entry rsp (0x300000
// above).
void arranque_windows_reserva(BufferCodigo& buffer, int64_t globales, int64_t reserva);

// The end of every start-up: one nulo per global pushed (r15 = the last),
// fn:0 called, then status 0 in `estado` and a jump to `salida`.
void x64_llamar_principal(x64::Ensamblador& a, int64_t globales, x64::R32 estado, std::string_view salida);

// push 0x1F80; ldmxcsr [rsp]; add rsp,8: every floating-point exception
// masked, rounding to nearest (13 bytes).
void x64_mxcsr(BufferCodigo& buffer);

// cmp rsp,[r14-0x38]; jb fatal. Inline: the translation loop writes it
// before every instruction.
[[gnu::always_inline]] inline void x64_guarda_pila(BufferCodigo& buffer) {
  using namespace x64::instrucciones;
  static constexpr auto kGuarda =
      x64::plantilla(cmp(x64::rsp, x64::qword[x64::r14 + contexto::kLimitePila]), jcc(x64::Cc::b, x64::L0));
  kGuarda.emitir(buffer, etiqueta_fija(buffer, nombre_fijo("fatal")));
}
// cmp rsp,r14; jb fatal (stages whose r14 holds the stack limit).
void x64_guarda_pila_r14(BufferCodigo& buffer);

// Entry of function `indice`: label "fn:" + indice, guard, depth check
// (at most 1024 active calls), frame, local slots (arguments copied, the rest
// nulo).
void x64_prologo(BufferCodigo& buffer, int64_t parametros, int64_t locales, int64_t indice);
// Stage forms: guard on r14 itself, at most 128 active calls.
void x64_prologo_etapa1(BufferCodigo& buffer, int64_t parametros, int64_t locales, int64_t indice);
// Stage form: current guard, at most 128 active calls.
void x64_prologo_etapa3(BufferCodigo& buffer, int64_t parametros, int64_t locales, int64_t indice);
// Stage form with the caller's guard, at most 128 active calls.
void x64_prologo_guarda(BufferCodigo& buffer, void (*guarda)(BufferCodigo&), int64_t parametros,
                        int64_t locales, int64_t indice);

// The same, from a function record with `parametros` and `locales`.
template <class Funcion>
  requires requires(const Funcion& f) { f.parametros; f.locales; }
void x64_prologo(BufferCodigo& buffer, const Funcion& funcion, int64_t indice) {
  x64_prologo(buffer, funcion.parametros, funcion.locales, indice);
}
template <class Funcion>
  requires requires(const Funcion& f) { f.parametros; f.locales; }
void x64_prologo_etapa1(BufferCodigo& buffer, const Funcion& funcion, int64_t indice) {
  x64_prologo_etapa1(buffer, funcion.parametros, funcion.locales, indice);
}
template <class Funcion>
  requires requires(const Funcion& f) { f.parametros; f.locales; }
void x64_prologo_etapa3(BufferCodigo& buffer, const Funcion& funcion, int64_t indice) {
  x64_prologo_etapa3(buffer, funcion.parametros, funcion.locales, indice);
}

// pop rax; pop rdx; mov rsp,rbp; pop rbp; dec r13; ret.
void x64_retorno(BufferCodigo& buffer);

// call label; add rsp,16n (always the 7-byte form); push rdx; push rax.
void x64_llamar_runtime(BufferCodigo& buffer, std::string_view etiqueta, int64_t n);
void x64_llamar_runtime(BufferCodigo& buffer, Etiqueta etiqueta, int64_t n);

}  // namespace zovezodid
