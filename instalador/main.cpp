/*
 * Hands the command line to principal_instalador and ends with status 0.
 */
#include "instalador/principal.h"

int main(int argc, char** argv) {
  instalador::principal_instalador(argc, argv);
  return 0;
}
