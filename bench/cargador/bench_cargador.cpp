// The module loader in process: cargar_modulo_v110 on the largest modules
// the limits allow, one of straight code (the module of bench_proceso) and
// one of loops, each loaded in turn in every round. Reports the best
// and the median time of a load and the median per instruction; the process's
// pages are made by the first rounds, so that the time is the loader's work.
//
//   build/bin/bench_cargador [repeticiones]

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/mediana.h"
#include "bench/proceso/modulo_recto.h"
#include "tests/comun/constructor_modulo.h"
#include "zovezodid/pcode/cargador.h"

namespace {

using bench::kGlobales;
using zovezodid::prueba::ConstructorModulo;
using zovezodid::prueba::CuerpoFuncion;

// Loops of twelve instructions, a global raised while a local stays below a
// limit: a conditional jump forward out of the loop and a jump back to its
// test; PUSH_NULO, POP pairs up to 50,000 instructions in all.
std::string modulo_con_bucles() {
  constexpr uint32_t kInstrucciones = 50000;
  ConstructorModulo m;
  for (uint32_t g = 0; g < kGlobales; ++g) m.global("g" + std::to_string(g));
  const uint32_t uno = m.entero(1);
  const uint32_t limite = m.entero(1000);
  CuerpoFuncion& p = m.principal();
  p.locales = 1;
  uint32_t n = 0;
  for (uint32_t k = 0; n + 12 <= kInstrucciones - 2; ++k, n += 12) {
    const std::string prueba = "p" + std::to_string(k), fin = "f" + std::to_string(k);
    p.etiqueta(prueba).op("LOAD_LOCAL", 0).op("PUSH_CONST", limite).op("LT").salto("JMP_FALSO", fin);
    p.op("LOAD_GLOBAL", k % kGlobales).op("PUSH_CONST", uno).op("ADD").op("STORE_GLOBAL", k % kGlobales).op("POP");
    p.salto("JMP", prueba).etiqueta(fin).op("PUSH_NULO").op("POP");
  }
  for (; n < kInstrucciones - 2; n += 2) p.op("PUSH_NULO").op("POP");
  p.op("PUSH_NULO").op("RET");
  return m.bytes();
}

struct Caso {
  const char* nombre;
  std::string bytes;
  uint32_t instrucciones = 0;
  std::vector<double> segundos;
};

using bench::mediana;

}  // namespace

int main(int argc, char** argv) {
  const int repeticiones = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  // Memory as zovezodid has it (main.cpp): freed blocks are kept for the
  // next allocations, so that a load is timed without fresh pages.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 512 << 20);
  std::vector<Caso> casos;
  casos.push_back(Caso{"recto", bench::modulo_recto().bytes(), 0, {}});
  casos.push_back(Caso{"con bucles", modulo_con_bucles(), 0, {}});
  for (int r = 0; r < repeticiones; ++r) {
    for (Caso& c : casos) {
      const auto inicio = std::chrono::steady_clock::now();
      const zovezodid::ModuloPcode m = zovezodid::cargar_modulo_v110(c.bytes);
      c.segundos.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count());
      c.instrucciones = m.num_instrucciones;
    }
  }
  std::printf("%d rondas\n", repeticiones);
  for (const Caso& c : casos) {
    const double med = mediana(c.segundos);
    std::printf("%-10s %u instrucciones, %zu bytes: mejor %7.1f us, mediana %7.1f us, %5.1f ns por instruccion\n",
                c.nombre, c.instrucciones, c.bytes.size(), *std::min_element(c.segundos.begin(), c.segundos.end()) * 1e6,
                med * 1e6, med / c.instrucciones * 1e9);
  }
  return 0;
}
