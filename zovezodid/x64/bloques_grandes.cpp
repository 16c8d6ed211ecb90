#include "zovezodid/x64/bloques_grandes.h"

#include <new>

namespace zovezodid {

void* pedir_bloque(size_t bytes) { return ::operator new(bytes); }
void soltar_bloque(void* p, size_t) { ::operator delete(p); }

}  // namespace zovezodid
