/*
 * Hands the command line to one optimiser and returns its status.
 */
#include "tarnix.h"

int main(int argc, char** argv) {
  qel::tarnix optimiser;
  optimiser.Run(argc, argv);
  return optimiser.ExitStatus();
}
