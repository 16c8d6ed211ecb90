#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "zovezodid/generador/bucle_traduccion.h"
#include "zovezodid/pcode/modulo.h"
#include "zovezodid/pe/simbolo_fijo.h"
#include "zovezodid/x64/buffer.h"
#include "zovezodid/x64/enlace_realbits.h"

// The one driver of the bootstrap stages. A stage is a row of the stage table
// (tabla_etapas.h); the driver runs the same steps for every row:
//   1 version, 2 text-to-real link, 3 limits, 4 plain buffer, 5 real
//   constants, 6 the code ahead of the start-up and the start-up, 7-8 the
//   functions and their instructions, 9 the runtime, 10 the fixed symbols,
//   11 assembly and the image.
namespace zovezodid {

using TraductorNativas = void (*)(BufferCodigo& buffer, int64_t a, int64_t ip, const EnlaceRealbits& enlace);
using EmisorRuntime = void (*)(BufferCodigo& buffer);

struct EtapaDriver {
  std::string nombre;  // "etapa1" ... "etapa5d"
  // Step 1: a version_menor outside version_minima to version_maxima fails
  // with mensaje_version; a negative version_maxima checks nothing.
  int64_t version_maxima;
  int64_t version_minima = std::numeric_limits<int64_t>::min();
  std::string mensaje_version;
  bool enlaza_realbits;  // step 2
  // Step 3: "limite de instrucciones o globales".
  uint32_t maximo_instrucciones;
  size_t maximo_globales;
  bool admite_reales;               // step 5: else "constante real no soportada"
  EmisorRuntime previo;             // step 6, ahead of the start-up; may be null
  void (*arranque)(BufferCodigo& buffer, int64_t globales);
  ReglasBucle bucle;                // steps 7 and 8
  TraductorNativas nativa;          // CALL_NATIVE
  std::vector<EmisorRuntime> runtime;  // step 9, in order
  std::vector<SimboloFijo> simbolos;   // step 10, in order
  std::string (*imagen)(std::string_view codigo_final);  // step 11
};

// The image of the module under the stage's row. From the link on the
// module may be extended in place; every fault ends the process.
std::string generar_etapa(const EtapaDriver& etapa, ModuloPcode& modulo);

}  // namespace zovezodid
