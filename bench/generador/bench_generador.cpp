// Translates the largest module the limits allow (50,000 instructions, 1,024
// globals) and reports translated instructions per second, in process, and
// the peak memory of build/bin/zovezodid translating the same module.
//
//   build/bin/bench_generador [repeticiones]

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/comun/constructor_modulo.h"
#include "zovezodid/generador/generar_windows_v110.h"
#include "zovezodid/pcode/cargador.h"

namespace {

using zovezodid::prueba::ConstructorModulo;
using zovezodid::prueba::CuerpoFuncion;

// Builds one module at the size limit and measures it in two ways. Its bytes are loaded once, and
// generar_windows_v110 then translates a copy of the result in each round, for a best and a mean
// time. The same bytes go to a temporary file that one child process translates, for its wall time
// and peak memory. The child's time also takes in process start and file access, so it is not
// comparable with the in-process figure.
constexpr uint32_t kInstrucciones = 50000;
constexpr uint32_t kGlobales = 1024;

// Blocks of twelve instructions that keep the stack height: a global updated
// with ADD, a comparison with a conditional jump and a printed cadena.
ConstructorModulo modulo_maximo() {
  ConstructorModulo m;
  for (uint32_t g = 0; g < kGlobales; ++g) m.global("g" + std::to_string(g));
  const uint32_t uno = m.entero(1);
  const uint32_t limite = m.entero(1000);
  const uint32_t texto = m.cadena("linea");
  CuerpoFuncion& p = m.principal();
  p.locales = 1;
  uint32_t n = 0;
  // With the limit at 49,992 this makes 4,166 blocks; the loop after it adds three pairs to reach
  // 49,998, and PUSH_NULO, RET close at exactly 50,000. The index wraps, so globals 0 to 69 are
  // updated five times and the rest four.
  for (uint32_t k = 0; n + 12 <= kInstrucciones - 8; ++k, n += 12) {
    const std::string despues = "b" + std::to_string(k);
    p.op("LOAD_GLOBAL", k % kGlobales).op("PUSH_CONST", uno).op("ADD").op("STORE_GLOBAL", k % kGlobales).op("POP");
    p.op("LOAD_LOCAL", 0).op("PUSH_CONST", limite).op("LT").salto("JMP_FALSO", despues);
    p.op("PUSH_CONST", texto).op("CALL_NATIVE", 0, 1).op("POP");
    // The label stands after the print's POP, so both ways out of the jump meet at the same stack
    // height.
    p.etiqueta(despues);
  }
  for (; n < kInstrucciones - 2; n += 2) p.op("PUSH_NULO").op("POP");
  p.op("PUSH_NULO").op("RET");
  return m;
}

// Peak resident memory in KiB and wall time of zovezodid on the module file.
bool medir_zovezodid(const std::string& zpc, long& pico_kib, double& segundos) {
  const std::string exe = zpc + ".exe";
  const auto inicio = std::chrono::steady_clock::now();
  const pid_t hijo = fork();
  if (hijo < 0) return false;
  if (hijo == 0) {
    execl(ZOVEZODID, ZOVEZODID, zpc.c_str(), exe.c_str(), static_cast<char*>(nullptr));
    // Reached only when execl fails. _exit leaves the stdio buffers copied from the parent
    // unflushed, so no output is printed twice, and status 127 makes the parent return false.
    _exit(127);
  }
  int estado = 0;
  struct rusage uso {};
  if (wait4(hijo, &estado, 0, &uso) != hijo) return false;
  segundos = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
  pico_kib = uso.ru_maxrss;
  std::remove(exe.c_str());
  return WIFEXITED(estado) && WEXITSTATUS(estado) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int repeticiones = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  const std::string zpc = modulo_maximo().bytes();
  const zovezodid::ModuloPcode modulo = zovezodid::cargar_modulo_v110(zpc);
  std::printf("modulo: %u instrucciones, %zu globales, %zu bytes\n", modulo.num_instrucciones,
              modulo.globales.size(), zpc.size());

  double mejor = 1e30, total = 0;
  size_t tamano = 0;
  for (int r = 0; r < repeticiones; ++r) {
    // Copied before the clock starts, so that each round translates the module as loaded and the
    // copy costs no measured time.
    zovezodid::ModuloPcode copia = modulo;
    const auto inicio = std::chrono::steady_clock::now();
    const std::string imagen = zovezodid::generar_windows_v110(copia, false);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
    tamano = imagen.size();
    mejor = std::min(mejor, s);
    total += s;
  }
  std::printf("generar_windows_v110: mejor %.2f ms, media %.2f ms en %d repeticiones; imagen de %zu bytes\n",
              mejor * 1e3, total / repeticiones * 1e3, repeticiones, tamano);
  // At 50,000 instructions, 5 M per second means 10 ms a translation.
  std::printf("  %.2f M instrucciones/s (mejor), %.2f M instrucciones/s (media)  [objetivo >= 5]\n",
              modulo.num_instrucciones / mejor / 1e6, modulo.num_instrucciones / (total / repeticiones) / 1e6);

  char plantilla[] = "/tmp/bench-generador-XXXXXX";
  const int fd = mkstemp(plantilla);
  if (fd < 0) return 1;
  close(fd);
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // child opens it.
  std::ofstream(plantilla, std::ios::binary).write(zpc.data(), static_cast<std::streamsize>(zpc.size()));
  long pico = 0;
  double segundos = 0;
  const bool bien = medir_zovezodid(plantilla, pico, segundos);
  std::remove(plantilla);
  if (!bien) {
    std::printf("zovezodid: fallo al traducir el modulo\n");
    return 1;
  }
  std::printf("zovezodid: %.1f ms, memoria pico %.1f MiB  [objetivo < 64]\n", segundos * 1e3, pico / 1024.0);
  return 0;
}
