// Evaluation of Williams designs (p = t periods; t subjects for even t, 2t
// for odd t) under the additive (1) and interaction (2) models up to t = 50
// and the second-order model (8) up to t = 20: the direct efficiency, its
// bound for the design where one is known ((t^2 - t - 2)/(t^2 - t - 1) under
// model 1; the interaction model cannot be estimated from a Williams design,
// so its efficiencies are 0), and the seconds per evaluation.
//
//   cmake -S . -B build-bench -DORV_BENCH=ON -DCMAKE_BUILD_TYPE=Release
//   cmake --build build-bench --target crossover_evaluation_bench
//   build-bench/bench/crossover_evaluation_bench [largest t, default 50]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "crossover/crossover_exports.h"

namespace {

// Subject 1 takes 0, 1, t-1, 2, t-2, ...; subject s adds s - 1 modulo t; an
// odd t adds the reversed sequences. Returns the design [period][subject].
std::vector<int> WilliamsDesign(int t, int& subjects) {
  std::vector<int> first;
  for (int k = 0, low = 1, high = t - 1; k < t; ++k) {
    if (k == 0) first.push_back(0);
    else if (k % 2 == 1) first.push_back(low++);
    else first.push_back(high--);
  }
  subjects = t % 2 == 0 ? t : 2 * t;
  std::vector<int> design(static_cast<size_t>(t) * subjects);
  for (int s = 0; s < subjects; ++s) {
    for (int j = 0; j < t; ++j) {
      const int base = s < t ? first[j] : first[t - 1 - j];
      design[static_cast<size_t>(j) * subjects + s] = (base + s % t) % t;
    }
  }
  return design;
}

}  // namespace

int main(int argc, char** argv) {
  const int largest = argc > 1 ? std::atoi(argv[1]) : 50;
  CrossoverParameters record{};
  SetCrossoverDefaults(record);
  std::printf("%5s %4s %4s %9s %10s %10s %10s\n", "model", "t", "n", "direct", "bound", "carry-over", "seconds");
  const int sizes[] = {3, 4, 5, 6, 7, 8, 9, 10, 12, 15, 20, 25, 30, 40, 50};
  for (int model : {1, 2, 8}) {
    for (int t : sizes) {
      if (t > largest || (model == 8 && t > 20)) continue;
      int subjects = 0;
      const std::vector<int> design = WilliamsDesign(t, subjects);
      double efficiency[3] = {0.0, 0.0, 0.0};
      char error[128] = "";
      const auto start = std::chrono::steady_clock::now();
      const int ok = Orvane_evaluateCrossover(&record, model, t, t, subjects, design.data(), 0.0, 0, efficiency, 0,
                                              0.0, 1, nullptr, nullptr, nullptr, error, sizeof error);
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (!ok) {
        std::printf("%5d %4d %4d refused: %s\n", model, t, subjects, error);
        continue;
      }
      const double tt = double(t) * t;
      if (model == 1)
        std::printf("%5d %4d %4d %9.6f %10.6f %10.6f %10.3f\n", model, t, subjects, efficiency[0],
                    (tt - t - 2) / (tt - t - 1), efficiency[1], seconds);
      else
        std::printf("%5d %4d %4d %9.6f %10s %10.6f %10.3f\n", model, t, subjects, efficiency[0], "-", efficiency[1],
                    seconds);
      std::fflush(stdout);
    }
  }
  return 0;
}
