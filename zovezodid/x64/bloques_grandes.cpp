#include "zovezodid/x64/bloques_grandes.h"

#include <cstdint>
#include <cstring>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace zovezodid {

namespace {

constexpr size_t kPaginaGrande = size_t{2} << 20;

size_t redondear(size_t bytes) { return (bytes + kPaginaGrande - 1) / kPaginaGrande * kPaginaGrande; }

// What the allocator adds to a string's capacity: the terminating zero and
// the allocator's own header (16 bytes with the usual one).
constexpr size_t kAdicion = 1 + 24;

}  // namespace

size_t capacidad_en_paginas_grandes(size_t n) { return redondear(n + kAdicion) - kAdicion; }

#if defined(__linux__)

void* pedir_bloque(size_t bytes) {
  if (bytes < kBloqueGrande) return ::operator new(bytes);
  const size_t tam = redondear(bytes);
  // Mapped with room to spare, then trimmed to an aligned block.
  void* p = mmap(nullptr, tam + kPaginaGrande, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  const auto inicio = reinterpret_cast<uintptr_t>(p);
  const uintptr_t alineado = (inicio + kPaginaGrande - 1) / kPaginaGrande * kPaginaGrande;
  if (alineado > inicio) munmap(p, alineado - inicio);
  const uintptr_t fin = inicio + tam + kPaginaGrande;
  if (fin > alineado + tam) munmap(reinterpret_cast<void*>(alineado + tam), fin - (alineado + tam));
#if defined(MADV_HUGEPAGE)
  madvise(reinterpret_cast<void*>(alineado), tam, MADV_HUGEPAGE);
#endif
  return reinterpret_cast<void*>(alineado);
}

void soltar_bloque(void* p, size_t bytes) {
  if (bytes < kBloqueGrande) {
    ::operator delete(p);
    return;
  }
  munmap(p, redondear(bytes));
}

void aconsejar_paginas_grandes(void* p, size_t n) {
#if defined(MADV_HUGEPAGE)
  constexpr uintptr_t kPagina = 4096;
  const uintptr_t inicio = reinterpret_cast<uintptr_t>(p) / kPagina * kPagina;
  const uintptr_t fin = (reinterpret_cast<uintptr_t>(p) + n + kPagina - 1) / kPagina * kPagina;
  madvise(reinterpret_cast<void*>(inicio), fin - inicio, MADV_HUGEPAGE);
#else
  (void)p;
  (void)n;
#endif
}

#else

void* pedir_bloque(size_t bytes) { return ::operator new(bytes); }
void soltar_bloque(void* p, size_t) { ::operator delete(p); }
void aconsejar_paginas_grandes(void*, size_t) {}

#endif

void BloqueBytes::reubicar(size_t cap) {
  char* nuevos = static_cast<char*>(pedir_bloque(cap));
  if (tam_ > 0) std::memcpy(nuevos, datos_, tam_);
  liberar();
  datos_ = nuevos;
  cap_ = cap;
}

void BloqueBytes::liberar() {
  if (datos_) soltar_bloque(datos_, cap_);
  datos_ = nullptr;
  cap_ = 0;
}

void BloqueBytes::copiar_de(const BloqueBytes& o) {
  tam_ = 0;
  if (o.tam_ > 0) {
    reubicar(o.tam_);
    std::memcpy(datos_, o.datos_, o.tam_);
  }
  tam_ = o.tam_;
}

}  // namespace zovezodid
