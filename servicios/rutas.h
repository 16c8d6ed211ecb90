#pragma once

// Path rules of the services library, the Windows and the Linux set, chosen
// by a flag. Paths are 1 to 3,800 bytes with "/" as the only separator in
// every result; a directory form ends with "/", a file form does not and is
// never a root ("/", or a drive letter, ":" and "/"). A refused path is "".

#include <string>
#include <string_view>

#include "servicios/valor_texto.h"

namespace servicios {

inline constexpr size_t kMaxRutaServicios = 3800;

// The directory form of an absolute path: under the Windows rules with every
// backslash turned into "/", and with one "/" appended when it has none at
// the end.
std::string normalizar_directorio(ValorTexto ruta, bool windows);

// The file form of an absolute path: not ending with a separator, not a root.
std::string normalizar_archivo(ValorTexto ruta, bool windows);

// The directory form (archivo false) or the file form (archivo true) of a
// path from outside; under the Windows rules no component may name a device.
std::string validar_ruta(ValorTexto ruta, bool windows, bool archivo);

// True for a root: "/", or under the Windows rules any 3-byte directory form
// (a drive letter, ":" and "/").
bool es_raiz(std::string_view directorio, bool windows);

// A directory form without its final "/", as the layer's operations take it;
// a text that does not end with "/" unchanged.
std::string_view sin_barra_final(std::string_view directorio);

// True when the component names a Windows device (CON, PRN, AUX, NUL, CONIN$,
// CONOUT$, COM1 to COM9, LPT1 to LPT9 and the superscript digits one to
// three), whatever follows a "." and whatever the case.
bool nombre_reservado_windows(std::string_view componente);

// The text with the bytes a to z upper-cased, every other byte unchanged.
std::string mayusculas_ascii(std::string_view texto);

}  // namespace servicios
