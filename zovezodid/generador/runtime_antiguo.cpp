#include "zovezodid/generador/runtime_antiguo.h"

#include <array>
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
#include "zovezodid/tabla_importaciones.h"

namespace zovezodid {

namespace {

// A family is emitted by every driver from level 1.nivel at `revision` on,
// or, when it has a use, by every driver for a module whose natives have it.
struct Familia {
  void (*emitir)(BufferCodigo& buffer);
  int nivel = 0;
  char revision = 'A';
  Usos uso = 0;
};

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

// What each builder provides for the symbols. The SHELL32.dll address table
// of the small import sections lies at 368 (levels 1.0 to 1.3) or 384 (1.4A
// and 1.4B); the larger ones keep it where the current image does.
struct Simbolos {
  int ultimo_slot;      // KERNEL32.dll slots 0 to this one
  int64_t iat_shell32;  // .idata offset of the SHELL32.dll address table
  bool fd_table;        // the arena page of the descriptor table
  bool rtlversion;      // the ntdll.dll import
};

constexpr int64_t kShell32Ancho = desplazamiento_tabla_iat(TablaIat::shell32);

// By ImagenAntigua.
constexpr std::array<Simbolos, 12> kSimbolos = {{
    {15, kIatShell32HastaV13, false, false},  // etapa5e
    {18, kIatShell32HastaV13, false, false},  // v13
    {19, kIatShell32V14, false, false},       // v14a
    {20, kIatShell32V14, false, false},       // v14b
    {23, kShell32Ancho, false, false},        // v14c
    {24, kShell32Ancho, false, false},        // v15a
    {24, kShell32Ancho, true, false},         // v15c
    {26, kShell32Ancho, true, false},         // v15d
    {30, kShell32Ancho, true, false},         // v16a
    {32, kShell32Ancho, true, false},         // v16b
    {34, kShell32Ancho, true, false},         // v16c
    {35, kShell32Ancho, true, true},          // v16d
}};

static_assert(valor_iat(kIatShell32HastaV13, slot_iat("iat_argv")) == 0x400170 &&
              valor_iat(kIatShell32V14, slot_iat("iat_argv")) == 0x400180 &&
              valor_iat(kShell32Ancho, slot_iat("iat_argv")) == valor_iat("iat_argv"));

}  // namespace

void emitir_runtime_antiguo(BufferCodigo& b, int nivel, char revision, Usos usos) {
  for (const Familia& f : kFamilias) {
    const bool emitida = f.uso != 0 ? (usos & f.uso) != 0
                                    : nivel > f.nivel || (nivel == f.nivel && revision >= f.revision);
    if (emitida) f.emitir(b);
  }
}

void plantar_simbolos_antiguos(BufferCodigo& b, ImagenAntigua imagen) {
  const Simbolos& s = kSimbolos.at(static_cast<size_t>(imagen));
  plantar_kernel32(b, 0, s.ultimo_slot);
  plantar_simbolo(b, "iat_argv", valor_iat(s.iat_shell32, slot_iat("iat_argv")));
  plantar_heap(b, 0);
  if (s.fd_table) plantar_fd_table(b, 0);
  if (s.rtlversion) plantar_iat_rtlversion(b);
}

}  // namespace zovezodid
