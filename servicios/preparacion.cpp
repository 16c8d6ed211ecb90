/*
 * Builds a private directory of tool copies in two phases: the files are copied and their digests
 * checked, and only then do the copies get their final mode. The list of created names links the
 * phases and the clean-up: the first failure hands it to eliminar_copias, and on success it
 * becomes the result's names.
 */
#include "servicios/preparacion.h"

#include "servicios/copia.h"
#include "servicios/plataforma.h"
#include "servicios/rutas.h"
#include "servicios/sistema_operativo.h"

namespace servicios {

namespace {

// Copies one entry into the staging directory and checks the copy's digest;
// a created copy is added to `creados` whatever happens after.
int64_t copiar_y_comprobar(const std::string& origen, const std::string& destino,
                           const EntradaCatalogo& entrada, bool privado,
                           std::vector<std::string>& creados) {
  const ResultadoCopia copia =
      copiar_verificado(origen + entrada.nombre, destino + entrada.nombre, entrada.digesto, privado);
  if (copia.creado) creados.push_back(entrada.nombre);
  return copia.codigo;
}

}  // namespace

int64_t eliminar_copias(std::string_view directorio, const std::vector<std::string>& nombres) {
  SistemaOperativo& so = sistema_activo();
  int64_t primero = 0;
  for (auto n = nombres.rbegin(); n != nombres.rend(); ++n) {
    int64_t r = so.w13_fs_23(std::string(directorio) + *n);
    // Deletions giving 0, -13 and -2 return -13; the directory's code counts only when each
    // deletion gave 0.
    if (primero == 0) primero = r;
  }
  int64_t r = so.w13_fs_24(sin_barra_final(directorio));
  return primero != 0 ? primero : r;
}

CopiaHerramientas preparar_herramientas(const Herramientas& herramientas, ValorTexto destino) {
  CopiaHerramientas r;
  if (!herramientas.error.empty()) return r;
  bool windows = es_windows(herramientas.plataforma);
  std::string d = normalizar_directorio(destino, windows);
  // The early returns up to here leave `codigo` at its initial -22.
  if (d.empty() || es_raiz(d, windows)) return r;

  SistemaOperativo& so = sistema_activo();
  r.codigo = so.w13_fs_22(sin_barra_final(d));
  // Returns without clean-up, as nothing was made by this call.
  if (r.codigo != 0) return r;

  // A failure here does not return at once: both loops stop at their first test, and the clean-up
  // then removes the still empty directory.
  int64_t err = windows ? 0 : so.w110n_permisos_ruta(sin_barra_final(d), kModoDirectorioPrivado);
  std::vector<std::string> creados;
  for (const auto& entrada : herramientas.archivos) {
    if (err != 0) break;
    r.archivo = entrada.nombre;
    err = copiar_y_comprobar(herramientas.directorio, d, entrada, !windows, creados);
  }
  if (!windows)
    for (const auto& nombre : creados) {
      if (err != 0) break;
      err = so.w110n_permisos_ruta(d + nombre, kModoHerramienta);
    }

  r.codigo = err;
  if (err != 0) {
    r.limpieza = eliminar_copias(d, creados);
    return r;
  }
  r.ok = true;
  r.archivo.clear();
  r.directorio = d;
  r.nombres = std::move(creados);
  return r;
}

}  // namespace servicios
