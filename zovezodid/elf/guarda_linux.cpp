/*
 * Computes rsp minus the headroom in r11, leaving rsp untouched, and jumps to fatal when it is
 * below r14, unsigned. With r14 = 5000 hex, rsp = 6000 passes and 5FF8 does not. The prologue
 * hands this guard to x64_prologo_guarda.
 */
#include "zovezodid/elf/guarda_linux.h"

#include "zovezodid/x64/convenciones.h"
#include "zovezodid/x64/plantilla.h"

namespace zovezodid {

namespace {

using namespace x64;
using namespace x64::instrucciones;

// lea r11,[rsp-holgura]; cmp r11,r14; jb L0 (fatal).
constexpr auto kGuardaLinux =
    plantilla(lea(r11, rsp + disp32(-kHolguraPilaLinux)), cmp(r11, r14), jcc(Cc::b, L0));

}  // namespace

void x64_guarda_pila_linux(BufferCodigo& buffer) {
  kGuardaLinux.emitir(buffer, etiqueta_fija(buffer, nombre_fijo("fatal")));
}

void x64_prologo_linux(BufferCodigo& buffer, int64_t parametros, int64_t locales, int64_t indice) {
  x64_prologo_guarda(buffer, x64_guarda_pila_linux, parametros, locales, indice);
}

}  // namespace zovezodid
