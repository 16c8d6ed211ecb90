#pragma once

#include <cstddef>
#include <new>
#include <utility>

namespace zovezodid {

// Memory for the large tables of code generation, from the heap; large
// blocks come as untouched pages, so only what is written is ever faulted in.
// Running out of memory throws std::bad_alloc, as new does.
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

// Bytes in one block of pedir_bloque, with a size and a capacity; growing
// leaves the new bytes unwritten.
class BloqueBytes {
 public:
  BloqueBytes() = default;
  BloqueBytes(const BloqueBytes& o) { copiar_de(o); }
  BloqueBytes(BloqueBytes&& o) noexcept { tomar_de(o); }
  BloqueBytes& operator=(const BloqueBytes& o) {
    if (this != &o) {
      liberar();
      copiar_de(o);
    }
    return *this;
  }
  BloqueBytes& operator=(BloqueBytes&& o) noexcept {
    if (this != &o) {
      liberar();
      tomar_de(o);
    }
    return *this;
  }
  ~BloqueBytes() { liberar(); }

  char* data() { return datos_; }
  const char* data() const { return datos_; }
  size_t size() const { return tam_; }
  void reserve(size_t n) {
    if (n > cap_) reubicar(n);
  }
  void resize(size_t n) {
    if (n > cap_) reubicar(n > 2 * cap_ ? n : 2 * cap_);
    tam_ = n;
  }

 private:
  void reubicar(size_t cap);
  void liberar();
  void copiar_de(const BloqueBytes& o);
  void tomar_de(BloqueBytes& o) {
    datos_ = std::exchange(o.datos_, nullptr);
    tam_ = std::exchange(o.tam_, 0);
    cap_ = std::exchange(o.cap_, 0);
  }

  char* datos_ = nullptr;
  size_t tam_ = 0;
  size_t cap_ = 0;
};

}  // namespace zovezodid
