#pragma once

#include <string_view>

namespace zovezodid {

struct BufferCodigo;

// The base block every program carries: fatal, win_exit, truth, cmpstr, print and write.
void runtime_windows_base(BufferCodigo& buffer);

}  // namespace zovezodid
