/*
 * Copies one file into a newly created one through the active system layer, piece by piece, and
 * can check the copy's digest afterwards. copiar_archivo opens both ends, loops over reads until
 * an empty piece, flushes and closes; copiar_verificado then hashes the destination it wrote, not
 * the source.
 */
#include "servicios/copia.h"

#include "servicios/catalogo.h"
#include "servicios/codigos.h"
#include "servicios/sistema_operativo.h"

namespace servicios {

namespace {

// Writes the whole piece, continuing after short writes: 0, the write's
// code, or -5 for a count of 0 or more than was left.
int64_t escribir_todo(SistemaOperativo& so, int64_t descriptor, std::string_view pieza) {
  size_t hecho = 0;
  // A short write resumes at the first unwritten byte: of 10 bytes with 4 taken, the next call
  // gets the last 6.
  while (hecho < pieza.size()) {
    int64_t n = so.w15c_escribir(descriptor, pieza.substr(hecho));
    if (n < 0) return n;
    if (n == 0 || static_cast<size_t>(n) > pieza.size() - hecho) return kSalidaIncorrecta;
    hecho += static_cast<size_t>(n);
  }
  return 0;
}

}  // namespace

ResultadoCopia copiar_archivo(std::string_view origen, std::string_view destino, bool privado) {
  SistemaOperativo& so = sistema_activo();
  ResultadoCopia r;
  int64_t fuente = so.w15b_abrir(origen, 0);
  if (fuente < 0) {
    r.codigo = fuente;
    return r;
  }
  int64_t copia = so.w15b_abrir(destino, 4);
  if (copia < 0) {
    so.w15b_cerrar(fuente);
    r.codigo = copia;
    return r;
  }
  // From here on every failure leaves a destination file behind, which the caller has to remove.
  r.creado = true;

  int64_t err = privado ? so.w110n_permisos_ruta(destino, kModoCopiaPrivada) : 0;
  int64_t total = 0;
  while (err == 0) {
    Resultado<std::string> pieza = so.w15c_leer(fuente, kPiezaCopia);
    if (!pieza.ok()) {
      err = pieza.codigo;
    } else if (pieza.valor.empty()) {
      break;
    } else if ((total += static_cast<int64_t>(pieza.valor.size())) > kLimiteCopia) {
      // The piece that crosses the limit is counted but not written.
      err = kEntradaInvalida;
    } else {
      err = escribir_todo(so, copia, pieza.valor);
    }
  }
  if (err == 0) err = so.w15d_sincronizar(copia);

  // Both are closed even after an error; a close failure counts only when nothing failed earlier.
  int64_t cierre_copia = so.w15b_cerrar(copia);
  int64_t cierre_fuente = so.w15b_cerrar(fuente);
  if (err == 0) err = cierre_copia;
  if (err == 0) err = cierre_fuente;
  r.codigo = err;
  return r;
}

ResultadoCopia copiar_verificado(std::string_view origen, std::string_view destino, std::string_view digesto,
                                 bool privado) {
  ResultadoCopia copia = copiar_archivo(origen, destino, privado);
  if (copia.codigo != 0) return copia;
  const Resultado<std::string> calculado = sha256_archivo(destino);
  if (!calculado.ok()) copia.codigo = calculado.codigo;
  else if (!coincide_digesto(calculado.valor, digesto)) copia.codigo = kDigestDistinto;
  return copia;
}

}  // namespace servicios
