/*
 * Checks a child's program path, arguments and handles, then starts the child and blocks until it
 * ends. The stage name in the result tells where a run stopped, and proceso_en_espera reads it
 * back so that clean-up code knows when the child may still use its files.
 */
#include "servicios/procesos.h"

#include "servicios/codigos.h"
#include "servicios/utf8.h"

namespace servicios {

ResultadoProceso resultado_proceso(std::string_view etapa, int64_t pid, int64_t codigo) {
  return {.etapa = std::string(etapa), .pid = pid, .codigo = codigo};
}

bool proceso_en_espera(const std::optional<ResultadoProceso>& proceso) {
  return proceso && proceso->etapa == "esperar";
}

bool texto_admisible(ValorTexto valor, bool vacio_admitido) {
  if (!valor) return false;
  if (valor->size() > kMaxRuta) return false;
  if (valor->empty() && !vacio_admitido) return false;
  return valor->find('\0') == std::string_view::npos;
}

ResultadoProceso ejecutar_proceso(ValorTexto programa, const std::vector<std::string>& argumentos,
                                  const Descriptores& descriptores) {
  const ResultadoProceso rechazo = resultado_proceso("entrada", 0, kEntradaInvalida);
  // The layer ends the process on a text that is not UTF-8; refuse it here.
  if (!texto_admisible(programa, false) || !utf8_valido(*programa)) return rechazo;
  if (argumentos.size() > kMaxArgumentosHijo) return rechazo;
  for (const auto& a : argumentos)
    if (!texto_admisible(a, true) || !utf8_valido(a)) return rechazo;
  // One byte is added per text: "a/b" with the arguments "x" and "" counts 4 + 2 + 1 = 7. The
  // checks above bound the number and length of the texts, so the sum cannot overflow.
  int64_t total = static_cast<int64_t>(programa->size()) + 1;
  for (const auto& a : argumentos) total += static_cast<int64_t>(a.size()) + 1;
  if (total > kMaxTotalHijo) return rechazo;
  for (int64_t d : descriptores)
    if (d < -1 || d > kMaxDescriptorHijo) return rechazo;

  SistemaOperativo& so = sistema_activo();
  int64_t pid = so.w17b_iniciar17(*programa, argumentos, descriptores);
  if (pid <= 0) return resultado_proceso("iniciar", pid, pid);
  int64_t estado = so.w17b_esperar17(pid);
  // An exit status is not negative, so a negative answer is the wait's own failure.
  if (estado < 0) return resultado_proceso("esperar", pid, estado);
  return resultado_proceso("terminado", pid, estado);
}

}  // namespace servicios
