#include "servicios/consola.h"

#include <cstdint>
#include <string>

#include "servicios/fatal.h"
#include "servicios/sistema_operativo.h"

namespace servicios {

namespace {

constexpr int64_t kSalidaEstandar = 1;
constexpr int64_t kErrorEstandar = 2;

// The whole line in one write; anything less ends the process.
void escribir_linea(int64_t descriptor, std::string_view inicio, std::string_view texto) {
  std::string linea;
  linea.reserve(inicio.size() + texto.size() + 1);
  linea.append(inicio).append(texto).push_back('\n');
  if (sistema_activo().w15c_escribir(descriptor, linea) != static_cast<int64_t>(linea.size()))
    fatal();
}

}  // namespace

void xh_print(std::string_view texto) { escribir_linea(kSalidaEstandar, "", texto); }

void wsys_fail(std::string_view mensaje) {
  // The message ends at its first 0 byte.
  escribir_linea(kErrorEstandar, "Quivrena: error de ejecucion: ", mensaje.substr(0, mensaje.find('\0')));
  fatal();
}

}  // namespace servicios
