/*
 * Removes a stage's work directory, but only when everything in it is a file the pipeline is known
 * to leave. limpiar_trabajo lists the directory, checks every entry, and only then deletes the
 * files and finally the directory itself.
 */
#include "servicios/limpieza.h"

#include <vector>

#include "servicios/claves_ruta.h"
#include "servicios/codigos.h"
#include "servicios/rutas.h"
#include "servicios/sistema_operativo.h"

namespace servicios {

ResultadoLimpieza resultado_limpieza(int64_t codigo, std::string archivo, int64_t eliminados) {
  return ResultadoLimpieza{codigo, std::move(archivo), eliminados};
}

bool archivo_de_trabajo(ValorTexto nombre, std::string_view extension) {
  if (!nombre) return false;
  // With the extension ".exe" the accepted program is "programa.exe"; names must match whole, with
  // no patterns.
  const std::string programa = "programa" + std::string(extension);
  for (std::string_view n : {std::string_view("programa.zpc"), std::string_view(programa),
                             std::string_view("compilar.log"), std::string_view("verificar.log"),
                             std::string_view("zovezodid.log")})
    if (*nombre == n) return true;
  return false;
}

ResultadoLimpieza limpiar_trabajo(const ResultadoEtapa& etapa, std::string_view extension) {
  const std::string& directorio = etapa.directorio;
  if (directorio.empty()) return resultado_limpieza(0, "", 0);
  // A child whose wait failed may still be using the directory, so nothing is touched.
  if (proceso_en_espera(etapa.proceso)) return resultado_limpieza(kHijoEnEspera, "", 0);
  if (!directorio_absoluto_valido(directorio, extension))
    return resultado_limpieza(kEntradaInvalida, "", 0);

  SistemaOperativo& so = sistema_activo();
  const std::string_view d = sin_barra_final(directorio);
  Resultado<EstadoArchivo> estado = so.w14b_estado(d);
  // A directory that is already gone counts as cleaned.
  if (estado.codigo == kNoExiste) return resultado_limpieza(0, "", 0);
  if (!estado.ok()) return resultado_limpieza(estado.codigo, "", 0);
  if ((estado.valor.modo & kTipoArchivo) != kTipoDirectorio)
    return resultado_limpieza(kEntradaInvalida, "", 0);

  Resultado<std::vector<std::string>> lista = so.w14c_listar(d);
  if (!lista.ok()) return resultado_limpieza(lista.codigo, "", 0);

  // This pass removes nothing: one unexpected name or one entry that is not a regular file leaves
  // the whole directory as it was.
  for (const auto& nombre : lista.valor) {
    if (!archivo_de_trabajo(nombre, extension))
      return resultado_limpieza(kEntradaInvalida, nombre, 0);
    Resultado<EstadoArchivo> e = so.w14b_estado(directorio + nombre);
    if (!e.ok()) return resultado_limpieza(e.codigo, nombre, 0);
    if ((e.valor.modo & kTipoArchivo) != kTipoRegular)
      return resultado_limpieza(kEntradaInvalida, nombre, 0);
  }

  int64_t eliminados = 0;
  for (const auto& nombre : lista.valor) {
    int64_t r = so.w13_fs_23(directorio + nombre);
    // Stops at the first failure with the count so far: if the third file fails, eliminados is 2
    // and the directory stays.
    if (r != 0) return resultado_limpieza(r, nombre, eliminados);
    ++eliminados;
  }
  // The directory goes last, once its listed files are gone; its code is the final answer.
  return resultado_limpieza(so.w13_fs_24(d), "", eliminados);
}

}  // namespace servicios
