/*
 * Appends the runtime of an older driver by walking one table of emitters, each row guarded either
 * by a level and revision or by a use of the module's natives. The uses must be complete by then,
 * so the functions are translated first. The fixed symbols are planted separately, from the image
 * chosen.
 */
#include "zovezodid/generador/runtime_antiguo.h"

#include <cstdint>

#include "zovezodid/generador/simbolos_v110.h"
#include "zovezodid/pe/imagenes_antiguas.h"
#include "zovezodid/runtime/archivos.h"
#include "zovezodid/runtime/base.h"
#include "zovezodid/runtime/descriptores.h"
#include "zovezodid/runtime/heap.h"
#include "zovezodid/runtime/permisos.h"
#include "zovezodid/runtime/sistema.h"
#include "zovezodid/runtime/xio.h"

namespace zovezodid {

namespace {

// A family is emitted by every driver from level 1.nivel at `revision` on,
// or, when it has a use, by every driver for a module whose natives have it.
struct Familia {
  void (*emitir)(BufferCodigo& buffer);
  int nivel = 0;
  char revision = 'A';
  // Zero leaves the choice to nivel and revision; any other value makes the choice alone, and
  // those two are then not read.
  Usos uso = 0;
};

// Row order is emission order, so moving a row moves its code in the image.
constexpr Familia kFamilias[] = {
    {runtime_windows_base},
    {runtime_heap},
    {emitir_xio_windows},
    {emitir_wsys_args},
    {emitir_wsys_linea_ruta},
    {emitir_w13_fs, 3},
    {emitir_w14a_rename, 4},
    {emitir_w14b_estado, 4, 'A', uso::estado},
    {emitir_w14c_listar, 4, 'A', uso::listar},
    {emitir_w15a_permisos, 5, 'A', uso::permisos},
    {emitir_w15b_abrir, 5, 'A', uso::descriptores},
    {emitir_w15c_leer, 5, 'A', uso::lectura_escritura},
    {emitir_w15d_posicionar, 5, 'A', uso::posicionar},
    {emitir_w16a_tiempo, 6},
    {emitir_w16b_entorno, 6, 'B'},
    {emitir_w16c_directorio, 6, 'C'},
    {emitir_w16d_sistema, 6, 'D'},
};

}  // namespace

void emitir_runtime_antiguo(BufferCodigo& b, int nivel, char revision, Usos usos) {
  for (const Familia& f : kFamilias) {
    // The revision counts only at the row's own level: level 6 at 'B' takes the rows {6, 'A'} and
    // {6, 'B'} but not 'C' or 'D', while level 5 takes {3} at whatever revision.
    const bool emitida = f.uso != 0 ? (usos & f.uso) != 0
                                    : nivel > f.nivel || (nivel == f.nivel && revision >= f.revision);
    if (emitida) f.emitir(b);
  }
}

void plantar_simbolos_antiguos(BufferCodigo& b, ImagenAntigua imagen) {
  plantar_simbolos(b, simbolos_imagen_antigua(imagen));
}

}  // namespace zovezodid
