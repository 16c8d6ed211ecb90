#pragma once

// Codes of the services library, as `codigo` and `limpieza` carry them, and
// the fixed codes of the operating-system layer. Other negative codes are
// minus the system's error number, passed on unchanged.

#include <cstdint>

namespace servicios {

inline constexpr int64_t kExito = 0;
inline constexpr int64_t kDigestDistinto = -1;
// A child ended with 0 without its output, the verifier's log is not the
// accepted text, or a write reported 0 bytes or more than it was given.
inline constexpr int64_t kSalidaIncorrecta = -5;
// Linux: a private directory not 0700, or the installed publisher not 0500.
inline constexpr int64_t kModoIncorrecto = -13;
// Clean-up refused: a child's wait failed and it may still run.
inline constexpr int64_t kHijoEnEspera = -16;
// `compilar` or `construir` and no publication rule covers the output.
inline constexpr int64_t kSinReglaDePublicacion = -18;
// A value of the wrong kind or beyond a limit, a refused path or a root.
inline constexpr int64_t kEntradaInvalida = -22;
inline constexpr int64_t kPlataformaNoSoportada = -50;
// A directory or file of that name exists: Linux, and the two Windows codes.
inline constexpr int64_t kYaExiste = -17;
inline constexpr int64_t kYaExisteWindows = -183;
inline constexpr int64_t kArchivoExisteWindows = -80;
// A missing path: the same number on Linux and on Windows.
inline constexpr int64_t kNoExiste = -2;
// A run abandoned (abandono.h) by a signal, as an interrupted call (EINTR),
// or because memory ran out (ENOMEM).
inline constexpr int64_t kInterrumpido = -4;
inline constexpr int64_t kSinMemoria = -12;

// Fixed codes of the operating-system layer.
inline constexpr int64_t kTablaLlena = -4;               // no free descriptor or child entry
inline constexpr int64_t kDescriptorInvalido = -6;       // not open, or no child held by that id
inline constexpr int64_t kNoEsArchivoNiDirectorio = -50;  // a link, a device, a FIFO ...
inline constexpr int64_t kNoEsArchivoRegular = -50;       // what was opened is no regular file
inline constexpr int64_t kDemasiadosNombres = -75;        // a listing of more than 4096 names
inline constexpr int64_t kDirectorioActualLargo = -122;   // a current directory past 4,095 bytes
inline constexpr int64_t kLineaDeOrdenesLarga = -206;     // a command line past 32,767 units

}  // namespace servicios
