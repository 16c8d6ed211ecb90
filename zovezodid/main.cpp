#include "zovezodid/principal.h"

int main(int argc, char** argv) {
  zovezodid::principal_zovezodid(argc, argv);
  return 0;
}
