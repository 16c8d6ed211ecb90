/*
 * Sends the text to the standard descriptors through the active layer. Both functions use one
 * helper that compares the count written with the full length, so a short write stops the process
 * and is not continued.
 */
#include "servicios/salida.h"

#include <string>

#include "servicios/fatal.h"
#include "servicios/sistema_operativo.h"

namespace servicios {

namespace {

constexpr int64_t kSalidaEstandar = 1;
constexpr int64_t kErrorEstandar = 2;
constexpr std::string_view kPrefijoFallo = "Quivrena: error de ejecucion: ";

void escribir_entero(int64_t descriptor, std::string_view parte) {
  if (parte.empty()) return;
  if (sistema_activo().w15c_escribir(descriptor, parte) != static_cast<int64_t>(parte.size()))
    fatal();
}

}  // namespace

void xh_print(std::string_view texto) {
  std::string linea(texto);
  linea += '\n';
  escribir_entero(kSalidaEstandar, linea);
}

void wsys_fail(std::string_view mensaje) {
  // Without a 0 byte, find gives npos and substr keeps the whole message.
  mensaje = mensaje.substr(0, mensaje.find('\0'));
  escribir_entero(kErrorEstandar, kPrefijoFallo);
  escribir_entero(kErrorEstandar, mensaje);
  escribir_entero(kErrorEstandar, "\n");
  fatal();  // status 1, the line is out
}

}  // namespace servicios
