#pragma once

namespace zovezodid {

struct BufferCodigo;

// Whole-file natives of a Linux stage-5b program, on system calls: an
// unlabelled path-copy routine, then xio_write (native 11) and xio_read
// (native 10), back to back. A path's bytes go to openat unchanged. Needs
// fatal and xh_alloc.
void emitir_xio_linux(BufferCodigo& buffer);

}  // namespace zovezodid
