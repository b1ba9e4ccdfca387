// StavBatch: runs one batch command of Stavrel through its engine library.
#include "batch_front_end.h"
#include "platform/command_line.h"

int main(int argc, char** argv) {
  return stav::RunBatch(stav::platform::CommandLineFromArguments(argc, argv));
}
