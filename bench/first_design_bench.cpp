// The largest sizes of each design family that give a first design within
// a time limit (default a minute) on one core. Each family climbs a ladder
// of sizes; every size is one whole request (validation, set-up, search,
// writing) through the request-file export, or the crossover entry, with the
// time limit as its stage limit. The first design it records is timed and
// then the run is interrupted (it keeps that design), so a size costs its
// time to a first design, and the first size past the limit costs the limit.
// A family stops at the first size that gives no design: the line says why
// (the time limit ran out before a first design, not enough memory, or the
// request refused). The last "yes" line of a family is its largest size.
//
//   cmake -S . -B build-bench -DORV_BENCH=ON -DCMAKE_BUILD_TYPE=Release
//   cmake --build build-bench --target first_design_bench
//   build-bench/bench/first_design_bench [seconds, default 60] [family]
//
// A whole run takes about twice the limit per family (some 30 minutes at a
// minute); a family name (the first word of its line) runs that family alone.
// Runs in a fresh temporary directory (design logs, answers, reports).
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench_support.h"
#include "crossover/crossover_compute.h"
#include "crossover/crossover_run_dialog.h"
#include "frame/api/exports.h"
#include "frame/state/message_gate.h"
#include "frame/state/shared_globals.h"
#include "platform/events.h"
#include "platform/progress_view.h"

namespace {

using orv::bench::Clock;

// Notes the first recorded design (a progress line of a design stage, a row
// of the crossover model table). The run is asked to stop two pumps later:
// the window pumps while it shows the line, before the design is stored.
class FirstDesignView : public orv::RunView, public orv::QueuedEvents {
 public:
  FirstDesignView() {
    orv::SetRunView(this);
    orv::SetEventSource(this);
  }
  ~FirstDesignView() override {
    orv::SetRunView(nullptr);
    orv::SetEventSource(nullptr);
  }
  FirstDesignView(const FirstDesignView&) = delete;
  FirstDesignView& operator=(const FirstDesignView&) = delete;

  void Show(bool) override {}
  void SetTitle(const char*) override {}
  void SetItemText(int id, const char* text) override {
    for (const auto& row : orv::kCrossoverTableCells)
      if (id == row[3] && text && *text) First();
  }
  void ProgressLine(const char*, const char*, const char*) override { First(); }
  void ValueLine(const std::vector<std::string>&) override {}
  void BeginPump() override {
    if (found && ++pumpsAfter_ == 2) orv::RequestInterrupt();
  }
  bool found = false;
  Clock::time_point at{};

