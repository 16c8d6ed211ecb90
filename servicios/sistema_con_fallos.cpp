/*
 * Puts a layer in front of another one and answers chosen calls from rules, passing the others on.
 * An operation that can fail first asks respuesta_para, which counts the call whether or not a
 * rule covers it; when a rule answers, the inner layer is not called. Environment lookups and the
 * process id have no entry in Operacion, so they go straight through uncounted. The size limits
 * act only on reads and writes that no rule has answered.
 */
#include "servicios/sistema_con_fallos.h"

#include <algorithm>
#include <limits>

namespace servicios {

namespace {

// The enumerators run from 0 without gaps and index both arrays directly, so kNumOperaciones must
// grow with the enum or the index runs past their end.
size_t indice(Operacion op) { return static_cast<size_t>(op); }

}  // namespace

// Only a reference is kept, so the inner layer must outlive this object.
SistemaConFallos::SistemaConFallos(SistemaOperativo& interno) : interno_(interno) {}

void SistemaConFallos::fallar(Operacion op, int64_t respuesta, int64_t n) {
  // After 5 calls, n = 1 covers call 6 alone. With n at 0 or below, the rule names a call already
  // made and does not match.
  int64_t llamada = llamadas_[indice(op)] + n;
  reglas_[indice(op)].push_back({llamada, llamada, respuesta});
}

// The range has no practical end, so the rule holds until quitar_fallos drops it or a newer rule
// covers the call.
void SistemaConFallos::fallar_desde(Operacion op, int64_t respuesta, int64_t n) {
  reglas_[indice(op)].push_back(
      {llamadas_[indice(op)] + n, std::numeric_limits<int64_t>::max(), respuesta});
}

// A negative n also means no limit, since the read tests for a value above 0.
void SistemaConFallos::limitar_lecturas(int64_t n) { limite_lectura_ = n; }

void SistemaConFallos::limitar_escrituras(int64_t n) { limite_escritura_ = n; }

void SistemaConFallos::quitar_fallos() {
  for (auto& r : reglas_) r.clear();
  limite_lectura_ = limite_escritura_ = 0;
}

int64_t SistemaConFallos::llamadas(Operacion op) const { return llamadas_[indice(op)]; }

std::optional<int64_t> SistemaConFallos::respuesta_para(Operacion op) {
  // Counted before matching, so the first call is number 1. With fallar_desde(op, -5) and then
  // fallar(op, 0, 2) on a new object, calls 1, 2 and 3 answer -5, 0 and -5.
  int64_t llamada = ++llamadas_[indice(op)];
  const auto& reglas = reglas_[indice(op)];
  // The newest rule that covers the call wins.
  for (auto r = reglas.rbegin(); r != reglas.rend(); ++r)
    if (llamada >= r->desde && llamada <= r->hasta) return r->respuesta;
  return std::nullopt;
}

Resultado<std::string> SistemaConFallos::hacer_w16d_sistema(int64_t n) {
  if (auto r = respuesta_para(Operacion::w16d_sistema)) return {.codigo = *r};
  return interno_.w16d_sistema(n);
}

std::optional<std::string> SistemaConFallos::hacer_w16b_entorno(std::string_view nombre) {
  return interno_.w16b_entorno(nombre);
}

Resultado<std::string> SistemaConFallos::hacer_w16c_cwd() {
  if (auto r = respuesta_para(Operacion::w16c_cwd)) return {.codigo = *r};
  return interno_.w16c_cwd();
}

int64_t SistemaConFallos::hacer_w16a_monotonico() {
  if (auto r = respuesta_para(Operacion::w16a_monotonico)) return *r;
  return interno_.w16a_monotonico();
}

int64_t SistemaConFallos::hacer_w17a_pid() { return interno_.w17a_pid(); }

int64_t SistemaConFallos::hacer_w13_fs_22(std::string_view ruta) {
  // A rule that answers 0 reports success though the inner layer has done nothing.
  if (auto r = respuesta_para(Operacion::w13_fs_22)) return *r;
  return interno_.w13_fs_22(ruta);
}

int64_t SistemaConFallos::hacer_w13_fs_23(std::string_view ruta) {
  if (auto r = respuesta_para(Operacion::w13_fs_23)) return *r;
  return interno_.w13_fs_23(ruta);
}

int64_t SistemaConFallos::hacer_w13_fs_24(std::string_view ruta) {
  if (auto r = respuesta_para(Operacion::w13_fs_24)) return *r;
  return interno_.w13_fs_24(ruta);
}

Resultado<EstadoArchivo> SistemaConFallos::hacer_w14b_estado(std::string_view ruta) {
  if (auto r = respuesta_para(Operacion::w14b_estado)) return {.codigo = *r};
  return interno_.w14b_estado(ruta);
}

Resultado<std::vector<std::string>> SistemaConFallos::hacer_w14c_listar(std::string_view ruta) {
  if (auto r = respuesta_para(Operacion::w14c_listar)) return {.codigo = *r};
  return interno_.w14c_listar(ruta);
}

int64_t SistemaConFallos::hacer_w110n_permisos_ruta(std::string_view ruta, int64_t modo) {
  if (auto r = respuesta_para(Operacion::w110n_permisos_ruta)) return *r;
  return interno_.w110n_permisos_ruta(ruta, modo);
}

int64_t SistemaConFallos::hacer_w15b_abrir(std::string_view ruta, int64_t modo) {
  if (auto r = respuesta_para(Operacion::w15b_abrir)) return *r;
  return interno_.w15b_abrir(ruta, modo);
}

int64_t SistemaConFallos::hacer_w15b_cerrar(int64_t descriptor) {
  // An answer from a rule leaves the descriptor open in the inner layer, because the close is not
  // passed on.
  if (auto r = respuesta_para(Operacion::w15b_cerrar)) return *r;
  return interno_.w15b_cerrar(descriptor);
}

Resultado<std::string> SistemaConFallos::hacer_w15c_leer(int64_t descriptor, int64_t maximo) {
  if (auto r = respuesta_para(Operacion::w15c_leer)) return {.codigo = *r};
  // Only lowers the request: a limit of 10 turns 65536 into 10 and leaves 4 as it is.
  if (limite_lectura_ > 0) maximo = std::min(maximo, limite_lectura_);
  return interno_.w15c_leer(descriptor, maximo);
}

int64_t SistemaConFallos::hacer_w15c_escribir(int64_t descriptor, std::string_view datos) {
  if (auto r = respuesta_para(Operacion::w15c_escribir)) return *r;
  // The caller gets the inner layer's count for the shortened data. With a limit of 3, a 5-byte
  // write passes on 3 bytes and can look like a short write.
  if (limite_escritura_ > 0)
    datos = datos.substr(0, static_cast<size_t>(std::min<int64_t>(
                                limite_escritura_, static_cast<int64_t>(datos.size()))));
  return interno_.w15c_escribir(descriptor, datos);
}

int64_t SistemaConFallos::hacer_w15d_sincronizar(int64_t descriptor) {
  if (auto r = respuesta_para(Operacion::w15d_sincronizar)) return *r;
  return interno_.w15d_sincronizar(descriptor);
}

int64_t SistemaConFallos::hacer_w17b_iniciar17(std::string_view programa,
                                               const std::vector<std::string>& argumentos,
                                               const Descriptores& descriptores) {
  // An answer from a rule starts no child, so a positive one is not a process id given by the
  // inner layer.
  if (auto r = respuesta_para(Operacion::w17b_iniciar17)) return *r;
  return interno_.w17b_iniciar17(programa, argumentos, descriptores);
}

int64_t SistemaConFallos::hacer_w17b_esperar17(int64_t pid) {
  // When a rule answers, the inner wait does not run, and a child started there still has to be
  // waited for by a later call.
  if (auto r = respuesta_para(Operacion::w17b_esperar17)) return *r;
  return interno_.w17b_esperar17(pid);
}

}  // namespace servicios
