#include "servicios/reservas.h"

#include "servicios/claves_ruta.h"
#include "servicios/codigos.h"
#include "servicios/copia.h"
#include "servicios/plataforma.h"
#include "servicios/rutas.h"
#include "servicios/sistema_operativo.h"

namespace servicios {

namespace {

// 0 when the status shows a directory private to the effective user: bits
// exactly 0700 and, what the bits alone cannot show, the user as its owner;
// -13 otherwise. The kind is the caller's to test.
int64_t privado(const EstadoArchivo& e) {
  return (e.modo & kBitsPermiso) == kModoDirectorioPrivado && e.propio ? 0 : kModoIncorrecto;
}

// Status check of a directory that must be private: the status code, -22
// for another kind, and on Linux the code of privado().
int64_t comprobar_privado(std::string_view directorio, bool windows) {
  Resultado<EstadoArchivo> e = sistema_activo().w14b_estado(directorio);
  if (!e.ok()) return e.codigo;
  if ((e.valor.modo & kTipoArchivo) != kTipoDirectorio) return kEntradaInvalida;
  return windows ? 0 : privado(e.valor);
}

bool nombre_existente(int64_t codigo, bool windows) {
  return windows ? codigo == kYaExisteWindows || codigo == kArchivoExisteWindows
                 : codigo == kYaExiste;
}

// The new candidate on Linux: mode 0700, then it must read as a private
// directory (-13 for another kind too).
int64_t asegurar_candidato(const std::string& candidato) {
  SistemaOperativo& so = sistema_activo();
  int64_t r = so.w110n_permisos_ruta(candidato, kModoDirectorioPrivado);
  if (r != 0) return r;
  Resultado<EstadoArchivo> e = so.w14b_estado(candidato);
  if (!e.ok()) return e.codigo;
  if ((e.valor.modo & kTipoArchivo) != kTipoDirectorio) return kModoIncorrecto;
  return privado(e.valor);
}

}  // namespace

Reserva resultado_reserva(int64_t codigo, std::string directorio, int64_t intentos,
                          int64_t limpieza) {
  return Reserva{codigo, std::move(directorio), intentos, limpieza};
}

std::string nombre_reserva(int64_t pid, int64_t reloj, int64_t intento) {
  return "quivrena-" + std::to_string(pid) + "-" + std::to_string(reloj) + "-" +
         std::to_string(intento);
}

Reserva crear_reserva_en(ValorTexto base, std::string_view extension, int64_t pid, int64_t reloj) {
  if (!directorio_absoluto_valido(base, extension) || base->size() > kMaxBaseReserva || pid <= 0 ||
      reloj < 0)
    return resultado_reserva(kEntradaInvalida, "", 0, 0);
  bool windows = extension == ".exe";
  int64_t r = comprobar_privado(sin_barra_final(*base), windows);
  if (r != 0) return resultado_reserva(r, "", 0, 0);

  SistemaOperativo& so = sistema_activo();
  for (int64_t intento = 0; intento < kIntentosReserva; ++intento) {
    std::string candidato = std::string(*base) + nombre_reserva(pid, reloj, intento);
    r = so.w13_fs_22(candidato);
    if (r == 0) {
      if (!windows) r = asegurar_candidato(candidato);
      if (r == 0) return resultado_reserva(0, candidato + "/", intento + 1, 0);
      int64_t retirada = so.w13_fs_24(candidato);
      return resultado_reserva(r, retirada == 0 ? "" : candidato + "/", intento + 1, retirada);
    }
    if (!nombre_existente(r, windows)) return resultado_reserva(r, "", intento + 1, 0);
  }
  return resultado_reserva(r, "", kIntentosReserva, 0);
}

Reserva crear_reserva(ValorTexto base) {
  std::string plataforma = plataforma_actual();
  if (plataforma.empty()) return resultado_reserva(kPlataformaNoSoportada, "", 0, 0);
  SistemaOperativo& so = sistema_activo();
  int64_t pid = so.w17a_pid();
  int64_t reloj = so.w16a_monotonico();
  return crear_reserva_en(base, extension_de(plataforma), pid, reloj);
}

int64_t liberar_reserva(Reserva& reserva, std::string_view extension) {
  if (reserva.codigo != 0 || !directorio_absoluto_valido(reserva.directorio, extension))
    return kEntradaInvalida;
  int64_t r = sistema_activo().w13_fs_24(sin_barra_final(reserva.directorio));
  if (r != 0) return r;
  reserva.codigo = kEntradaInvalida;
  reserva.directorio.clear();
  return 0;
}

int64_t validar_directorio_privado(ValorTexto ruta, bool windows) {
  std::string d = validar_ruta(ruta, windows, false);
  if (d.empty() || es_raiz(d, windows)) return kEntradaInvalida;
  return comprobar_privado(sin_barra_final(d), windows);
}

}  // namespace servicios
