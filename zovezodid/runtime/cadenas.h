#pragma once

namespace zovezodid {

struct BufferCodigo;

// The value kinds the routines know beyond cadenas and arreglos. Without
// mapas, xh_index and xh_set have no mapa branch and xh_print takes a mapa as
// fatal; without reales, xh_print takes a real as fatal.
struct CasosValores {
  bool mapas = true;
  bool reales = true;
};

// Cadenas, arreglos and printing: xh_array to xh_print, in that order.
void emitir_cadenas_arreglos(BufferCodigo& buffer, CasosValores casos = {});

}  // namespace zovezodid
