#include "zovezodid/pe/disposicion_v110.h"

#include <algorithm>

#include "zovezodid/pe/disposicion.h"
#include "zovezodid/pe/parches.h"

namespace zovezodid::pe {

namespace {

// All .idata stages in their order.
EstadoIdata construir_idata(BanderasUso b) {
  EstadoIdata e = idata_procesos_sockets(idata_base(), b);
  if (b & (uso::espera_sockets | uso::no_bloqueante)) {
    e.idata = pe_parche_tuberias(pe_rellenar(e.idata, 4096));
    e.tamano_directorio = 140;
    anotar_ranuras(e, TablaIat::tuberia, desplazamiento_tabla_iat(TablaIat::tuberia), 2);
  }
  if (b & uso::permisos) {
    e.tamano_crudo = std::max<int64_t>(e.tamano_crudo, 3072);
    e.idata = pe_parche_permisos(pe_rellenar(e.idata, e.tamano_crudo), e.rva_directorio,
                                 e.tamano_directorio);
    e.rva_directorio = kRvaIdata + 2048;
    e.tamano_directorio += 20;
    e.tamano_iat = std::max<int64_t>(e.tamano_iat, 1824);
    for (TablaIat t : {TablaIat::permisos_lectura, TablaIat::permisos_escritura})
      anotar_ranuras(e, t, desplazamiento_tabla_iat(t), 1);
  }
  return e;
}

// The arena up to fd_table; the page that completes proc_table comes with
// processes, pipes, signals or sockets, the socket tables' page with sockets.
size_t ultimo_objeto(BanderasUso b) {
  if (b & uso::sockets) return objeto_arena("socket_refused");
  if (b & (uso::procesos | uso::tuberias | uso::senales)) return objeto_arena("proc_table");
  return objeto_arena("fd_table");
}

}  // namespace

DisposicionV110 disposicion_v110(BanderasUso b) {
  return {construir_idata(b), Arena{ultimo_objeto(b), ampliacion_arena(b & uso::arena_128)}};
}

}  // namespace zovezodid::pe
