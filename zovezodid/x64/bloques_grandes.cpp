#include "zovezodid/x64/bloques_grandes.h"

#include <cstring>
#include <new>

namespace zovezodid {

void* pedir_bloque(size_t bytes) { return ::operator new(bytes); }
void soltar_bloque(void* p, size_t) { ::operator delete(p); }

void redimensionar(BloqueBytes& bloque, size_t n) {
  if (n > bloque.capacity()) {
    BloqueBytes nuevo;
    nuevo.reserve(n);
    nuevo.resize(bloque.size());
    if (!bloque.empty()) std::memcpy(nuevo.data(), bloque.data(), bloque.size());
    bloque.swap(nuevo);
  }
  bloque.resize(n);
}

}  // namespace zovezodid
