#pragma once

// Block compression of SHA-256 and an incremental digest over it. The
// portable compressor is always built; the one that uses the x86-64 SHA
// instructions is chosen at run time when the processor has them.

#include <array>
#include <cstddef>
#include <cstdint>

namespace servicios {

using EstadoSha256 = std::array<uint32_t, 8>;

// The 64 round constants K and the initial hash value H(0), in the
// standard's order.
extern const std::array<uint32_t, 64> kConstantesSha256;
extern const EstadoSha256 kEstadoInicialSha256;

// Compresses `bloques` whole 64-byte blocks starting at `datos` into the state.
using CompresorSha256 = void (*)(EstadoSha256& estado, const unsigned char* datos,
                                 size_t bloques);

void comprimir_portable(EstadoSha256& estado, const unsigned char* datos, size_t bloques);

// True when the processor has the SHA, SSSE3 and SSE4.1 instructions.
bool hay_extensiones_sha();

// Only to be called when hay_extensiones_sha() holds.
void comprimir_con_extensiones(EstadoSha256& estado, const unsigned char* datos,
                               size_t bloques);

// The fastest compressor this processor can run.
CompresorSha256 compresor_elegido();

// Digest of a message given in pieces of any sizes.
class Sha256 {
 public:
  explicit Sha256(CompresorSha256 compresor = compresor_elegido());

  void agregar(const unsigned char* datos, size_t n);

  // Appends the final block (0x80, zeros, the bit length as 64 bits big-endian)
  // and gives the raw 32-byte digest. The object is spent afterwards.
  std::array<unsigned char, 32> terminar();

 private:
  CompresorSha256 comprimir_;
  EstadoSha256 estado_;
  std::array<unsigned char, 64> pendiente_{};
  size_t en_pendiente_ = 0;
  uint64_t total_ = 0;
};

}  // namespace servicios
