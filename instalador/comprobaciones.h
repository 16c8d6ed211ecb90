#pragma once

// The checks the installer makes of its arguments before it looks at the
// disk. Pure functions; the Windows flag chooses the path rules.

#include <optional>
#include <string>
#include <string_view>

#include "servicios/valor_texto.h"

namespace instalador {

// Longest normalised ORIGEN or DESTINO, its trailing "/" included.
inline constexpr size_t kMaxRutaInstalacion = 3500;

// ORIGEN and DESTINO in directory form, each ending with "/".
struct RutasInstalacion {
  std::string origen;
  std::string destino;
};

// Both paths through the directory rules of the services library; nullopt
// when either is refused, either is longer than kMaxRutaInstalacion, or
// DESTINO is a root. ORIGEN may be a root: no DESTINO can then avoid lying
// under it.
std::optional<RutasInstalacion> normalizar_rutas(servicios::ValorTexto origen,
                                                 servicios::ValorTexto destino, bool windows);

// True when either path lies under the other, equal paths included; compared
// as text under the keys of the path rules, no link resolved.
bool rutas_solapadas(std::string_view origen, std::string_view destino, bool windows);

// True only for exactly 64 bytes of "0" to "9" and "a" to "f".
bool es_huella_sha256(servicios::ValorTexto texto);

// The installation root: DESTINO without its trailing "/".
std::string raiz_instalacion(std::string_view destino);

// The directory the root is created in: the root up to and including its
// last "/" (/srv/q/ gives /srv/, C:/srv/q/ gives C:/srv/).
std::string padre_instalacion(std::string_view destino);

}  // namespace instalador
