#pragma once

#include <cstddef>
#include <new>
#include <utility>

namespace zovezodid {

// Memory for the large tables of code generation. A block of at least
// kBloqueGrande bytes is mapped on its own, 2 MiB aligned, and the system is
// asked to back it with large pages where it offers them, so that touching
// it for the first time costs one fault per 2 MiB instead of one per page;
// smaller blocks come from the heap. Running out of memory throws
// std::bad_alloc, as new does.
inline constexpr size_t kBloqueGrande = size_t{256} << 10;

void* pedir_bloque(size_t bytes);
void soltar_bloque(void* p, size_t bytes);

// A capacity of at least n for a std::string whose bytes, with the usual
// allocator, then fill whole 2 MiB pages of one mapping.
size_t capacidad_en_paginas_grandes(size_t n);
// Asks for large pages over the pages that hold [p, p + n); nothing else
// changes.
void aconsejar_paginas_grandes(void* p, size_t n);

// The allocator of the standard containers over these blocks.
template <class T>
struct AsignadorBloques {
  using value_type = T;

  AsignadorBloques() = default;
  template <class U>
  AsignadorBloques(const AsignadorBloques<U>&) {}

  T* allocate(size_t n) { return static_cast<T*>(pedir_bloque(n * sizeof(T))); }
  void deallocate(T* p, size_t n) { soltar_bloque(p, n * sizeof(T)); }

  // Growing leaves new elements as they are (no zeroing, no touch): every
  // user writes them before reading.
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... A>
  void construct(U* p, A&&... a) {
    ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
  }

  template <class U>
  bool operator==(const AsignadorBloques<U>&) const {
    return true;
  }
};

}  // namespace zovezodid
