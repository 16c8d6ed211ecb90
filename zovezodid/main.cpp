#include <malloc.h>

#include "zovezodid/principal.h"

int main(int argc, char** argv) {
  // Memory freed during the run (the loader's scratch, tables that grew) is
  // kept for later allocations rather than handed back to the system and
  // faulted in again.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 512 << 20);
  zovezodid::principal_zovezodid(argc, argv);
  return 0;
}
