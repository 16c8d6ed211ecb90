/*
 * Puts the two path arguments into directory form and answers text questions about them and about
 * the digest arguments. The functions on the destination count on the trailing slash that
 * normalizar_rutas leaves.
 */
#include "instalador/comprobaciones.h"

#include <algorithm>

#include "servicios/claves_ruta.h"
#include "servicios/rutas.h"

namespace instalador {

namespace {

bool digito_hex_minuscula(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

}  // namespace

std::optional<RutasInstalacion> normalizar_rutas(servicios::ValorTexto origen,
                                                 servicios::ValorTexto destino, bool windows) {
  RutasInstalacion r{servicios::validar_ruta(origen, windows, false),
                     servicios::validar_ruta(destino, windows, false)};
  if (r.origen.empty() || r.destino.empty() || servicios::es_raiz(r.destino, windows) ||
      r.destino.size() > kMaxRutaInstalacion || r.origen.size() > kMaxRutaInstalacion)
    return std::nullopt;
  return r;
}

bool rutas_solapadas(std::string_view origen, std::string_view destino, bool windows) {
  return servicios::ruta_bajo(destino, origen, windows) ||
         servicios::ruta_bajo(origen, destino, windows);
}

bool es_huella_sha256(servicios::ValorTexto texto) {
  // A null text fails before it is dereferenced, and an uppercase digest is refused.
  return texto && texto->size() == 64 && std::all_of(texto->begin(), texto->end(), digito_hex_minuscula);
}

std::string raiz_instalacion(std::string_view destino) {
  return std::string(servicios::sin_barra_final(destino));
}

std::string padre_instalacion(std::string_view destino) {
  std::string raiz = raiz_instalacion(destino);
  // For /srv/q/ the root is /srv/q, its last slash is at index 4, and the first five characters,
  // /srv/, are kept.
  return raiz.substr(0, raiz.rfind('/') + 1);
}

}  // namespace instalador
