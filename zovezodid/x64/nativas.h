#pragma once

#include <cstdint>

#include "zovezodid/x64/buffer.h"
#include "zovezodid/x64/enlace_realbits.h"

namespace zovezodid {

// CALL_NATIVE a for the natives 0 to 21: each link appends the natives it
// knows and hands every other one to the next link,
//   nativa_linea_ruta -> nativa_args_fallo -> nativa_xio -> x64_nativa_etapa5
//   -> x64_nativa_etapa4 -> x64_nativa_etapa3,
// which fails with "primitiva no soportada: " + a. `indice` is the index of
// the instruction (its "ip:" label).
void nativa_linea_ruta(BufferCodigo& buffer, int64_t a, int64_t indice, const EnlaceRealbits& enlace);
void nativa_args_fallo(BufferCodigo& buffer, int64_t a, int64_t indice, const EnlaceRealbits& enlace);
void nativa_xio(BufferCodigo& buffer, int64_t a, int64_t indice, const EnlaceRealbits& enlace);
void x64_nativa_etapa5(BufferCodigo& buffer, int64_t a, int64_t indice, const EnlaceRealbits& enlace);
void x64_nativa_etapa4(BufferCodigo& buffer, int64_t a, int64_t indice);
void x64_nativa_etapa3(BufferCodigo& buffer, int64_t a, int64_t indice);

// Translators of the first two bootstrap stages, outside the chain.
void x64_nativa_etapa2(BufferCodigo& buffer, int64_t a, int64_t indice);
void x64_nativa_etapa1(BufferCodigo& buffer, int64_t a, int64_t indice);

}  // namespace zovezodid
