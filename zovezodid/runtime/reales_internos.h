#pragma once

// Pieces of emitir_reales_texto, appended in this order by one Ensamblador.

#include "zovezodid/x64/ensamblador.h"

namespace zovezodid::reales {

// Internal entries that later routines of the block call.
struct Entradas {
  // rax = t: rax = t / 10, rdx = t % 10 (unsigned); rdi changes.
  x64::Local division10;
  // rsi = text, rdx = length: rax = a new cadena of it, rdx = 3; rcx, rsi,
  // rdi change.
  x64::Local cola_cadena;
};

// xreal_bin, xreal_cmp, xreal_neg, xreal_truth, xreal_from_int, xreal_to_int.
void emitir_aritmetica(x64::Ensamblador& a);
// xreal_print and xtext_real, with the two internal entries behind them;
// without con_texto xreal_print alone, with the decimal division behind it.
void emitir_texto_real(x64::Ensamblador& a, const Entradas& e, bool con_texto = true);
// xtext_text, xtext_int, xtext_join.
void emitir_texto_valores(x64::Ensamblador& a, const Entradas& e);

}  // namespace zovezodid::reales
