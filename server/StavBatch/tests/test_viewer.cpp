// A stand-in for the graphics viewer StavGraph, for the tests: appends its
// arguments (one per line after "argv") and its current folder to the file
// named by STAV_TEST_VIEWER_LOG.
#include <unistd.h>

#include <cstdlib>
#include <fstream>

int main(int argc, char** argv) {
  const char* file = std::getenv("STAV_TEST_VIEWER_LOG");
  if (!file) return 1;
  {
    std::ofstream out(file, std::ios::app);
    out << "argv " << argc << "\n";
    for (int i = 1; i < argc; ++i) out << "[" << argv[i] << "]\n";
    char folder[4096];
    if (getcwd(folder, sizeof folder)) out << "cwd " << folder << "\n";
  }
  return 0;
}
