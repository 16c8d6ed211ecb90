/*
 * Serves heap blocks whose alignment depends on their size, and grows byte vectors over them with
 * one bulk copy. The size passed on release must be the size requested, because it alone selects
 * the matching delete.
 */
#include "zovezodid/x64/bloques_grandes.h"

#include <sys/mman.h>

#include <cstring>
#include <new>

namespace zovezodid {

namespace {

// The size of a large page (MADV_HUGEPAGE).
constexpr size_t kPaginaGrande = size_t{2} << 20;

}  // namespace

void* pedir_bloque(size_t bytes) {
  if (bytes < kPaginaGrande) return ::operator new(bytes);
  void* p = ::operator new(bytes, std::align_val_t{kPaginaGrande});
  ::madvise(p, bytes / kPaginaGrande * kPaginaGrande, MADV_HUGEPAGE);
  return p;
}

void soltar_bloque(void* p, size_t bytes) {
  if (bytes < kPaginaGrande) {
    ::operator delete(p);
  } else {
    ::operator delete(p, std::align_val_t{kPaginaGrande});
  }
}

void redimensionar(BloqueBytes& bloque, size_t n) {
  if (n > bloque.capacity()) {
    BloqueBytes nuevo;
    nuevo.reserve(n);
    nuevo.resize(bloque.size());
    if (!bloque.empty()) std::memcpy(nuevo.data(), bloque.data(), bloque.size());
    // The old block ends up in nuevo and is freed at the end of this scope.
    bloque.swap(nuevo);
  }
  bloque.resize(n);
}

}  // namespace zovezodid
