#pragma once

// The path rules as the fuzz targets check them: written from the rules
// themselves (the table of what a path may hold, its forms, its key), apart
// from the library they check, and slower where that reads more plainly.

#include <string>
#include <string_view>

namespace fuzz {

// The directory form the rules make of a path from outside (devices
// refused under the Windows rules): the path with every backslash turned
// into "/" (Windows) and one "/" appended when it does not end with one;
// "" when a rule refuses it.
std::string directorio_segun_reglas(std::string_view ruta, bool windows);

// The file form: the directory form without its final "/", for a path that
// does not end with a separator and is no root; "" when refused.
std::string archivo_segun_reglas(std::string_view ruta, bool windows);

// "/", or under the Windows rules a drive letter, ":" and "/".
bool es_raiz_segun_reglas(std::string_view directorio, bool windows);

// The comparison key: ASCII letters upper-cased under the Windows rules.
std::string clave_segun_reglas(std::string_view ruta, bool windows);

// True when the key of `prefijo` begins the key of `ruta`, equal keys included.
bool bajo_segun_reglas(std::string_view ruta, std::string_view prefijo, bool windows);

// True when the components of one directory form, compared by key, begin
// those of the other: one tree lies in the other, equal trees included.
bool arboles_solapados(std::string_view a, std::string_view b, bool windows);

}  // namespace fuzz
