/*
 * Checks the arguments of a call against the contract, ends the process through fatal() on a
 * breach, and only then hands over to the hacer_* override of the layer in use. Operations that
 * stop in an abandoned run ask codigo_abandono() after those checks, so a bad argument is fatal
 * there too. The layer in use is one process-wide pointer that SistemaEnUso objects replace and
 * restore like a stack.
 */
#include "servicios/sistema_operativo.h"

#include "comun/textos.h"
#include "servicios/abandono.h"
#include "servicios/fatal.h"
#include "servicios/sistema_linux.h"
#include "servicios/utf8.h"

namespace servicios {

namespace {

// Answers the same view it was given, so the check can wrap an argument inside a call; nothing is
// copied.
std::string_view ruta_de_contrato(std::string_view ruta) {
  if (!comun::ruta_de_sistema(ruta)) fatal();
  return ruta;
}

SistemaOperativo* activo = nullptr;

}  // namespace

Resultado<std::string> SistemaOperativo::w16d_sistema(int64_t n) {
  if (n < 0 || n > 4) fatal();
  return hacer_w16d_sistema(n);
}

std::optional<std::string> SistemaOperativo::w16b_entorno(std::string_view nombre) {
  if (nombre.empty() || !comun::texto_de_sistema(nombre) || nombre.find('=') != std::string_view::npos)
    fatal();
  auto valor = hacer_w16b_entorno(nombre);
  // The layer's answer is checked too: a value of exactly kMaxEntorno bytes passes, one byte more
  // or invalid UTF-8 is fatal. An unset variable skips the check and stays nullopt.
  if (valor && (valor->size() > kMaxEntorno || !utf8_valido(*valor))) fatal();
  return valor;
}

Resultado<std::string> SistemaOperativo::w16c_cwd() { return hacer_w16c_cwd(); }

int64_t SistemaOperativo::w16a_monotonico() { return hacer_w16a_monotonico(); }

int64_t SistemaOperativo::w17a_pid() { return hacer_w17a_pid(); }

int64_t SistemaOperativo::w13_fs_22(std::string_view ruta) {
  ruta_de_contrato(ruta);
  if (int64_t a = codigo_abandono(); a != 0) return a;
  return hacer_w13_fs_22(ruta);
}

int64_t SistemaOperativo::w13_fs_23(std::string_view ruta) {
  return hacer_w13_fs_23(ruta_de_contrato(ruta));
}

int64_t SistemaOperativo::w13_fs_24(std::string_view ruta) {
  return hacer_w13_fs_24(ruta_de_contrato(ruta));
}

Resultado<EstadoArchivo> SistemaOperativo::w14b_estado(std::string_view ruta) {
  return hacer_w14b_estado(ruta_de_contrato(ruta));
}

Resultado<std::vector<std::string>> SistemaOperativo::w14c_listar(std::string_view ruta) {
  return hacer_w14c_listar(ruta_de_contrato(ruta));
}

int64_t SistemaOperativo::w110n_permisos_ruta(std::string_view ruta, int64_t modo) {
  if (modo < 0 || modo > 0xFFF) fatal();
  ruta_de_contrato(ruta);
  if (int64_t a = codigo_abandono(); a != 0) return a;
  return hacer_w110n_permisos_ruta(ruta, modo);
}

int64_t SistemaOperativo::w15b_abrir(std::string_view ruta, int64_t modo) {
  if (modo < 0 || modo > 4) fatal();
  ruta_de_contrato(ruta);
  if (int64_t a = codigo_abandono(); a != 0) return a;
  return hacer_w15b_abrir(ruta, modo);
}

int64_t SistemaOperativo::w15b_cerrar(int64_t descriptor) {
  if (descriptor < 0 || descriptor > 2147483647) fatal();
  return hacer_w15b_cerrar(descriptor);
}

Resultado<std::string> SistemaOperativo::w15c_leer(int64_t descriptor, int64_t maximo) {
  if (maximo < 0 || maximo > kMaxLectura) fatal();
  if (int64_t a = codigo_abandono(); a != 0) return {.codigo = a};
  return hacer_w15c_leer(descriptor, maximo);
}

int64_t SistemaOperativo::w15c_escribir(int64_t descriptor, std::string_view datos) {
  return hacer_w15c_escribir(descriptor, datos);
}

int64_t SistemaOperativo::w15d_sincronizar(int64_t descriptor) {
  if (int64_t a = codigo_abandono(); a != 0) return a;
  return hacer_w15d_sincronizar(descriptor);
}

int64_t SistemaOperativo::w17b_iniciar17(std::string_view programa,
                                         const std::vector<std::string>& argumentos,
                                         const Descriptores& descriptores) {
  for (int64_t d : descriptores)
    if (d < -1 || d > kMaxDescriptorHijo) fatal();
  if (argumentos.size() > kMaxArgumentosHijo || !comun::ruta_de_sistema(programa)) fatal();
  // Each text counts one byte more than its length: a 9-byte program with arguments of 3 and 5
  // bytes makes 10 + 4 + 6 = 20. The sum cannot overflow, because the number of arguments was
  // limited above.
  int64_t total = static_cast<int64_t>(programa.size()) + 1;
  for (const auto& a : argumentos) {
    if (!comun::texto_de_sistema(a)) fatal();
    total += static_cast<int64_t>(a.size()) + 1;
  }
  if (total > kMaxTotalHijo) fatal();
  if (int64_t a = codigo_abandono(); a != 0) return a;
  return hacer_w17b_iniciar17(programa, argumentos, descriptores);
}

int64_t SistemaOperativo::w17b_esperar17(int64_t pid) {
  // Zero and negative ids stop here; a Unix wait call would take them to mean a group of children.
  if (pid < 1 || pid > 4294967295) fatal();
  return hacer_w17b_esperar17(pid);
}

SistemaOperativo& sistema_activo() {
  // Built on the first call, even when another layer is active then.
  static SistemaLinux linux_real;
  return activo ? *activo : linux_real;
}

// Saves the previous layer before replacing it and keeps only an address, so `sistema` must
// outlive this object. Nested objects must end in reverse order, or a later destructor puts back a
// layer whose turn is over.
SistemaEnUso::SistemaEnUso(SistemaOperativo& sistema) : anterior_(activo) { activo = &sistema; }

SistemaEnUso::~SistemaEnUso() { activo = anterior_; }

}  // namespace servicios
