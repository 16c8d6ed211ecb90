// Staging four 32 MiB tool files, each run a whole process of its own
// (preparar_una_vez), beside cp of the same four files followed by sha256sum
// of the copies, in the same run. Wall-clock time is what compares. The
// staged directory is removed between runs, outside the timing.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/servicios/hijo.h"
#include "servicios/sha256.h"

namespace {

constexpr size_t kTamano = 33554432;
const std::vector<std::string> kNombres = {"compilador.elf", "verificar.elf", "zovezodid.elf",
                                           "zovezodid-arm.elf"};

// The four source files, each with contents of its own, for the whole run.
struct Fuentes {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "bench-preparar";
  std::vector<std::string> digestos;

  Fuentes() {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "origen");
    std::string d(kTamano, '\0');
    for (size_t k = 0; k < kNombres.size(); ++k) {
      for (size_t i = 0; i < d.size(); ++i) d[i] = static_cast<char>((i * (131 + 2 * k) + k) >> 3);
      std::ofstream f(dir / "origen" / kNombres[k], std::ios::binary);
      f.write(d.data(), static_cast<std::streamsize>(d.size()));
      f.close();
      digestos.push_back(servicios::sha256_archivo((dir / "origen" / kNombres[k]).string()).valor);
    }
  }
  ~Fuentes() { std::filesystem::remove_all(dir); }

  std::string origen() const { return (dir / "origen").string() + "/"; }
  std::string destino() const { return (dir / "destino").string(); }
};

const Fuentes& fuentes() {
  static Fuentes f;
  return f;
}

void BM_preparar_herramientas(benchmark::State& estado) {
  const Fuentes& f = fuentes();
  std::vector<std::string> argv = {PREPARAR_UNA_VEZ, f.origen(), f.destino()};
  for (size_t k = 0; k < kNombres.size(); ++k) {
    argv.push_back(kNombres[k]);
    argv.push_back(f.digestos[k]);
  }
  for (auto _ : estado) {
    if (ejecutar_hijo(argv) != 0) {
      estado.SkipWithError("the staging failed");
      return;
    }
    estado.PauseTiming();
    std::filesystem::remove_all(f.destino());
    estado.ResumeTiming();
  }
  estado.SetBytesProcessed(static_cast<int64_t>(estado.iterations() * kTamano * kNombres.size()));
}

void BM_cp_y_sha256sum(benchmark::State& estado) {
  const Fuentes& f = fuentes();
  std::vector<std::string> cp = {"cp"}, suma = {"sha256sum"};
  for (const auto& n : kNombres) {
    cp.push_back(f.origen() + n);
    suma.push_back(f.destino() + "/" + n);
  }
  cp.push_back(f.destino() + "/");
  for (auto _ : estado) {
    estado.PauseTiming();
    std::filesystem::create_directory(f.destino());
    estado.ResumeTiming();
    if (ejecutar_hijo(cp) != 0 || ejecutar_hijo(suma) != 0) {
      estado.SkipWithError("cp or sha256sum failed");
      return;
    }
    estado.PauseTiming();
    std::filesystem::remove_all(f.destino());
    estado.ResumeTiming();
  }
  estado.SetBytesProcessed(static_cast<int64_t>(estado.iterations() * kTamano * kNombres.size()));
}

}  // namespace

BENCHMARK(BM_preparar_herramientas)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_cp_y_sha256sum)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
