#pragma once

// Reservations: new, empty, private directories created under a private base
// with a name no other process holds; and the check that a directory is
// private. On Linux a private directory has permission bits exactly 0700 and
// belongs to the effective user; under the Windows rules every directory is.

#include <cstdint>
#include <string>
#include <string_view>

#include "servicios/valor_texto.h"

namespace servicios {

inline constexpr int64_t kIntentosReserva = 16;
inline constexpr size_t kMaxBaseReserva = 3700;

struct Reserva {
  // 0 while held; negative for a failed reservation, and -22 once released.
  int64_t codigo = 0;
  // The held directory (base + name + "/"); "" when none exists; after a
  // failed attempt whose directory could not be removed, that directory.
  std::string directorio;
  int64_t intentos = 0;  // names tried, 0 when refused before the first
  int64_t limpieza = 0;  // the failed removal of a failed attempt's directory
};

Reserva resultado_reserva(int64_t codigo, std::string directorio, int64_t intentos,
                          int64_t limpieza);

// "quivrena-" pid "-" clock "-" attempt, each in decimal.
std::string nombre_reserva(int64_t pid, int64_t reloj, int64_t intento);

// Reserves a directory under base (an absolute directory form ending with
// "/", at most 3,700 bytes) for the platform that the extension names
// (".exe" Windows, ".elf" Linux), trying up to 16 names made of the process
// id, the clock reading and the attempt number.
Reserva crear_reserva_en(ValorTexto base, std::string_view extension, int64_t pid, int64_t reloj);

// crear_reserva_en with the running platform, process id and clock; -50 on a
// platform that is none of the three.
Reserva crear_reserva(ValorTexto base);

// Removes the held, empty directory and marks the record released (codigo
// -22, directorio "") in place: 0, -22 for a record not held or a directory
// that fails the path check, or the removal's code (the record stays held).
int64_t liberar_reserva(Reserva& reserva, std::string_view extension);

// 0 when the path is an existing directory other than a root and, unless
// windows, private; -22 for a refused path, a root or no directory; the
// status code; -13 on Linux for other permission bits or another owner.
int64_t validar_directorio_privado(ValorTexto ruta, bool windows);

}  // namespace servicios
