// The time from a Ctrl-C to the end of orvane's crossover mode, for the
// largest crossover requests the work-table cap admits: the evaluation of a
// design of 10 treatments in 10 periods and 1000 subjects (10,000 units)
// under the interaction model, and the search for 50 treatments in 10
// periods and 500 subjects under the same model. Each request is started
// afresh for every delay, given SIGINT after it, and timed until the program
// has ended; the delays cover the set-up (the model's projector, the units by
// units residual matrix, the information matrix, the inverses) and the work
// after it.
//
//   cmake -S . -B build-bench -DORV_BENCH=ON -DCMAKE_BUILD_TYPE=Release
//   cmake --build build-bench --target crossover_interrupt_bench
//   build-bench/bench/crossover_interrupt_bench [runs per delay, default 1]
//
// It runs the orvane program and the library of its own build, one process
// at a time.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The evaluation: 1000 subjects of 10 periods, each period's treatment drawn
// by a fixed linear congruential sequence, so every ordered pair of
// treatments follows often and the interaction model is estimable.
std::string EvaluationRequest() {
  std::string text = "treatments 10\nperiods 10\nsubjects 1000\ncarryover-model 2\ndesign\n";
  unsigned state = 12345;
  std::vector<std::vector<int>> design(10, std::vector<int>(1000));
  for (auto& period : design)
    for (int& cell : period) {
      state = state * 1103515245u + 12345u;
      cell = static_cast<int>((state >> 16) % 10) + 1;
    }
  for (const auto& period : design) {
    for (size_t s = 0; s < period.size(); ++s) text += (s ? " " : "") + std::to_string(period[s]);
    text += "\n";
  }
  return text;
}

// The search, with a time limit far beyond the delays.
std::string SearchRequest() {
  return "treatments 50\nperiods 10\nsubjects 500\ncarryover-model 2\ntime-limit 60\n";
}

struct Timing {
  bool endedBefore = false;  // the run had ended before its Ctrl-C
  double seconds = 0.0;      // from the Ctrl-C to the end
};

// Runs orvane --crossover on request in folder, sends SIGINT after delay
// seconds and times the rest of the run.
Timing RunWithInterrupt(const std::string& folder, const std::string& request, double delay) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(folder.c_str()) != 0) _exit(127);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    execl(ORV_BENCH_ORVANE, ORV_BENCH_ORVANE, "--library", ORV_BENCH_LIBRARY, "--crossover", request.c_str(),
          "out.txt", static_cast<char*>(nullptr));
    _exit(127);
  }
  Timing timing;
  std::this_thread::sleep_for(std::chrono::duration<double>(delay));
  int status = 0;
  if (waitpid(pid, &status, WNOHANG) == pid) {
    timing.endedBefore = true;
    return timing;
  }
  const Clock::time_point interrupted = Clock::now();
  kill(pid, SIGINT);
  waitpid(pid, &status, 0);
  timing.seconds = std::chrono::duration<double>(Clock::now() - interrupted).count();
  return timing;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
  char folderName[] = "/tmp/orv_crossover_interrupt_XXXXXX";
  if (!mkdtemp(folderName)) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string folder = folderName;
  std::ofstream(folder + "/evaluate.req") << EvaluationRequest();
  std::ofstream(folder + "/search.req") << SearchRequest();

  struct Request {
    const char* name;
    const char* file;
    const char* before;  // the times measured before the set-up was polled
  };
  const Request requests[] = {
      {"evaluation 10 x 10 x 1000, model 2", "evaluate.req", "2.3-3.2 s after a Ctrl-C in the first seconds"},
      {"search 50 x 10 x 500, model 2", "search.req", "1.6-2.3 s after a Ctrl-C at 0.3 s (8.7 s loaded)"},
  };
  const double delays[] = {0.05, 0.1, 0.2, 0.3, 0.5, 0.8, 1.0, 1.5, 2.0, 3.0, 4.0, 6.0};
  std::printf("%-36s %7s %10s\n", "request", "Ctrl-C", "to the end");
  for (const Request& r : requests) {
    double worst = 0.0;
    for (double delay : delays) {
      for (int k = 0; k < runs; ++k) {
        const Timing t = RunWithInterrupt(folder, r.file, delay);
        if (t.endedBefore) {
          std::printf("%-36s %6.2fs %10s\n", r.name, delay, "(ended)");
          continue;
        }
        worst = std::max(worst, t.seconds);
        std::printf("%-36s %6.2fs %9.3fs\n", r.name, delay, t.seconds);
        std::fflush(stdout);
      }
    }
    std::printf("%-36s longest %.3f s (before: %s)\n\n", r.name, worst, r.before);
  }
  std::remove((folder + "/evaluate.req").c_str());
  std::remove((folder + "/search.req").c_str());
  std::remove((folder + "/out.txt").c_str());
  std::remove((folder + "/out.txt.report").c_str());
  rmdir(folder.c_str());
  return 0;
}
