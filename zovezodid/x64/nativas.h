#pragma once

#include <cstdint>

#include "zovezodid/x64/buffer.h"
#include "zovezodid/x64/enlace_realbits.h"

namespace zovezodid {

// CALL_NATIVE a for the natives 0 to 21 as the translator of one bootstrap
// stage writes it: 5d, 5c, 5b, 5a, 4, 3, 2 and 1 below, one function each
// over the native table (zovezodid/tabla_nativas.h). A stage takes the
// natives whose row names it or an earlier stage, in the row's form; before
// 5a a row's older routine (`anterior`) is called where it has one, and from
// 5a on the failure native of linked code (`indice` from
// `enlace.primera_enlazada` on) is a jump to "fatal". Any other native fails
// with "primitiva no soportada: " + a. `indice` is the index of the
// instruction (its "ip:" label).
void nativa_linea_ruta(BufferCodigo& buffer, int64_t a, int64_t indice, const EnlaceRealbits& enlace);
void nativa_args_fallo(BufferCodigo& buffer, int64_t a, int64_t indice, const EnlaceRealbits& enlace);
void nativa_xio(BufferCodigo& buffer, int64_t a, int64_t indice, const EnlaceRealbits& enlace);
void x64_nativa_etapa5(BufferCodigo& buffer, int64_t a, int64_t indice, const EnlaceRealbits& enlace);
void x64_nativa_etapa4(BufferCodigo& buffer, int64_t a, int64_t indice);
void x64_nativa_etapa3(BufferCodigo& buffer, int64_t a, int64_t indice);

// Stage 1 pops the value before it looks at the native, prints through
// `print` and knows only cadenas' lengths and four type names; stage 2 names
// five types (neither reales nor mapas).
void x64_nativa_etapa2(BufferCodigo& buffer, int64_t a, int64_t indice);
void x64_nativa_etapa1(BufferCodigo& buffer, int64_t a, int64_t indice);

}  // namespace zovezodid