 private:
  void First() {
    if (found) return;
    found = true;
    at = Clock::now();
  }
  int pumpsAfter_ = 0;
};

struct Family {
  const char* name;
  const char* shape;                     // the sizes the ladder varies
  std::vector<int> ladder;               // the varied size n
  std::function<std::string(int, double)> request;  // n, minutes -> request text (block families)
  bool crossover = false;                // n = subjects of the crossover search below
};

// The lines of a request in the layout of the request file.
std::string Lines(std::initializer_list<std::string> lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

std::string N(long long x) { return std::to_string(x); }

std::string Limits(double minutes) {
  char text[64];
  std::snprintf(text, sizeof text, "1 %.6f %.6f", minutes, minutes);
  return text;
}

std::vector<Family> Families() {
  const std::vector<int> v = {100, 200, 400, 800, 1200, 1600, 2000, 2400, 3200, 4000};
  std::vector<Family> f;
  f.push_back({"cyclic", "v in v blocks of 4, r = 4", v, [](int n, double m) {
                 return Lines({"1 0", N(n) + " " + N(n) + " 4 0 0 4", "0 0 1", "0 0 0", "1", "1", "1", "5", Limits(m)});
               }});
  f.push_back({"nonresolvable", "v in v/2 blocks of 4, r = 2", v, [](int n, double m) {
                 return Lines({"1 0", N(n) + " " + N(n / 2) + " 4 0 0 2", "0 0 0", "0 0 0", "1", "1", "1", "5", Limits(m)});
               }});
  f.push_back({"nonresolvable-2", "v in v blocks of 2, r = 2", v, [](int n, double m) {
                 return Lines({"1 0", N(n) + " " + N(n) + " 2 0 0 2", "0 0 0", "0 0 0", "1", "1", "1", "5", Limits(m)});
               }});
  f.push_back({"resolvable", "v in 3 replicates of v/4 blocks of 4", v, [](int n, double m) {
                 return Lines({"1 1", N(n) + " " + N(n / 4) + " 4 0 0 3", "0 0 0", "0 0 0", "1", "1", "1", "5", Limits(m)});
               }});
  f.push_back({"unequal", "v + 2 in 2 replicates of v/4 + 1 blocks of 4 and 3", v, [](int n, double m) {
                 return Lines({"1 1", N(n + 2) + " " + N(n / 4 + 1) + " 4 0 0 2", "0 0 0", "0 0 0", "1", "1", "1", "5",
                               Limits(m)});
               }});
  f.push_back({"alpha", "v in 3 replicates of v/5 blocks of 5", v, [](int n, double m) {
                 return Lines({"1 1", N(n) + " " + N(n / 5) + " 5 0 0 3", "0 1 0", "0 0 0", "1", "1", "1", "5", Limits(m)});
               }});
  f.push_back({"prep", "v over 2 locations of 1.5 v plots in blocks of 3", v, [](int n, double m) {
                 return Lines({"1 2", N(n) + " " + N(n / 2) + " 3 0 0 2", "0 0 0", "0 0 0", "1", "1", "1", "5", Limits(m),
                               "p-rep 2 " + N(3 * n / 2) + " 3.0 2"});
               }});
  f.push_back({"rowcol", "v in 3 rows by v columns, r = 3", v, [](int n, double m) {
                 return Lines({"0 0", N(n) + " " + N(n) + " 3 3 " + N(n) + " 3", "0 0 0", "0 0 0", "1", "1", "1", "5",
                               Limits(m)});
               }});
  f.push_back({"resrowcol", "v in 3 replicates of 4 rows by v/4 columns", v, [](int n, double m) {
                 return Lines({"0 1", N(n) + " " + N(n / 4) + " 4 4 " + N(n / 4) + " 3", "0 0 0", "0 0 0", "1", "1", "1",
                               "5", Limits(m)});
               }});
  f.push_back({"resrowcol-reps", "100 in r replicates of 2 rows by 50 columns", {10, 20, 40, 60, 80, 100},
               [](int n, double m) {
                 return Lines({"0 1", "100 50 2 2 50 " + N(n), "0 0 0", "0 0 0", "1", "1", "1", "5", Limits(m)});
               }});
  f.push_back({"factorial", "v/10 x 10 levels in v/5 blocks of 10, r = 2", v, [](int n, double m) {
                 return Lines({"1 0", N(n) + " " + N(n / 5) + " 10 0 0 2", "0 0 0", "0 0 0", "1",
                               "2 " + N(n / 10) + " 10", "1", "5", Limits(m)});
               }});
  f.push_back({"factorial-resolvable", "v/10 x 10 levels in 2 replicates of v/10 blocks of 10", v,
               [](int n, double m) {
                 return Lines({"1 1", N(n) + " " + N(n / 10) + " 10 0 0 2", "0 0 0", "0 0 0", "1",
                               "2 " + N(n / 10) + " 10", "1", "5", Limits(m)});
               }});
  f.push_back({"factorial-alpha", "v/10 x 10 levels, alpha, 2 replicates of v/10 blocks of 10", v,
               [](int n, double m) {
                 return Lines({"1 1", N(n) + " " + N(n / 10) + " 10 0 0 2", "0 1 0", "0 0 0", "1",
                               "2 " + N(n / 10) + " 10", "1", "5", Limits(m)});
               }});
  f.push_back({"factorial-rowcol", "v/10 x 10 levels in 10 rows by v/5 columns, r = 2", v, [](int n, double m) {
                 return Lines({"0 0", N(n) + " " + N(n / 5) + " 10 10 " + N(n / 5) + " 2", "0 0 0", "0 0 0", "1",
                               "2 " + N(n / 10) + " 10", "1", "5", Limits(m)});
               }});
  Family additive{"crossover", "10 treatments, 10 periods, N subjects, additive model", {100, 200, 400, 600, 800, 1000, 1100}, {}};
  additive.crossover = true;
  f.push_back(additive);
  return f;
}

struct Outcome {
  bool found = false;
  double seconds = 0.0;
  std::string why;
};

Outcome RunBlockRequest(const std::string& text) {
  const char* request = "first_design.req";
  std::FILE* out = std::fopen(request, "w");
  if (!out) return {false, 0.0, "cannot write the request"};
  std::fputs(text.c_str(), out);
  std::fclose(out);
  Outcome o;
  int status = 0;
  FirstDesignView view;
  const Clock::time_point start = Clock::now();
  status = Orvane_StavRelCall(request, "first_design.ans");
  const double all = std::chrono::duration<double>(Clock::now() - start).count();
  o.found = view.found;
  o.seconds = view.found ? std::chrono::duration<double>(view.at - start).count() : all;
  if (!view.found) {
    o.why = "status " + std::to_string(status) + ": " + std::string(g_MessageBuffer);
    for (char& c : o.why)
      if (c == '\n') c = ' ';
  }
  return o;
}

Outcome RunCrossover(int subjects, double minutes) {
  CrossoverParameters r{};
  SetCrossoverDefaults(r);
  r.NumberOfTreatments = 10;
  r.NumberOfPeriods = 10;
  r.NumberOfSubjects = subjects;
  r.CarryoverModel = kAdditive;
  r.RandomSeed = 5;
  std::snprintf(r.ReportFile, sizeof r.ReportFile, "first_design_crossover.report");
  RunOptions options;
  options.bShowProgress = 1;
  options.fTimeStage1 = minutes;
  static CrossoverResults results;
  char error[256] = "";
  Outcome o;
  FirstDesignView view;
  const Clock::time_point start = Clock::now();
  orv::ComputeCrossoverDesign(nullptr, options, r, DesignLabels{nullptr, 0}, &results, error, sizeof error);
  const double all = std::chrono::duration<double>(Clock::now() - start).count();
  o.found = view.found;
  o.seconds = view.found ? std::chrono::duration<double>(view.at - start).count() : all;
  if (!view.found) o.why = error;
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  const double limit = argc > 1 ? std::atof(argv[1]) : 60.0;
  const std::string only = argc > 2 ? argv[2] : "";
  char dir[] = "/tmp/first_design_bench.XXXXXX";
  if (!mkdtemp(dir) || chdir(dir) != 0) {
    std::fprintf(stderr, "cannot make a working directory\n");
    return 2;
  }
  SetPopupsEnabled(false);
  std::printf("first design within %.0f s, one core; working directory %s\n", limit, dir);
  std::printf("%-22s %-55s %6s  %-4s %9s  %s\n", "family", "shape", "n", "yes?", "seconds", "why not");
  for (const Family& f : Families()) {
    if (!only.empty() && only != f.name) continue;
    for (int n : f.ladder) {
      const Outcome o = f.crossover ? RunCrossover(n, limit / 60.0) : RunBlockRequest(f.request(n, limit / 60.0));
      std::printf("%-22s %-55s %6d  %-4s %9.2f  %s\n", f.name, f.shape, n, o.found ? "yes" : "no", o.seconds,
                  o.why.c_str());
      std::fflush(stdout);
      if (!o.found) break;
    }
  }
  return 0;
}
