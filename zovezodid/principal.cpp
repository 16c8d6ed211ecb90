#include "zovezodid/principal.h"

#include "zovezodid/fallo.h"

namespace zovezodid {

void principal_zovezodid(int argc, char** argv) {
  (void)argv;
  if (argc - 1 != 2) wsys_fail("uso: zovezodid entrada.zpc salida.exe [--arena-128]");
}

}  // namespace zovezodid
