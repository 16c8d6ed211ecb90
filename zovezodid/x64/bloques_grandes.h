#pragma once

#include <cstddef>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

namespace zovezodid {

// Memory for the large tables of code generation, from the heap; large
// blocks come as untouched pages, so only what is written is ever faulted in.
// A block of 2 MiB or more (the code of a large module) starts on a 2 MiB
// boundary and asks for 2 MiB pages over its whole 2 MiB stretches, where the
// system grants them: one fault instead of 512 for each. Running out of
// memory throws std::bad_alloc, as new does.
void* pedir_bloque(size_t bytes);
void soltar_bloque(void* p, size_t bytes);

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

// Bytes over these blocks: resize leaves the new bytes unwritten, so room
// made for code that will be written over costs no pass of zeros.
using BloqueBytes = std::vector<char, AsignadorBloques<char>>;

// Resizes the block to n bytes, the new ones unwritten; a block that has to
// move is copied in one piece.
void redimensionar(BloqueBytes& bloque, size_t n);

// Bytes that begin `inicio` bytes into their block.
struct BytesEnBloque {
  BloqueBytes bloque;
  size_t inicio = 0;
  std::string_view bytes() const { return std::string_view(bloque.data() + inicio, bloque.size() - inicio); }
};

}  // namespace zovezodid
