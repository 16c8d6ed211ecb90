/*
 * Publishes one artefact by staging it and the publisher program as checked copies in a fresh
 * reservation and running the staged publisher on them. Checks that create nothing come first,
 * then the reservation, the two copies and the run. Once the reservation is held, each outcome
 * passes through cerrar_publicacion, which uses the list of staged names to know what to delete
 * before it releases the directory.
 */
#include "servicios/publicacion.h"

#include "servicios/catalogo.h"
#include "servicios/codigos.h"
#include "servicios/copia.h"
#include "servicios/plataforma.h"
#include "servicios/publicable.h"
#include "servicios/reservas.h"
#include "servicios/rutas.h"
#include "servicios/sha256.h"
#include "servicios/tuberia.h"

namespace servicios {

namespace {

constexpr std::string_view kContenido = "contenido.tmp";

// Copies origen to destino (private off Windows), records the name when the
// copy was created, checks the copy's digest and sets its mode (0 for none):
// the first failure.
int64_t copia_verificada(const std::string& origen, const std::string& r, std::string_view nombre,
                         std::string_view huella, int64_t modo, bool windows,
                         std::vector<std::string>& nombres) {
  const std::string destino = r + std::string(nombre);
  const ResultadoCopia copia = copiar_verificado(origen, destino, huella, !windows);
  if (copia.creado) nombres.emplace_back(nombre);
  if (copia.codigo != 0) return copia.codigo;
  // The mode is set after the digest check, so a copy that fails the check never gets its final
  // mode.
  if (modo != 0 && !windows) return sistema_activo().w110n_permisos_ruta(destino, modo);
  return 0;
}

}  // namespace

ResultadoPublicacion resultado_publicacion(std::string_view etapa, int64_t codigo) {
  ResultadoPublicacion r;
  r.etapa = std::string(etapa);
  r.codigo = codigo;
  return r;
}

ResultadoPublicacion& cerrar_publicacion(ResultadoPublicacion& resultado, Reserva& reserva,
                                         std::string_view extension,
                                         const std::vector<std::string>& nombres) {
  // Set first, so that the result names the directory when a waiting child or a failed removal
  // leaves it behind.
  resultado.directorio = reserva.directorio;
  if (proceso_en_espera(resultado.proceso)) {
    resultado.limpieza = kHijoEnEspera;
    return resultado;
  }
  int64_t codigo = 0;
  for (auto n = nombres.rbegin(); n != nombres.rend(); ++n) {
    int64_t c = sistema_activo().w13_fs_23(reserva.directorio + *n);
    if (codigo == 0) codigo = c;
  }
  // Releasing is skipped after a failed deletion, as a file may still be in the directory; the
  // record then stays held.
  if (codigo == 0) codigo = liberar_reserva(reserva, extension);
  resultado.limpieza = codigo;
  // liberar_reserva clears only the record's own text, so the copy in the result is cleared here.
  if (codigo == 0) resultado.directorio = "";
  return resultado;
}

ResultadoPublicacion publicar_artefacto(ValorTexto raiz_publicadores, ValorTexto publicacion,
                                        ValorTexto artefacto, ValorTexto destino,
                                        ValorTexto tipo) {
  const std::string plataforma = plataforma_actual();
  const std::string huella = huella_publicador(plataforma);
  // Tested before the extension is derived, since extension_de gives ".elf" for an unknown
  // platform too.
  if (huella.empty()) return resultado_publicacion("plataforma", kPlataformaNoSoportada);
  const bool windows = es_windows(plataforma);
  const std::string extension(extension_de(plataforma));

  const std::string raiz = normalizar_directorio(raiz_publicadores, windows);
  const std::string directorio = normalizar_directorio(publicacion, windows);
  const std::string origen = normalizar_archivo(artefacto, windows);
  const std::string final = normalizar_archivo(destino, windows);
  // The paths are compared after normalising: under the Windows rules "C:\a\x" and "C:/a/x" count
  // as the same file, while a difference in letter case does not.
  if (raiz.empty() || directorio.empty() || origen.empty() || final.empty() || origen == final ||
      (tipo != "zpc" && tipo != "nativo"))
    return resultado_publicacion("entrada", kEntradaInvalida);
  const bool nativo = tipo == "nativo";

  const std::string archivo_publicador = nombre_publicador(plataforma);
  const std::string publicador = raiz + plataforma + "/" + archivo_publicador;
  if (!archivo_publicable(origen)) return resultado_publicacion("origen", kEntradaInvalida);
  // This digest is what the staged copy is compared with later, so an artefact that changes before
  // it is copied fails in the stage "copia".
  auto digesto = sha256_archivo(origen);
  if (!digesto.ok()) return resultado_publicacion("origen", digesto.codigo);
  if (!archivo_publicable(publicador)) return resultado_publicacion("publicador", kEntradaInvalida);

  Reserva reserva = crear_reserva(directorio);
  if (reserva.codigo != 0) {
    ResultadoPublicacion r = resultado_publicacion("reserva", reserva.codigo);
    r.directorio = reserva.directorio;
    r.limpieza = reserva.limpieza;
    return r;
  }

  // From here on every outcome goes through the clean-up.
  const std::string& dir_reserva = reserva.directorio;
  std::vector<std::string> nombres;
  // Holds `nombres` by reference and so sees the names recorded up to each call. A release also
  // empties `dir_reserva`, which refers to the record's text, so that is not to be read
  // afterwards.
  auto cerrar = [&](ResultadoPublicacion r) {
    return cerrar_publicacion(r, reserva, extension, nombres);
  };
  // A plain byte test, on every platform.
  if (final.compare(0, dir_reserva.size(), dir_reserva) == 0)
    return cerrar(resultado_publicacion("entrada", kEntradaInvalida));

  if (int64_t c = copia_verificada(publicador, dir_reserva, archivo_publicador, huella,
                                   kModoHerramienta, windows, nombres);
      c != 0)
    return cerrar(resultado_publicacion("publicador", c));
  if (int64_t c = copia_verificada(origen, dir_reserva, kContenido, digesto.valor,
                                   nativo ? kModoPrograma : 0, windows, nombres);
      c != 0)
    return cerrar(resultado_publicacion("copia", c));

  ResultadoProceso q = ejecutar_proceso(dir_reserva + archivo_publicador,
                                        {dir_reserva + std::string(kContenido), final}, {-1, -1, -1});
  // An exit status of 3 stays as "publicar" with codigo 3, and both staged files are deleted; a
  // failed wait leaves them in place.
  ResultadoPublicacion r = resultado_publicacion("publicar", q.codigo);
  r.proceso = q;
  if (q.etapa == "terminado" && q.codigo == 0) {
    // The content is the publisher's now.
    r.publicado = true;
    r.etapa = "completo";
    // Only the publisher's copy is left to delete; with the content still listed, its absence
    // could show up as a clean-up failure.
    nombres = {archivo_publicador};
  }
  return cerrar(std::move(r));
}

}  // namespace servicios
