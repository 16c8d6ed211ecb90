#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "zovezodid/etapas/imagenes_etapas.h"
#include "zovezodid/generador/traducir_instruccion.h"
#include "zovezodid/pcode/modulo.h"
#include "zovezodid/pe/simbolo_fijo.h"
#include "zovezodid/x64/buffer.h"
#include "zovezodid/x64/enlace_realbits.h"

// The one driver of the bootstrap stages. A stage is a row of the stage table
// (tabla_etapas.h) and names its target (Windows or Linux), which supplies
// what the operating system changes; the driver runs the same steps for
// every row:
//   1 version, 2 text-to-real link, 3 limits, 4 plain buffer, 5 real
//   constants, 6 the MXCSR record and the start-up, 7-8 the functions and
//   their instructions, 9 the runtime, 10 the fixed symbols, 11 assembly and
//   the image.
namespace zovezodid {

using TraductorNativas = void (*)(BufferCodigo& buffer, int64_t a, int64_t ip, const EnlaceRealbits& enlace);
using EmisorRuntime = void (*)(BufferCodigo& buffer);

// What a program's start-up sets up besides its stack.
enum class MemoriaEtapa : uint8_t {
  pila,            // nothing (stage 1)
  heap_lineal,     // a bump allocator in r12 (stage 2)
  heap_colectado,  // the collected heap and its context words (stages 3 on)
};
inline constexpr size_t kMemoriasEtapa = 3;

// The runtime families after the base runtime, which every stage emits first.
enum class FamiliaEtapa : uint8_t {
  heap_lineal,  // the stage-2 value runtime
  heap_etapa3,
  heap_etapa4,
  heap_etapa5,
  xio,          // whole-file natives 10 and 11
  args,         // natives 12 and 14
  linea_ruta,   // natives 13 and 21
};
inline constexpr size_t kFamiliasEtapa = 7;

struct EtapaDriver;

// The start-up of one MemoriaEtapa and the prologue and stack guard that go
// with it.
struct ArranqueObjetivo {
  void (*arranque)(BufferCodigo& buffer, int64_t globales);
  void (*prologo)(BufferCodigo& buffer, int64_t parametros, int64_t locales, int64_t indice);
  void (*guarda)(BufferCodigo& buffer);
};

// A target of the stage drivers: what the operating system changes.
struct ObjetivoEtapas {
  bool comprueba_version;                                  // step 1
  std::array<ArranqueObjetivo, kMemoriasEtapa> arranques;  // steps 6 to 8, by MemoriaEtapa
  EmisorRuntime base;                                      // step 9, first
  std::array<EmisorRuntime, kFamiliasEtapa> familias;      // by FamiliaEtapa; null: none here
  std::vector<SimboloFijo> (*simbolos)(const EtapaDriver& etapa);               // step 10
  std::string (*imagen)(const EtapaDriver& etapa, std::string_view codigo_final);  // step 11
};

struct EtapaDriver {
  std::string nombre;  // "etapa1" ... "etapa5d", "linux_etapa1" ... "linux_etapa5b"
  const ObjetivoEtapas* objetivo;
  // Step 1, where the target checks it: a version_menor outside
  // version_minima to version_maxima fails with mensaje_version.
  int64_t version_maxima;
  int64_t version_minima = std::numeric_limits<int64_t>::min();
  std::string mensaje_version;
  bool enlaza_realbits;  // step 2
  // Step 3: "limite de instrucciones o globales".
  uint32_t maximo_instrucciones;
  size_t maximo_globales;
  bool admite_reales;    // step 5: else "constante real no soportada"
  bool mxcsr;            // step 6: the MXCSR record ahead of the start-up
  MemoriaEtapa memoria;  // step 6, and the prologue and guard of steps 7 and 8
  // Steps 7 and 8.
  int64_t maximo_locales;  // more: "limite de locales"
  bool puntos_seguros;     // call xg_gc before the opcodes of punto_seguro
  Operadores operadores;
  TraductorNativas nativa;             // CALL_NATIVE
  std::vector<FamiliaEtapa> runtime;   // step 9, in order after the base runtime
  const DisposicionEtapa* disposicion;  // the Windows image's layout: its symbols and builder
};

// The image of the module under the stage's row. From the link on the
// module may be extended in place; every fault ends the process.
std::string generar_etapa(const EtapaDriver& etapa, ModuloPcode& modulo);

}  // namespace zovezodid
