#pragma once

// The tool catalogue: which tool files an installation tree holds for each
// platform, the digest each must have, and where they lie under a root.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "servicios/valor_texto.h"

namespace servicios {

// One catalogued file: its name in the tool directory and its expected digest.
struct EntradaCatalogo {
  std::string nombre;
  std::string digesto;
};

// True when a computed digest equals the expected one byte for byte; an empty
// expected digest never matches.
bool coincide_digesto(std::string_view calculado, std::string_view esperado);

// A new list of the platform's catalogue entries in catalogue order: four on
// each Linux platform, six on "windows-x86_64"; empty for any other value.
std::vector<EntradaCatalogo> catalogo_herramientas(ValorTexto plataforma);

// "publicador.exe" on "windows-x86_64", "publicador.elf" on any other.
std::string nombre_publicador(std::string_view plataforma);

// The expected digest of the platform's publisher program, "" for a value
// that is not one of the three platforms.
std::string huella_publicador(ValorTexto plataforma);

inline constexpr std::string_view kErrorPlataformaNoSoportada = "plataforma no soportada";
inline constexpr std::string_view kErrorRaizNoAdmitida = "raiz no admitida";

// The tools of an installation root. When `error` is not "" only
// `plataforma` ("" when unsupported) and `archivos` (empty) are filled.
// A record with just `error` "", `plataforma`, `directorio` and `archivos`
// serves as the input of preparar_herramientas for other sets of files.
struct Herramientas {
  std::string error;
  std::string plataforma;
  std::vector<EntradaCatalogo> archivos;
  std::string raiz;        // normalised, ending with "/"
  std::string directorio;  // the tool directory, ending with "/"
  std::string extension;   // ".elf" or ".exe"
  std::string compilador;
  std::string verificador;
  std::string nativizador;
};

// Resolves the tools of a root for the system name and machine that
// w16d_sistema gives for 0 and 4. Looks at nothing on the disk.
Herramientas resolver_herramientas(ValorTexto raiz, ValorTexto sistema, ValorTexto maquina);

struct VerificacionHerramientas {
  bool ok = false;
  std::string archivo;  // the name at which the check stopped, else ""
  int64_t codigo = 0;   // 0, -1 for a differing digest, or the hash's code
  int64_t verificados = 0;
};

// Hashes every catalogued file of the tool directory in catalogue order,
// stopping at the first that cannot be hashed or differs. A record with an
// error gives ok false with codigo 0.
VerificacionHerramientas verificar_herramientas(const Herramientas& herramientas);

}  // namespace servicios
