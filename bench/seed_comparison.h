#pragma once
// Ten-seed comparisons of a search before and after a change, through the
// host program: a request (text whose line "SEED" takes the seed) is run by
// this build's orvane over the seeds 1 to 10, once with the design library
// named by the environment variable ORV_BEFORE_LIBRARY (a build of the
// library before the change, e.g. main's build/Orvkit/libOrvkit.so) and once
// with this build's library. Per case one line: the lowest / median / highest
// value of each side, then the values seed by seed. The runs use the real
// clock (the request's time limit); ORV_BENCH_JOBS (default 3) run at once.
// Without ORV_BEFORE_LIBRARY the comparison is skipped.
//
// The value is read from what the run left: the last "LABEL value" line of
// the design log (e.g. "Block", "Spatial", "Row-Column"); "factorial" takes
// the weighted mean of the factorial effects' efficiency factors (with the
// weights the log shows); "crossover" takes the weighted value of the
// crossover search's efficiency lines on standard output (0.9 Direct + 0.1
// Carryover), and 0 when no design was generated.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifndef ORV_BENCH_ORVANE
#error "ORV_BENCH_ORVANE names the host program (set by bench/CMakeLists.txt)"
#endif

namespace orv {
namespace bench {

inline std::string ReadWhole(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline double LoggedValue(const std::string& label, const std::string& dir) {
  if (label == "crossover") {
    const std::string out = ReadWhole(dir + "/out.txt");
    std::smatch m;
    double direct = 0.0, carryover = 0.0;
    if (std::regex_search(out, m, std::regex("Direct ([0-9.]+)"))) direct = std::stod(m[1]);
    if (std::regex_search(out, m, std::regex("Carryover ([0-9.]+)"))) carryover = std::stod(m[1]);
    return 0.9 * direct + 0.1 * carryover;
  }
  const std::string log = ReadWhole(dir + "/Design.log");
  if (label == "factorial") {
    const std::regex effect(R"(\n\s+E\d+\s+([0-9.]+)[^\n]*\(\s*([0-9.]+)\)[ \t]*(?=\n))");
    double sum = 0.0, weights = 0.0;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), effect); it != std::sregex_iterator(); ++it) {
      sum += std::stod((*it)[1]) * std::stod((*it)[2]);
      weights += std::stod((*it)[2]);
    }
    return weights > 0.0 ? sum / weights : 0.0;
  }
  const std::regex line("\\n\\s*" + label + "\\s+([0-9.]+)");
  double value = 0.0;
  for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
    value = std::stod((*it)[1]);
  return value;
}

// One run in a directory of its own; the value it reached.
inline double RunOnce(const std::string& library, const std::string& request, const std::string& label,
                      bool crossover, int seed) {
  char dir[] = "/tmp/orv_seed_comparison.XXXXXX";
  if (!mkdtemp(dir)) return 0.0;
  std::string text = request;
  const size_t at = text.find("SEED");
  if (at != std::string::npos) text.replace(at, 4, std::to_string(seed));
  std::ofstream(std::string(dir) + "/r.req") << text;
  const std::string command = std::string("cd ") + dir + " && " + ORV_BENCH_ORVANE + " --library " + library +
                              (crossover ? " --crossover r.req a.ans" : " r.req a.ans --log-option 1") + " > out.txt 2>&1";
  const int status = std::system(command.c_str());
  const double value = crossover && status != 0 ? 0.0 : LoggedValue(label, dir);
  std::system((std::string("rm -rf ") + dir).c_str());
  return value;
}

inline std::string Spread(std::vector<double> x) {
  std::sort(x.begin(), x.end());
  char text[64];
  std::snprintf(text, sizeof text, "%.6f / %.6f / %.6f", x.front(), x[x.size() / 2], x.back());
  return text;
}

// Prints the comparison of one case (see the top of the file).
inline void CompareOverSeeds(const char* name, const std::string& request, const std::string& label,
                             bool crossover = false, int seeds = 10) {
  const char* before = std::getenv("ORV_BEFORE_LIBRARY");
  if (before == nullptr || *before == '\0') {
    std::printf("%-28s skipped: ORV_BEFORE_LIBRARY names no library\n", name);
    return;
  }
  const char* jobsText = std::getenv("ORV_BENCH_JOBS");
  const int jobs = std::max(1, jobsText ? std::atoi(jobsText) : 3);
  const std::string libraries[2] = {before, ORV_BENCH_LIBRARY};
  std::vector<double> values(2 * static_cast<size_t>(seeds));
  for (size_t first = 0; first < values.size(); first += jobs) {
    std::vector<std::thread> running;
    for (size_t i = first; i < std::min(values.size(), first + jobs); ++i) {
      running.emplace_back([&, i] {
        values[i] = RunOnce(libraries[i / seeds], request, label, crossover, static_cast<int>(i % seeds) + 1);
      });
    }
    for (std::thread& t : running) t.join();
  }
  const std::vector<double> b(values.begin(), values.begin() + seeds), a(values.begin() + seeds, values.end());
  std::printf("%-28s before %s   after %s   (lowest / median / highest, seeds 1-%d)\n", name, Spread(b).c_str(),
              Spread(a).c_str(), seeds);
  for (int side = 0; side < 2; ++side) {
    std::printf("  %-6s", side == 0 ? "before" : "after");
    for (double v : side == 0 ? b : a) std::printf(" %.6f", v);
    std::printf("\n");
  }
  std::fflush(stdout);
}

}  // namespace bench
}  // namespace orv
