#pragma once

// Comparing paths and making arguments absolute. Pure functions over the
// path rules.

#include <string>
#include <string_view>

#include "servicios/valor_texto.h"

namespace servicios {

inline constexpr size_t kMaxDirectorioServicios = 3801;

// The key under which paths compare: ASCII letters upper-cased under the
// Windows rules, the path itself under the Linux rules.
std::string clave_ruta(std::string_view ruta, bool windows);

// True when the key of the prefix is a byte prefix of the key of the path
// (a path lies under itself).
bool ruta_bajo(std::string_view ruta, std::string_view prefijo, bool windows);

// The absolute file form of an argument: an absolute argument as it stands, a
// relative one (leading "./" pairs dropped) joined to the base directory.
// "" when either is refused; the base is tested first.
std::string resolver_ruta(ValorTexto base, ValorTexto argumento, bool windows);

// Quick check of a directory form the library built: 2 to 3,801 bytes ending
// with "/", starting with a drive prefix (".exe") or "/" (".elf"), no NUL
// byte, no backslash (".exe"), no component empty, "." or "..". False for any
// other extension.
bool directorio_absoluto_valido(ValorTexto directorio, std::string_view extension);

}  // namespace servicios
