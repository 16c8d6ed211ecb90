/*
 * Takes a source to a verified module, then to an executable, then to a run, and stops at the
 * first failure or where the action ends. ejecutar_tuberia refuses unusable input before it
 * creates the work directory, then has ejecutar_etapa run the tools one by one. An exit status of
 * 0 is not enough to go on: the module, the verifier's log and the executable are checked before a
 * later step relies on them.
 */
#include "servicios/tuberia.h"

#include "servicios/abandono.h"
#include "servicios/catalogo.h"
#include "servicios/codigos.h"
#include "servicios/copia.h"
#include "servicios/plataforma.h"
#include "servicios/preparacion.h"
#include "servicios/rutas.h"

namespace servicios {

namespace {

bool termina_en(std::string_view texto, std::string_view sufijo) {
  // The size test comes first because the subtraction would wrap around for a text shorter than
  // the suffix.
  return texto.size() >= sufijo.size() && texto.substr(texto.size() - sufijo.size()) == sufijo;
}

bool accion_de_tuberia(std::string_view accion) {
  return accion == "compilar" || accion == "verificar" || accion == "construir" ||
         accion == "ejecutar";
}

}  // namespace

ResultadoEtapa resultado_etapa(std::string_view etapa, int64_t codigo, std::string_view artefacto,
                               std::string_view directorio,
                               const std::optional<ResultadoProceso>& proceso) {
  return {.etapa = std::string(etapa),
          .codigo = codigo,
          .artefacto = std::string(artefacto),
          .directorio = std::string(directorio),
          .proceso = proceso};
}

ResultadoEtapa fallo_etapa(std::string_view etapa, int64_t codigo, std::string_view directorio) {
  return resultado_etapa(etapa, codigo, "", directorio, std::nullopt);
}

bool log_pcode_valido(std::string_view ruta) {
  SistemaOperativo& so = sistema_activo();
  int64_t d = so.w15b_abrir(ruta, 0);
  if (d < 0) return false;
  auto a = so.w15c_leer(d, 64);
  // The longest accepted text has 15 bytes, so 64 leave room to notice a longer log. This second
  // read must come back empty, which proves that the first one reached the end. The log is closed
  // before either result is judged.
  auto b = so.w15c_leer(d, 1);
  int64_t c = so.w15b_cerrar(d);
  return c == 0 && b.ok() && b.valor.empty() && a.ok() &&
         (a.valor == "p-code valido\n" || a.valor == "p-code valido\r\n");
}

bool archivo_no_vacio(std::string_view ruta) {
  auto s = sistema_activo().w14b_estado(ruta);
  return s.ok() && (s.valor.modo & kTipoArchivo) == kTipoRegular && s.valor.tamano > 0;
}

ResultadoEtapa ejecutar_etapa(std::string_view etapa, std::string_view programa,
                              const std::vector<std::string>& argumentos,
                              std::string_view directorio) {
  SistemaOperativo& so = sistema_activo();
  std::string log = std::string(directorio) + std::string(etapa) + ".log";
  // Mode 4 refuses a name that exists, so a stage runs only once per work directory; a second try
  // answers -17 without starting the tool.
  int64_t d = so.w15b_abrir(log, 4);
  if (d < 0) return fallo_etapa(etapa, d, directorio);
  ResultadoProceso q = ejecutar_proceso(programa, argumentos, {-1, d, -1});
  int64_t cierre = so.w15b_cerrar(d);
  // A child's own failure wins over a failure to close its log.
  int64_t codigo = q.codigo;
  // With a child code of 3 and a close of -5 the result is 3; with 0 from a finished child it is
  // -5. A code of 0 from a run that did not reach "terminado" becomes kSalidaIncorrecta.
  if (codigo == 0) codigo = q.etapa != "terminado" ? kSalidaIncorrecta : cierre;
  return resultado_etapa(etapa, codigo, "", directorio, q);
}

ResultadoEtapa ejecutar_tuberia(const Herramientas& herramientas, const CopiaHerramientas& copia,
                                std::string_view accion, ValorTexto fuente,
                                const std::vector<std::string>& argumentos,
                                ValorTexto directorio, const Descriptores& descriptores) {
  const ResultadoEtapa rechazo = fallo_etapa("entrada", kEntradaInvalida, "");
  if (!herramientas.error.empty() || !copia.ok) return rechazo;
  if (!accion_de_tuberia(accion)) return rechazo;
  if (!texto_admisible(fuente, false)) return rechazo;
  // A ready module is accepted for "verificar" alone; the other actions need a ".quir" source.
  const bool modulo = accion == "verificar" && termina_en(*fuente, ".zpc");
  if (!termina_en(*fuente, ".quir") && !modulo) return rechazo;

  const bool windows = es_windows(herramientas.plataforma);
  const std::string w = normalizar_directorio(directorio, windows);
  if (w.empty() || es_raiz(w, windows)) return rechazo;

  SistemaOperativo& so = sistema_activo();
  const std::string sin_barra(sin_barra_final(w));
  // An existing directory fails here with -17, so the files of an earlier run are never mixed in.
  // The result names no directory, since none was created; from here on, failures carry w.
  if (int64_t c = so.w13_fs_22(sin_barra); c != 0) return fallo_etapa("directorio", c, "");
  // The umask can narrow the mode a directory is created with; setting it again makes it exact.
  if (!windows)
    if (int64_t c = so.w110n_permisos_ruta(sin_barra, kModoDirectorioPrivado); c != 0)
      return fallo_etapa("directorio", c, w);

  const std::string& t = copia.directorio;
  const std::string& e = herramientas.extension;
  const std::string nativizador =
      herramientas.plataforma == "linux-arm64" ? "zovezodid-arm.elf" : "zovezodid" + e;
  // A ready module is verified where it lies and skips the compiler; otherwise the compiler writes
  // p into the work directory.
  const std::string p = modulo ? std::string(*fuente) : w + "programa.zpc";
  const std::string x = w + "programa" + e;

  if (!modulo) {
    ResultadoEtapa r = ejecutar_etapa("compilar", t + "compilador" + e, {std::string(*fuente), p}, w);
    if (r.codigo != 0) return r;
  }
  // Catches both a compiler that ended with 0 but left no module and a given module that is
  // missing or empty.
  if (!archivo_no_vacio(p)) return fallo_etapa("verificar", kSalidaIncorrecta, w);
  ResultadoEtapa r = ejecutar_etapa("verificar", t + "verificar" + e, {p}, w);
  if (r.codigo != 0) return r;
  // Keeps r.proceso, so the caller can still see the verifier's run although its own code was 0.
  if (!log_pcode_valido(w + "verificar.log"))
    return resultado_etapa("verificar", kSalidaIncorrecta, "", w, r.proceso);
  if (accion == "verificar") return fallo_etapa("completo", kExito, w);
  if (accion == "compilar") return resultado_etapa("completo", kExito, p, w, std::nullopt);

  r = ejecutar_etapa("zovezodid", t + nativizador, {p, x}, w);
  if (r.codigo != 0) return r;
  if (!archivo_no_vacio(x)) return fallo_etapa("zovezodid", kSalidaIncorrecta, w);
  // The file is started directly as a program further down, which on Linux needs the execute
  // permission.
  if (!windows)
    if (int64_t c = so.w110n_permisos_ruta(x, kModoPrograma); c != 0)
      return fallo_etapa("permisos", c, w);
  if (accion == "construir") return resultado_etapa("completo", kExito, x, w, std::nullopt);

  // In the foreground a Ctrl-C from the terminal reaches the program too,
  // and is its own.
  ProgramaEnPrimerPlano primer_plano;
  // primer_plano must stay alive across this call. The program's code is passed on as it stands,
  // and q goes along to tell how the run ended.
  ResultadoProceso q = ejecutar_proceso(x, argumentos, descriptores);
  return resultado_etapa("ejecutar", q.codigo, "", w, q);
}

}  // namespace servicios
