#pragma once

#include <cstdint>

#include "zovezodid/x64/buffer.h"
#include "zovezodid/x64/enlace_realbits.h"

namespace zovezodid {

// CALL_NATIVE a for the natives 0 to 21 through the translator of one
// bootstrap stage. The stages form a chain,
//   nativa_linea_ruta (5d) -> nativa_args_fallo (5c) -> nativa_xio (5b)
//   -> x64_nativa_etapa5 (5a) -> x64_nativa_etapa4 -> x64_nativa_etapa3,
// each taking the natives the native table gives its stage and leaving the
// rest to the stages before; what no stage of the chain takes fails with
// "primitiva no soportada: " + a. `indice` is the index of the instruction
// (its "ip:" label).
void nativa_linea_ruta(BufferCodigo& buffer, int64_t a, int64_t indice, const EnlaceRealbits& enlace);
void nativa_args_fallo(BufferCodigo& buffer, int64_t a, int64_t indice, const EnlaceRealbits& enlace);
void nativa_xio(BufferCodigo& buffer, int64_t a, int64_t indice, const EnlaceRealbits& enlace);
void x64_nativa_etapa5(BufferCodigo& buffer, int64_t a, int64_t indice, const EnlaceRealbits& enlace);
void x64_nativa_etapa4(BufferCodigo& buffer, int64_t a, int64_t indice);
void x64_nativa_etapa3(BufferCodigo& buffer, int64_t a, int64_t indice);

// Translators of the first two bootstrap stages, outside the chain: stage 1
// prints through `print` and knows only cadenas' lengths and four type names,
// stage 2 has no mapas.
void x64_nativa_etapa2(BufferCodigo& buffer, int64_t a, int64_t indice);
void x64_nativa_etapa1(BufferCodigo& buffer, int64_t a, int64_t indice);

}  // namespace zovezodid
