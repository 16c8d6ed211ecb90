#pragma once

#include <string_view>

namespace zovezodid {

struct BufferCodigo;

// The value runtime: allocator, collector, cadenas, arreglos, printing, mapas, reals and text.
void runtime_heap(BufferCodigo& buffer);

}  // namespace zovezodid
