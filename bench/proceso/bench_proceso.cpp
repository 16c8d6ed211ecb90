// One cold zovezodid process per run on a module of 49,992 instructions
// (1,024 globals, 9,998 updates of a global), beside tcc compiling the same
// work written in C to an executable and the floor program (piso.c), which
// only reads the module and writes an output of zovezodid's size by the same
// safe replacement. The three run in turn in every round. Each program gets
// its best time, its median, its peak resident memory and its page faults per
// run; zovezodid and tcc get their time over the floor's as the median of the
// per-round ratios, since absolute times drift within minutes on a shared
// machine.
//
//   build/bin/bench_proceso [repeticiones [zovezodid [piso]]]

#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/mediana.h"
#include "bench/proceso/modulo_recto.h"

namespace {

using bench::kGlobales;
using bench::kSentencias;

std::string programa_c() {
  std::string c = "long g[" + std::to_string(kGlobales) + "];\nint main(void) {\n";
  for (uint32_t j = 0; j < kSentencias; ++j) {
    const std::string gj = "g[" + std::to_string(j % kGlobales) + "]";
    c += "  " + gj + " = " + gj + " + " + std::to_string(j % 7 + 1) + ";\n";
  }
  return c + "  return 0;\n}\n";
}


// The runs of one program: the time and the page faults of each, and the
// highest peak resident memory of them.
struct Medida {
  std::vector<double> segundos;
  std::vector<double> fallos;
  long pico_kib = 0;
};

using bench::mediana;

double mejor(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// Runs the program once and records the run.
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
  m.segundos.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count());
  m.fallos.push_back(static_cast<double>(uso.ru_minflt + uso.ru_majflt));
  m.pico_kib = std::max(m.pico_kib, uso.ru_maxrss);
  return WIFEXITED(estado) && WEXITSTATUS(estado) == 0;
}

// The median over the rounds of a's time over b's in the same round.
double razon(const Medida& a, const Medida& b) {
  std::vector<double> r;
  for (size_t k = 0; k < a.segundos.size() && k < b.segundos.size(); ++k) r.push_back(a.segundos[k] / b.segundos[k]);
  return mediana(r);
}

void imprimir(const char* nombre, const Medida& m) {
  std::printf("%-10s mejor %6.2f ms, mediana %6.2f ms, memoria pico %4.1f MiB, %5.0f fallos de pagina por ejecucion\n",
              nombre, mejor(m.segundos) * 1e3, mediana(m.segundos) * 1e3, m.pico_kib / 1024.0, mediana(m.fallos));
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
  const std::string piso = argc > 3 ? argv[3] : PISO;
  char plantilla[] = "/tmp/bench-proceso-XXXXXX";
  if (!mkdtemp(plantilla)) return 1;
  const std::string dir = plantilla;
  const uint32_t instrucciones = kSentencias * 5 + 2;
  size_t bytes_modulo = 0;
  {
    const std::string zpc = bench::modulo_recto().bytes();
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
  Medida z, p, t;
  std::string bytes_salida;  // the size of zovezodid's output, given to the floor
  for (int r = 0; r < repeticiones; ++r) {
    if (!medir({zovezodid, dir + "/m.zpc", dir + "/m.exe"}, z)) {
      std::printf("zovezodid: fallo al traducir el modulo\n");
      return 1;
    }
    if (bytes_salida.empty()) {
      struct stat salida {};
      if (stat((dir + "/m.exe").c_str(), &salida) != 0) return 1;
      bytes_salida = std::to_string(salida.st_size);
    }
    if (!medir({piso, dir + "/m.zpc", dir + "/p.out", bytes_salida}, p)) {
      std::printf("piso: fallo al escribir la salida\n");
      return 1;
    }
    if (hay_tcc && !medir({tcc, "-o", dir + "/c.out", dir + "/m.c"}, t)) {
      std::printf("tcc: fallo al compilar el programa\n");
      return 1;
    }
  }
  const double mejor_z = mejor(z.segundos);
  std::printf("zovezodid: mejor %.2f ms, %.2f M instrucciones/s, memoria pico %.1f MiB  [objetivo <= 10 ms, < 16 MiB]\n",
              mejor_z * 1e3, instrucciones / mejor_z / 1e6, z.pico_kib / 1024.0);
  if (hay_tcc) {
    std::printf("tcc:       mejor %.2f ms, memoria pico %.1f MiB\n", mejor(t.segundos) * 1e3, t.pico_kib / 1024.0);
    std::printf("zovezodid / tcc: %.2f  [objetivo <= 0.5]\n", mejor_z / mejor(t.segundos));
  } else {
    std::printf("tcc: no instalado (%s)\n", tcc.c_str());
  }
  std::printf("%d rondas; salida %s bytes\n", repeticiones, bytes_salida.c_str());
  imprimir("zovezodid", z);
  imprimir("piso", p);
  if (hay_tcc) imprimir("tcc", t);
  std::printf("zovezodid / piso: %.2f, mediana de las rondas  [objetivo <= 1.25]\n", razon(z, p));
  if (hay_tcc) std::printf("tcc / piso:       %.2f, mediana de las rondas\n", razon(t, p));
  for (const char* f : {"m.zpc", "m.c", "m.exe", "p.out", "c.out"}) std::remove((dir + "/" + f).c_str());
  rmdir(dir.c_str());
  return 0;
}
