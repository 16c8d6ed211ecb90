#pragma once

// The layout the generated code and the runtime share: the tag of each kind
// of value (a value is two stack words, payload below tag) and the runtime
// context words just below gc_meta, which r14 holds.

namespace zovezodid::valores {

// A value: two 8-byte words, the payload at the lower address, the tag above.
inline constexpr int kTamValor = 16;
inline constexpr int kDespTag = 8;

// Tags.
inline constexpr int kNulo = 0;
inline constexpr int kBooleano = 1;
inline constexpr int kEntero = 2;
inline constexpr int kCadena = 3;
inline constexpr int kArreglo = 4;
inline constexpr int kReal = 5;
inline constexpr int kMapa = 6;

}  // namespace zovezodid::valores

namespace zovezodid::contexto {

// Context words, as displacements from r14 = gc_meta. Start-up sets the
// stack limit, the heap's start and end and the stack base.
inline constexpr int kLimitePila = -0x38;
inline constexpr int kPilaGris = -0x30;
inline constexpr int kListaLibre = -0x28;
inline constexpr int kAsignado = -0x20;
inline constexpr int kInicioHeap = -0x18;
inline constexpr int kBasePila = -0x10;
inline constexpr int kFinHeap = -0x08;

}  // namespace zovezodid::contexto
