// A stand-in for the graphics viewer StavGraph, for the tests: appends its
// arguments (one per line after "argv") and its current folder to the file
// named by STAV_TEST_VIEWER_LOG; with STAV_TEST_VIEWER_SLEEP_MS it pauses
// that long and then logs "done".
#include <unistd.h>

#include <cstdlib>
#include <ctime>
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
  if (const char* pause = std::getenv("STAV_TEST_VIEWER_SLEEP_MS")) {
    const long ms = std::atol(pause);
    timespec wait{ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&wait, nullptr);
    std::ofstream out(file, std::ios::app);
    out << "done\n";
  }
  return 0;
}
