#pragma once

// What the value routines share: the tags of a value, the object header of
// arreglos and mapas, the stacked arguments of a routine and the decimal
// text of an entero.

#include "zovezodid/x64/ensamblador.h"
#include "zovezodid/x64/valor.h"  // the tags

namespace zovezodid::valores {

// Object header of an arreglo or mapa: cuenta, capacidad and the datos
// pointer, the inline slots behind them; and the slots a new arreglo has room
// for at least, and at most. Code that has tags of its own takes these alone
// with `using namespace valores::cabecera`.
inline namespace cabecera {
inline constexpr int kCuenta = 0;
inline constexpr int kCapacidad = 8;
inline constexpr int kDatos = 16;
inline constexpr int kSlotsInline = 32;
inline constexpr int kCapacidadMinima = 4;
inline constexpr int kMaxSlots = 0x100000;
}  // namespace cabecera

// Stack arguments of a routine with n of them, just after the call: the last
// argument's payload at [rsp+8] and its tag at [rsp+16], the one before it at
// [rsp+24] and [rsp+32], and so on. Argument i is 0-based, in source order.
inline x64::Mem<64> carga(int n, int i) { return x64::qword[x64::rsp + (8 + 16 * (n - 1 - i))]; }
inline x64::Mem<64> etiqueta_q(int n, int i) {
  return x64::qword[x64::rsp + (16 + 16 * (n - 1 - i))];
}
inline x64::Mem<32> etiqueta(int n, int i) {
  return x64::dword[x64::rsp + (16 + 16 * (n - 1 - i))];
}

// Fatal unless the tag of argument i of n is `tag`.
inline void exigir_etiqueta(x64::Ensamblador& a, int n, int i, int tag) {
  a.cmp(etiqueta(n, i), tag);
  a.jcc(x64::Cc::ne, "fatal");
}

// rcx = cuenta: rax = a new arreglo object of rcx slots with room for
// max(rcx, kCapacidadMinima) of them inline, datos = its first slot (as in
// the header) and, unless datos is rdx, rdx = the capacidad. The slots are
// not filled; rdi changes.
void emitir_nuevo_arreglo(x64::Ensamblador& a, x64::R64 datos);

// rax = a new arreglo object of n slots, all inline and capacidad n, the
// word after datos 0 and the slots not filled; objeto = its address (rax, or
// a register it is copied to), datos = its first slot. rdi changes.
void emitir_arreglo_fijo(x64::Ensamblador& a, int n, x64::R64 objeto, x64::R64 datos);

// destino = the address of slot `indice` of the arreglo at objeto (through
// its datos pointer).
void direccion_slot(x64::Ensamblador& a, x64::R64 destino, x64::R64 objeto, x64::R64 indice);

// Slot i of the arreglo at objeto, whose slots are inline: payload and tag.
void guardar_slot(x64::Ensamblador& a, x64::R64 objeto, int i, x64::R64 carga, int tag);

// The signed decimal text of the entero in rax, built downwards from rsi:
// the digits of its magnitude, then "-" when signo (a copy of the entero) is
// negative. Ends with rsi = the text and rdx = rsp + 32 - rsi, the text's
// length when it was built from rsp + 32. Divides with div rcx (rcx = 10
// after) or, when given, by calling division10 (rax = t / 10, rdx = t % 10).
void emitir_cifras_decimales(x64::Ensamblador& a, x64::R64 signo);
void emitir_cifras_decimales(x64::Ensamblador& a, x64::R64 signo, x64::Local division10);

}  // namespace zovezodid::valores
