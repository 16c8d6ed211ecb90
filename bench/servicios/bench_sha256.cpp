// Digest of a 32 MiB file: sha256_archivo beside sha256sum on the same file,
// and the two block compressors on the same bytes in memory. Wall-clock time
// is what compares, since sha256sum runs in a child process.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/servicios/hijo.h"
#include "servicios/sha256.h"
#include "servicios/sha256_compresion.h"

namespace {

// Compares four ways of hashing the same 32 MiB pattern: the library on a file, sha256sum on that
// file, and each block compressor on the bytes in memory. The file cases share one temporary file,
// made at first use, and the digest is checked against sha256sum's before the library is timed.
// The compressor cases read no file and produce no final digest, so they show the cost of
// compression alone.
constexpr size_t kTamano = 33554432;

std::string datos() {
  std::string s(kTamano, '\0');
  // Bytes run 7, 138, 13 and so on; 131 is odd, so every 256 bytes hold each value once.
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>((i * 131 + 7) & 0xFF);
  return s;
}

// The file lives for the whole run.
struct Archivo {
  std::string ruta = (std::filesystem::temp_directory_path() / "bench-sha256-32mib").string();
  Archivo() {
    std::ofstream f(ruta, std::ios::binary | std::ios::trunc);
    std::string d = datos();
    f.write(d.data(), static_cast<std::streamsize>(d.size()));
  }
  ~Archivo() { std::remove(ruta.c_str()); }
};

const std::string& archivo() {
  // Built on the first call and destroyed at normal exit, so a run of the compressor cases alone
  // writes no file.
  static Archivo a;
  return a.ruta;
}

std::string salida_de_sha256sum() {
  FILE* p = ::popen(("sha256sum '" + archivo() + "'").c_str(), "r");
  char buf[128] = {};
  if (p == nullptr || std::fgets(buf, sizeof buf, p) == nullptr) return "";
  ::pclose(p);
  // The digest is the first 64 characters of the line, before the file name.
  return std::string(buf, 64);
}

void BM_sha256_archivo(benchmark::State& estado) {
  // Runs ahead of the timed loop, so neither digest computed here counts in the result.
  if (servicios::sha256_archivo(archivo()).valor != salida_de_sha256sum()) {
    estado.SkipWithError("the digest differs from sha256sum's");
    return;
  }
  for (auto _ : estado) benchmark::DoNotOptimize(servicios::sha256_archivo(archivo()));
  estado.SetBytesProcessed(static_cast<int64_t>(estado.iterations() * kTamano));
  estado.SetLabel(servicios::hay_extensiones_sha() ? "SHA extensions" : "portable");
}

void BM_sha256sum(benchmark::State& estado) {
  for (auto _ : estado)
    if (ejecutar_hijo({"sha256sum", archivo()}) != 0) {
      estado.SkipWithError("sha256sum failed");
      return;
    }
  estado.SetBytesProcessed(static_cast<int64_t>(estado.iterations() * kTamano));
}

void compresion(benchmark::State& estado, servicios::CompresorSha256 compresor) {
  static const std::string d = datos();
  for (auto _ : estado) {
    // The state starts afresh in every iteration; 33,554,432 bytes are exactly 524,288 blocks of
    // 64, with no tail left over.
    servicios::EstadoSha256 e = servicios::kEstadoInicialSha256;
    compresor(e, reinterpret_cast<const unsigned char*>(d.data()), d.size() / 64);
    benchmark::DoNotOptimize(e);
  }
  estado.SetBytesProcessed(static_cast<int64_t>(estado.iterations() * kTamano));
}

void BM_compresion_portable(benchmark::State& estado) {
  compresion(estado, servicios::comprimir_portable);
}

void BM_compresion_extensiones(benchmark::State& estado) {
  // Tested first because a processor without these instructions cannot execute that compressor.
  if (!servicios::hay_extensiones_sha()) {
    estado.SkipWithError("no SHA extensions on this processor");
    return;
  }
  compresion(estado, servicios::comprimir_con_extensiones);
}

}  // namespace

BENCHMARK(BM_sha256_archivo)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_sha256sum)->Unit(benchmark::kMillisecond)->UseRealTime();
// Both compressors work inside this process, so the default CPU time serves here.
BENCHMARK(BM_compresion_portable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_compresion_extensiones)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
