/*
 * Runs the launcher; failures end the process inside it, so returning means status 0.
 */
#include "lanzador/principal.h"

int main(int argc, char** argv) {
  lanzador::principal_lanzador(argc, argv);
  return 0;
}
