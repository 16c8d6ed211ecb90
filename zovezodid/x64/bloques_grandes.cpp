#include "zovezodid/x64/bloques_grandes.h"

#include <cstring>
#include <new>

namespace zovezodid {

void* pedir_bloque(size_t bytes) { return ::operator new(bytes); }
void soltar_bloque(void* p, size_t) { ::operator delete(p); }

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
