// One cold zovezodid process per run on a module of 49,992 instructions
// (1,024 globals, 9,998 updates of a global), beside tcc compiling the same
// work written in C to an executable; best of several runs of each,
// interleaved, with the peak resident memory of the child.
//
//   build/bin/bench_proceso [repeticiones [zovezodid]]

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/comun/constructor_modulo.h"

namespace {

using zovezodid::prueba::ConstructorModulo;
using zovezodid::prueba::CuerpoFuncion;

constexpr uint32_t kGlobales = 1024;
constexpr uint32_t kSentencias = 9998;

// Global j % 1024 gets constant j % 7 added, 9,998 times: five instructions
// each, then PUSH_NULO, RET.
ConstructorModulo modulo() {
  ConstructorModulo m;
  for (uint32_t g = 0; g < kGlobales; ++g) m.global("g" + std::to_string(g));
  std::vector<uint32_t> constantes;
  for (int c = 1; c <= 7; ++c) constantes.push_back(m.entero(c));
  CuerpoFuncion& p = m.principal();
  for (uint32_t j = 0; j < kSentencias; ++j) {
    const uint32_t g = j % kGlobales;
    p.op("LOAD_GLOBAL", g).op("PUSH_CONST", constantes[j % 7]).op("ADD").op("STORE_GLOBAL", g).op("POP");
  }
  p.op("PUSH_NULO").op("RET");
  return m;
}

std::string programa_c() {
  std::string c = "long g[" + std::to_string(kGlobales) + "];\nint main(void) {\n";
  for (uint32_t j = 0; j < kSentencias; ++j) {
    const std::string gj = "g[" + std::to_string(j % kGlobales) + "]";
    c += "  " + gj + " = " + gj + " + " + std::to_string(j % 7 + 1) + ";\n";
  }
  return c + "  return 0;\n}\n";
}

struct Medida {
  double segundos = 1e30;
  long pico_kib = 0;
};

// Runs the program once; keeps the best time and the peak memory of that run.
bool medir(const std::vector<std::string>& orden, Medida& m) {
  std::vector<char*> argv;
  for (const std::string& a : orden) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const auto inicio = std::chrono::steady_clock::now();
  const pid_t hijo = fork();
  if (hijo < 0) return false;
  if (hijo == 0) {
    execv(argv[0], argv.data());
    _exit(127);
  }
  int estado = 0;
  struct rusage uso {};
  if (wait4(hijo, &estado, 0, &uso) != hijo) return false;
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
  if (s < m.segundos) m.segundos = s;
  m.pico_kib = std::max(m.pico_kib, uso.ru_maxrss);
  return WIFEXITED(estado) && WEXITSTATUS(estado) == 0;
}

bool escribir(const std::string& ruta, const std::string& datos) {
  std::ofstream f(ruta, std::ios::binary);
  f.write(datos.data(), static_cast<std::streamsize>(datos.size()));
  return static_cast<bool>(f);
}

}  // namespace

int main(int argc, char** argv) {
  const int repeticiones = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
  const std::string zovezodid = argc > 2 ? argv[2] : ZOVEZODID;
  char plantilla[] = "/tmp/bench-proceso-XXXXXX";
  if (!mkdtemp(plantilla)) return 1;
  const std::string dir = plantilla;
  const uint32_t instrucciones = kSentencias * 5 + 2;
  size_t bytes_modulo = 0;
  {
    const std::string zpc = modulo().bytes();
    bytes_modulo = zpc.size();
    if (!escribir(dir + "/m.zpc", zpc) || !escribir(dir + "/m.c", programa_c())) return 1;
  }
  // A child's peak counts this process's pages from before its exec: what
  // building the inputs took goes back to the system first.
  malloc_trim(0);
  std::printf("modulo: %u instrucciones, %u globales, %zu bytes; C: %u sentencias\n", instrucciones, kGlobales,
              bytes_modulo, kSentencias);

  std::string tcc = "/usr/bin/tcc";
  const bool hay_tcc = access(tcc.c_str(), X_OK) == 0;
  Medida z, t;
  for (int r = 0; r < repeticiones; ++r) {
    if (!medir({zovezodid, dir + "/m.zpc", dir + "/m.exe"}, z)) {
      std::printf("zovezodid: fallo al traducir el modulo\n");
      return 1;
    }
    if (hay_tcc && !medir({tcc, "-o", dir + "/c.out", dir + "/m.c"}, t)) {
      std::printf("tcc: fallo al compilar el programa\n");
      return 1;
    }
  }
  std::printf("zovezodid: mejor %.2f ms, %.2f M instrucciones/s, memoria pico %.1f MiB  [objetivo <= 10 ms, < 16 MiB]\n",
              z.segundos * 1e3, instrucciones / z.segundos / 1e6, z.pico_kib / 1024.0);
  if (hay_tcc) {
    std::printf("tcc:       mejor %.2f ms, memoria pico %.1f MiB\n", t.segundos * 1e3, t.pico_kib / 1024.0);
    std::printf("zovezodid / tcc: %.2f  [objetivo <= 0.5]\n", z.segundos / t.segundos);
  } else {
    std::printf("tcc: no instalado (%s)\n", tcc.c_str());
  }
  for (const char* f : {"m.zpc", "m.c", "m.exe", "c.out"}) std::remove((dir + "/" + f).c_str());
  rmdir(dir.c_str());
  return 0;
}
