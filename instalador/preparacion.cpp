/*
 * Turns the raw arguments into a filled plan, or into the result of the first check that failed.
 * The order carries dependencies: the platform selects the path rules, the normalised paths feed
 * the overlap and parent checks, and the lists must exist before the sources can be hashed. On
 * failure the plan may be partly filled, so it is usable only after nullopt.
 */
#include "instalador/preparacion.h"

#include <utility>

#include "instalador/comprobaciones.h"
#include "servicios/catalogo.h"
#include "servicios/codigos.h"
#include "servicios/plataforma.h"
#include "servicios/publicable.h"
#include "servicios/reservas.h"
#include "servicios/sha256.h"

namespace instalador {

namespace {

ResultadoInstalador fallo(std::string etapa, int64_t codigo) {
  return resultado_instalador(std::move(etapa), codigo, 0);
}

// Each source in copy-list order: a regular file of 1 to 32 MiB whose
// digest is the expected one. The first failing entry decides.
std::optional<ResultadoInstalador> comprobar_origenes(const PlanInstalacion& plan) {
  for (const EntradaCopia& e : plan.copias) {
    std::string fuente = plan.origen + e.ruta;
    // Type and size are checked before hashing, so an unsuitable file is not read through.
    if (!servicios::archivo_publicable(fuente)) return fallo("origen", servicios::kEntradaInvalida);
    servicios::Resultado<std::string> h = servicios::sha256_archivo(fuente);
    // A failed read keeps its own code under "origen"; a file that was read but differs is
    // reported as "integridad".
    if (!h.ok()) return fallo("origen", h.codigo);
    if (!servicios::coincide_digesto(h.valor, e.huella))
      return fallo("integridad", servicios::kDigestDistinto);
  }
  return std::nullopt;
}

}  // namespace

std::optional<ResultadoInstalador> preparar_instalacion(servicios::ValorTexto origen,
                                                        servicios::ValorTexto destino,
                                                        servicios::ValorTexto huella_lanzador,
                                                        servicios::ValorTexto huella_repl,
                                                        PlanInstalacion& plan) {
  servicios::HechosSistema hechos = servicios::hechos_sistema();
  servicios::ValorTexto sistema = servicios::texto_de(hechos.sistema);
  servicios::ValorTexto maquina = servicios::texto_de(hechos.maquina);
  std::string plataforma = servicios::plataforma_de(sistema, maquina);
  if (plataforma.empty()) return fallo("plataforma", servicios::kPlataformaNoSoportada);
  plan.windows = servicios::es_windows(plataforma);

  std::optional<RutasInstalacion> rutas = normalizar_rutas(origen, destino, plan.windows);
  if (!rutas) return fallo("rutas", servicios::kEntradaInvalida);
  plan.origen = rutas->origen;
  plan.destino = rutas->destino;

  if (rutas_solapadas(plan.origen, plan.destino, plan.windows))
    return fallo("solapamiento", servicios::kEntradaInvalida);

  // Null digests are refused here, which is what allows both to be dereferenced when the copy list
  // is built.
  if (!es_huella_sha256(huella_lanzador) || !es_huella_sha256(huella_repl))
    return fallo("huellas", servicios::kEntradaInvalida);

  // The installation creates the root but not its parent: for /srv/q/ the directory /srv/ has to
  // pass this check.
  if (int64_t r = servicios::validar_directorio_privado(padre_instalacion(plan.destino), plan.windows);
      r != 0)
    return fallo("padre", r);

  // The platform is known and ORIGEN valid, so the resolution succeeds.
  servicios::Herramientas h = servicios::resolver_herramientas(plan.origen, sistema, maquina);
  // Cuts the root off the front of the tool directory: root /o/ and directory /o/a/b/ leave a/b/,
  // usable under both ORIGEN and DESTINO.
  std::string herramientas = h.directorio.substr(h.raiz.size());
  plan.directorios = lista_directorios(herramientas, plataforma);
  plan.copias = lista_copias(herramientas, plataforma, h.archivos, *huella_lanzador, *huella_repl);

  return comprobar_origenes(plan);
}

}  // namespace instalador
