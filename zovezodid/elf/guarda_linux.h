#pragma once

#include <cstdint>

#include "zovezodid/x64/buffer.h"

namespace zovezodid {

// In a Linux program the runtime context words lie in the 56 bytes just
// below r14, the stack limit. The code that runs between two guards goes
// deeper than the guarded rsp: a prologue with 128 local slots (2056 bytes),
// a print of an arreglo nested 16 deep that ends in the 2 KiB frame of a
// real's text (about 2.6 KiB), return addresses. So the guard admits rsp only
// while this headroom lies between it and r14, and no excursion reaches the
// context words.
inline constexpr int64_t kHolguraPilaLinux = 0x1000;

// lea r11,[rsp-0x1000]; cmp r11,r14; jb fatal. r11 holds nothing at a guard
// (the kernel clobbers it at every system call).
void x64_guarda_pila_linux(BufferCodigo& buffer);

// Entry of function `indice`: label "fn:" + indice, the Linux guard, at most
// 128 active calls, frame and local slots.
void x64_prologo_linux(BufferCodigo& buffer, int64_t parametros, int64_t locales, int64_t indice);

template <class Funcion>
  requires requires(const Funcion& f) { f.parametros; f.locales; }
void x64_prologo_linux(BufferCodigo& buffer, const Funcion& funcion, int64_t indice) {
  x64_prologo_linux(buffer, funcion.parametros, funcion.locales, indice);
}

}  // namespace zovezodid
