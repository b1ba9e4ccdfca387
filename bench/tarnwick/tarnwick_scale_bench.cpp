// tarnwick at scale: seconds and peak memory of JG (5 random starts) and TG
// ("d", 200 exchanges) for 256, 1024 and 4000 runs with 2, 4 and 8 two-level
// factors, strata [p/2, p/2], plot sizes [2, 1], beside the figures measured
// for the dense algebra on the same kind of machine. Each request runs in a
// child process of its own, so its peak memory is its own.
// Built with -DORV_BENCH=ON; not part of the tests. Usage:
//   tarnwick_scale_bench [largest runs (default 4000)]
#include "tarnix.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {

std::string Request(const char* algorithm, int runs, int factors) {
  std::string levels;
  for (int j = 0; j < factors; ++j) levels += (j ? ",2" : "2");
  std::ostringstream r;
  r << "{\"algorithm\":\"" << algorithm << "\",\"strata\":[" << factors / 2 << "," << factors / 2
    << "],\"plotsize\":[2,1],\"numplots\":" << runs << ",\"levels\":[" << levels
    << "],\"sigmasqerror\":1,\"sigmasqblock\":1,\"randomstarts\":5,\"criterion\":\"d\",\"exchanges\":200}";
  return r.str();
}

// Runs the request in a child; prints its seconds and peak resident memory.
void Measure(const char* algorithm, int runs, int factors, const char* dense) {
  const std::string request = Request(algorithm, runs, factors);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    const char* argv[] = {"tarnwick", "-j", request.c_str()};
    std::istringstream in;
    std::ostringstream out, err;
    std::_Exit(qel::RunTarnwick(3, argv, in, out, err));
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%-3s %5d runs %2d factors  %9.3f s  %7.1f MB  (exit %d)   dense: %s\n", algorithm, runs, factors, seconds,
              usage.ru_maxrss / 1024.0, WIFEXITED(status) ? WEXITSTATUS(status) : -1, dense);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const int largest = argc > 1 ? std::atoi(argv[1]) : 4000;
  // The dense algebra's CPU seconds and memory, per run count: JG with 2, 4
  // and 8 factors, TG, memory.
  const struct {
    int runs;
    const char* jg[3];
    const char* tg;
    const char* memory;
  } rows[] = {
      {256, {"0.76 s", "1.33 s", "4.35 s"}, "1.1-1.2 s", "7 MB"},
      {1024, {"45 s", "105 s", "222 s"}, "45-52 s", "40-56 MB"},
      {4000, {"-", "-", "about 3.3 h (one start 41 min)"}, "about 57 min", "550-680 MB"},
  };
  std::printf("goals: 4000 runs, 8 factors: JG 5 starts < 60 s, TG 200 exchanges < 60 s, < 200 MB; 1024 runs < 2 s\n");
  for (const auto& row : rows) {
    if (row.runs > largest) break;
    for (int f = 0; f < 3; ++f) {
      const int factors = 2 << f;
      std::string dense = std::string(row.jg[f]) + ", " + row.memory;
      Measure("JG", row.runs, factors, dense.c_str());
    }
    for (int f = 0; f < 3; ++f) {
      const int factors = 2 << f;
      std::string dense = std::string(row.tg) + ", " + row.memory;
      Measure("TG", row.runs, factors, dense.c_str());
    }
  }
  return 0;
}
