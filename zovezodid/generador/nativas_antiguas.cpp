#include "zovezodid/generador/nativas_antiguas.h"

#include "zovezodid/tabla_nativas.h"
#include "zovezodid/x64/convenciones.h"
#include "zovezodid/x64/fallar_backend.h"
#include "zovezodid/x64/nativas.h"

namespace zovezodid {

namespace {

using Bandera = bool BanderasAntiguas::*;

// The flag of each use of the native table that these drivers know.
constexpr struct {
  Usos uso;
  Bandera bandera;
} kEmision[] = {
    {uso::estado, &BanderasAntiguas::usa_estado},
    {uso::listar, &BanderasAntiguas::usa_listar},
    {uso::permisos, &BanderasAntiguas::usa_permisos},
    {uso::descriptores, &BanderasAntiguas::usa_descriptores},
    {uso::lectura_escritura, &BanderasAntiguas::usa_lectura_escritura},
    {uso::posicionar, &BanderasAntiguas::usa_posicionar},
};

}  // namespace

void llamar_nativa_antigua(BufferCodigo& buffer, uint32_t a, BanderasAntiguas& banderas) {
  const FilaNativa& fila = tabla_nativas[a];
  for (const auto& u : kEmision)
    if (fila.usos & u.uso) banderas.*u.bandera = true;
  x64_llamar_runtime(buffer, fila.anterior.empty() ? fila.rutina : fila.anterior, fila.aridad);
}

void traducir_nativa_antigua(BufferCodigo& buffer, uint32_t a, int64_t ip, const EnlaceRealbits& enlace,
                             BanderasAntiguas& banderas, uint32_t umbral, std::string_view rechazo) {
  if (a >= umbral) fallar_backend(rechazo);
  if (tabla_nativas[a].etapa == EtapaNativa::ninguna) {
    llamar_nativa_antigua(buffer, a, banderas);
    return;
  }
  nativa_linea_ruta(buffer, a, ip, enlace);
}

}  // namespace zovezodid
