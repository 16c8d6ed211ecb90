#include "zovezodid/generador/bucle_traduccion.h"

#include <string>

#include "zovezodid/pe/cabeceras.h"
#include "zovezodid/runtime/realbits.h"

namespace zovezodid {

namespace {

using namespace std::string_literals;

constexpr uint32_t kMaximoInstrucciones = 50000;
constexpr size_t kMaximoGlobales = 1024;

// Room for what a module of n instructions typically needs, so that the
// lists do not grow step by step; the code keeps room for the image's
// headers in front of it.
void reservar(BufferCodigo& b, uint32_t n) {
  const size_t instrucciones = n;
  b.partes.reserve(48 * instrucciones + 65536, static_cast<size_t>(pe::kTamanoCabeceras));
  b.parches.reserve(3 * instrucciones + 2048);
  // One label per instruction and about as many local labels.
  b.etiquetas.reservar_registro(instrucciones, instrucciones + 4096);
}

}  // namespace

void iniciar_traduccion(ModuloPcode& modulo, BufferCodigo& buffer, EnlaceRealbits& enlace) {
  enlace = enlazar_realbits(modulo);
  if (modulo.num_instrucciones > kMaximoInstrucciones || modulo.globales.size() > kMaximoGlobales)
    fallar_backend("limite de instrucciones o globales");

  buffer = nuevo_buffer_codigo_disperso();
  reservar(buffer, modulo.num_instrucciones);
  x64_mxcsr(buffer);
  arranque_windows(buffer, static_cast<int64_t>(modulo.globales.size()));
}

}  // namespace zovezodid
