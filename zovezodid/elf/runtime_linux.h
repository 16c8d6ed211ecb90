#pragma once

namespace zovezodid {

struct BufferCodigo;

// The base block of a Linux program, 387 bytes: fatal, exit, truth, cmpstr,
// print, print_int and write, then the fatal message and the records of
// "verdadero", "falso" and "nulo". Every jump inside it is a fixed
// displacement; it adds no fixup and no data record.
void runtime_linux(BufferCodigo& buffer);

}  // namespace zovezodid
