/*
 * Drives one run from raw arguments to a single ControlFlujo. ejecutar_flujo validates everything
 * before it touches the work base, then reserves a directory there, stages the tools in it, runs
 * the pipeline and, for the two publishing actions, publishes the artefact. Once the reservation
 * exists, each return goes through cerrar_flujo, which relies on the process and clean-up code
 * already recorded in the control to decide what may be removed.
 */
#include "servicios/flujo.h"

#include "servicios/abandono.h"
#include "servicios/catalogo.h"
#include "servicios/claves_ruta.h"
#include "servicios/codigos.h"
#include "servicios/instalacion.h"
#include "servicios/limpieza.h"
#include "servicios/plataforma.h"
#include "servicios/preparacion.h"
#include "servicios/publicacion.h"
#include "servicios/reservas.h"
#include "servicios/rutas.h"
#include "servicios/tuberia.h"

namespace servicios {

ControlFlujo resultado_control(std::string_view etapa, int64_t codigo) {
  ControlFlujo control;
  control.etapa = std::string(etapa);
  control.codigo = codigo;
  return control;
}

ControlFlujo& cerrar_flujo(ControlFlujo& control, Reserva& reserva, const CopiaHerramientas& copia,
                           const ResultadoEtapa* etapa, std::string_view extension) {
  // Recorded first, so that an early return or a failed clean-up still tells the caller which
  // reservation is left.
  control.directorio = reserva.directorio;
  if (proceso_en_espera(control.proceso)) {
    control.limpieza = kHijoEnEspera;
    return control;
  }
  // Starts from a clean-up failure recorded earlier, by staging or publication. Such a code does
  // not stop the removals below, but it stays the reported one and keeps the reservation from
  // being released.
  int64_t codigo = control.limpieza;
  if (etapa != nullptr) {
    ResultadoLimpieza r = limpiar_trabajo(*etapa, extension);
    if (codigo == 0) codigo = r.codigo;
  }
  // Copies that were not staged successfully are not removed here; their own clean-up code is
  // already in control.limpieza.
  if (copia.ok) {
    int64_t c = eliminar_copias(copia.directorio, copia.nombres);
    if (codigo == 0) codigo = c;
  }
  if (codigo == 0) codigo = liberar_reserva(reserva, extension);
  control.limpieza = codigo;
  if (codigo == 0) control.directorio = "";
  return control;
}

ControlFlujo ejecutar_flujo(ValorTexto raiz, ValorTexto trabajo, ValorTexto publicacion,
                            std::string_view accion, ValorTexto fuente,
                            const std::vector<std::string>& argumentos, ValorTexto salida,
                            const Descriptores& descriptores) {
  const HechosSistema hechos = hechos_sistema();
  const ValorTexto sistema = texto_de(hechos.sistema), maquina = texto_de(hechos.maquina);
  const std::string plataforma = plataforma_de(sistema, maquina);
  if (plataforma.empty()) return resultado_control("plataforma", kPlataformaNoSoportada);
  const bool windows = es_windows(plataforma);

  // From here on only the validated forms are used; an empty result means the path was refused.
  const std::string raiz_n = validar_ruta(raiz, windows, false);
  const std::string base = validar_ruta(trabajo, windows, false);
  const std::string origen = validar_ruta(fuente, windows, true);
  const bool publica = accion == "compilar" || accion == "construir";
  if (raiz_n.empty() || base.empty() || origen.empty() ||
      !(publica || accion == "verificar" || accion == "ejecutar"))
    return resultado_control("entrada", kEntradaInvalida);

  std::string destino, directorio_publicacion;
  if (publica) {
    destino = validar_ruta(salida, windows, true);
    directorio_publicacion = validar_ruta(publicacion, windows, false);
    // The output against the source byte for byte, against the work base by
    // path key.
    if (destino.empty() || directorio_publicacion.empty() || destino == origen)
      return resultado_control("entrada", kEntradaInvalida);
    // An output inside the work base would land in the tree where runs make their reservations and
    // clean up.
    if (ruta_bajo(destino, base, windows)) return resultado_control("entrada", kEntradaInvalida);
  } else if (salida != std::string_view()) {
    return resultado_control("entrada", kEntradaInvalida);
  }

  Herramientas herramientas = resolver_herramientas(raiz_n, sistema, maquina);
  if (!herramientas.error.empty()) return resultado_control("servicios", kEntradaInvalida);

  Reserva reserva = crear_reserva(base);
  // Nothing is held for this run to close, so the reservation's own clean-up code and directory
  // are passed on without cerrar_flujo.
  if (reserva.codigo != 0) {
    ControlFlujo control = resultado_control("reserva", reserva.codigo);
    control.limpieza = reserva.limpieza;
    control.directorio = reserva.directorio;
    return control;
  }

  const std::string& v = reserva.directorio;
  const std::string& extension = herramientas.extension;
  CopiaHerramientas copia = preparar_herramientas(herramientas, v + "herramientas");
  if (!copia.ok) {
    ControlFlujo control = resultado_control("preparar", copia.codigo);
    control.limpieza = copia.limpieza;
    // No stage has run yet, hence the null stage: only the reservation can remain to be released.
    return cerrar_flujo(control, reserva, copia, nullptr, extension);
  }

  ResultadoEtapa etapa = ejecutar_tuberia(herramientas, copia, accion, origen, argumentos,
                                          v + "trabajo", descriptores);
  ControlFlujo control = resultado_control(etapa.etapa, etapa.codigo);
  // Kept even on success, because cerrar_flujo looks at this process before it removes anything.
  control.proceso = etapa.proceso;

  // Both tests are needed: a code of 0 at any other step does not count as a finished artefact.
  if (publica && etapa.codigo == 0 && etapa.etapa == "completo") {
    ResultadoPublicacion r =
        publicar_artefacto(raiz_n + std::string(kDirectorioPublicadores), directorio_publicacion, etapa.artefacto,
                           destino, accion == "compilar" ? "zpc" : "nativo");
    control.publicado = r.publicado;
    // The publisher's step, code and process replace the pipeline's, so a publisher still being
    // waited for also blocks the clean-up. The pipeline's own process stays in etapa, where
    // limpiar_trabajo checks it separately.
    control.etapa = r.etapa;
    control.codigo = r.codigo;
    control.proceso = r.proceso;
    control.publicacion = r.directorio;
    control.limpieza = r.limpieza;
    if (r.publicado) control.salida = destino;
  }
  // A step that met the refusals of an abandoned run may have made something
  // else of them (a log it could not read, the status of a child the run
  // ended): the run says why it stopped.
  if (control.codigo != 0 && codigo_abandono() != 0) control.codigo = codigo_abandono();
  return cerrar_flujo(control, reserva, copia, &etapa, extension);
}

}  // namespace servicios
