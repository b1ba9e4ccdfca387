// Seconds from a Ctrl-C to the end of orvane's run, for the largest
// non-resolvable block and two-stage row-column requests, the Ctrl-C coming
// at several moments of the first stage's set-up (the tables, the start's
// inverse, the products kept beside it) and of its search; and the end of a
// run whose time limit runs out in that set-up. Each run is this build's
// orvane in a folder of its own, showing progress, with SIGINT sent as a
// terminal's Ctrl-C does.
//
//   cmake -S . -B build -DORV_BENCH=ON && cmake --build build --target stop_latency_bench
//   build/bench/stop_latency_bench           the first stage (a few minutes)
//   build/bench/stop_latency_bench stage2    the two-stage requests' second stage's set-up: the
//                                            Ctrl-C comes after stage 1's minute (about four minutes)
//
// "before" gives the figures of the same requests before the set-up asked the
// window (seconds after a Ctrl-C at 0.2 s, or to the end of the 0.3 s limit).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#ifndef ORV_BENCH_ORVANE
#error "ORV_BENCH_ORVANE names the host program (set by bench/CMakeLists.txt)"
#endif

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// A request: a block (or row-column) design, not resolvable, its sizes line,
// its flags line and its time limits; seed 11, progress on standard error
// (it shows the second stage's caption).
std::string Request(bool block, const char* sizes, const char* flags, const char* limits) {
  return std::string(block ? "1 0\n" : "0 0\n") + sizes + "\n" + flags + "\n0 0 0\n1\n1\n1\n11\n1 " + limits +
         "\n";
}

struct Outcome {
  double signalAt = -1.0;  // seconds from the start (-1: no signal sent)
  double end = 0.0;        // seconds from the start
  std::string last;        // orvane's last line
};

// Runs the request; sends SIGINT at `at` seconds after the start, or after
// the first output line holding `after` when that is given (-1: never).
Outcome Run(const std::string& request, double at, const char* after = nullptr) {
  Outcome o;
  char dir[] = "/tmp/orv_stop_latency.XXXXXX";
  if (!mkdtemp(dir)) return o;
  std::ofstream(std::string(dir) + "/r.req") << request << "design-logpath Design.log\n";
  int out[2];
  if (pipe(out) != 0) return o;
  const Clock::time_point start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir) != 0) _exit(127);
    dup2(out[1], 1);
    dup2(out[1], 2);
    close(out[0]);
    close(out[1]);
    execl(ORV_BENCH_ORVANE, "orvane", "r.req", "a.ans", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  fcntl(out[0], F_SETFL, O_NONBLOCK);
  std::string text;
  double due = after == nullptr ? at : -1.0;
  bool open = true;
  while (open) {
    if (due >= 0.0 && o.signalAt < 0.0 && Since(start) >= due) {
      kill(pid, SIGINT);
      o.signalAt = Since(start);
    }
    pollfd p{out[0], POLLIN, 0};
    poll(&p, 1, 2);
    char buffer[4096];
    ssize_t n;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
    if (n == 0) open = false;
    if (after != nullptr && due < 0.0 && text.find(after) != std::string::npos) due = Since(start) + at;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  o.end = Since(start);
  close(out[0]);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  o.last = text.substr(text.rfind('\n') + 1);
  std::system((std::string("rm -rf ") + dir).c_str());
  return o;
}

struct Case {
  const char* name;
  std::string request;
  const char* before;
};

void StopAt(const Case& c, const std::vector<double>& moments, const char* after = nullptr) {
  std::printf("%s (before: %s)\n", c.name, c.before);
  for (double at : moments) {
    const Outcome o = Run(c.request, at, after);
    if (o.signalAt < 0.0) {
      std::printf("  Ctrl-C %5.2f s%s: the run had ended at %.2f s (%s)\n", at, after ? " after the caption" : "",
                  o.end, o.last.c_str());
    } else {
      std::printf("  Ctrl-C at %6.2f s: ended %.3f s later  (%s)\n", o.signalAt, o.end - o.signalAt,
                  o.last.c_str());
    }
    std::fflush(stdout);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool stage2 = argc > 1 && std::strcmp(argv[1], "stage2") == 0;
  // The requests, and the largest the search's tables admit: 4,000
  // treatments in 5,000 blocks of 4 (1.5 GB of tables, the cap is 1.5 GiB).
  const Case nonres{"non-resolvable 4000 treatments, 2000 blocks of 4, 2 replicates",
                    Request(true, "4000 2000 4 0 0 2", "0 0 0", "1 1"), "1.2-6.6 s"};
  const Case largest{"non-resolvable 4000 treatments, 5000 blocks of 4, 5 replicates",
                     Request(true, "4000 5000 4 0 0 5", "0 0 0", "1 1"), "-"};
  const Case twoStage{"two-stage 4000 treatments, 3 x 4000, 3 replicates",
                      Request(false, "4000 4000 3 3 4000 3", "1 0 0", "1 1"), "3.3 s"};
  const Case twoStageLargest{"two-stage 4000 treatments, 4 x 5000, 5 replicates",
                             Request(false, "4000 5000 4 4 5000 5", "1 0 0", "1 1"), "-"};
  if (stage2) {
    // Stage 1 runs its minute, then the second stage fills its tables and
    // forms the start's efficiencies: the Ctrl-C comes that long after its caption.
    StopAt(twoStage, {0.05, 0.3, 0.8}, "Row column design [");
    StopAt(twoStageLargest, {0.05, 0.5}, "Row column design [");
    return 0;
  }
  const std::vector<double> moments = {0.2, 0.5, 1.0, 2.0, 4.0, 8.0, 16.0};
  StopAt(nonres, moments);
  StopAt(largest, moments);
  StopAt(twoStage, moments);
  StopAt(twoStageLargest, moments);

  // A 0.3-second limit in the tables of 3,200 treatments. The time test counts
  // whole seconds of the calendar, so the limit is met at the first second's
  // turn after it: at most a second after the start, whatever the set-up.
  const std::string limited = Request(true, "3200 1600 4 0 0 2", "0 0 0", "0.005 0.005");
  std::printf("non-resolvable 3200 treatments, 0.3 s limit (before: 1.2-1.5 s)\n");
  for (int i = 0; i < 5; ++i) {
    const Outcome o = Run(limited, -1.0);
    std::printf("  ended at %.3f s  (%s)\n", o.end, o.last.c_str());
    std::fflush(stdout);
    usleep(370000);  // another part of the calendar second
  }
  return 0;
}
