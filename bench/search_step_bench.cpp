// What one interchange-search step costs: the exchange delta and count
// update of a trial, the rank-two update of a v x v inverse that an
// accepted interchange of an efficiency search makes, and the cyclic
// search's move (lag counts and deviation kept current) and its circulant
// efficiency factor, computed at every tie with the best deviation.
//
//   cmake -S . -B build-bench -DORV_BENCH=ON -DCMAKE_BUILD_TYPE=Release
//   cmake --build build-bench --target search_step_bench && build-bench/bench/search_step_bench
#include <chrono>
#include <cstdio>
#include <vector>

#include "blocks/cyclic_search.h"
#include "frame/numeric/count_services.h"
#include "platform/runtime_random.h"

namespace {

using Clock = std::chrono::steady_clock;

double NanosecondsPer(Clock::time_point start, long operations) {
  const std::chrono::duration<double, std::nano> elapsed = Clock::now() - start;
  return elapsed.count() / operations;
}

struct IntRows {
  IntRows(int rows, int cols) : data(static_cast<size_t>(rows) * cols), pointers(rows) {
    for (int i = 0; i < rows; ++i) pointers[i] = data.data() + static_cast<size_t>(i) * cols;
  }
  std::vector<int> data;
  std::vector<int*> pointers;
};

struct Trial {
  int a, b, x, y;
};

std::vector<Trial> RandomTrials(int groups, int v, int count) {
  std::vector<Trial> trials(count);
  for (Trial& t : trials) t = {orv::Rand() % groups, orv::Rand() % groups, orv::Rand() % v, orv::Rand() % v};
  return trials;
}

void ExchangeBench() {
  const int groups = 50, v = 200, count = 1 << 20, rounds = 10;
  IntRows N(groups, v);
  for (int& n : N.data) n = 2 + orv::Rand() % 3;
  const std::vector<Trial> trials = RandomTrials(groups, v, count);

  double sum = 0.0;
  auto start = Clock::now();
  for (int r = 0; r < rounds; ++r) {
    for (const Trial& t : trials) sum += orv::ExchangeHalfDelta(t.a, t.b, t.x, t.y, N.pointers.data());
  }
  std::printf("exchange delta            %8.2f ns   (checksum %.0f)\n",
              NanosecondsPer(start, static_cast<long>(count) * rounds), sum);

  start = Clock::now();
  for (int r = 0; r < rounds; ++r) {
    for (const Trial& t : trials) {
      orv::ExchangeCounts(t.a, t.b, t.x, t.y, N.pointers.data());
      orv::ExchangeCounts(t.a, t.b, t.y, t.x, N.pointers.data());  // and back
    }
  }
  std::printf("concurrence count update  %8.2f ns   (per update)\n",
              NanosecondsPer(start, 2L * count * rounds));
}

// M := M - a0 u0 u0' - a1 u1 u1' on a full symmetric v x v matrix.
void RankTwoBench(int v) {
  std::vector<double> M(static_cast<size_t>(v) * v), u0(v), u1(v);
  for (double& m : M) m = orv::Rand() / 32767.0;
  for (int i = 0; i < v; ++i) {
    u0[i] = orv::Rand() / 32767.0 - 0.5;
    u1[i] = orv::Rand() / 32767.0 - 0.5;
  }
  const int updates = v <= 100 ? 20000 : 1000;
  const double a0 = 1e-6, a1 = -1e-6;
  const auto start = Clock::now();
  for (int n = 0; n < updates; ++n) {
    for (int i = 0; i < v; ++i) {
      double* row = &M[static_cast<size_t>(i) * v];
      const double f0 = a0 * u0[i], f1 = a1 * u1[i];
      for (int j = 0; j < v; ++j) row[j] -= f0 * u0[j] + f1 * u1[j];
    }
  }
  std::printf("rank-two update v = %-4d  %8.1f us   (checksum %.3f)\n", v,
              NanosecondsPer(start, updates) / 1000.0, M[0]);
}

void CyclicStepBench(int v, int k, int r) {
  orv::CyclicSearch search;
  if (search.Start(v, k, r) != orv::CyclicSearch::StartResult::kStarted) return;
  search.RandomStart();
  const long moves = 1000000;
  double deviation = 0.0, sum = 0.0;
  auto start = Clock::now();
  for (long n = 0; n < moves; ++n) {
    search.Move(false, &deviation);
    sum += deviation;
    search.Undo();
  }
  std::printf("cyclic move + undo (%d,%d,%d) %8.1f ns   (checksum %.0f)\n", v, k, r,
              NanosecondsPer(start, moves), sum);
  const long evaluations = 20000;
  start = Clock::now();
  for (long n = 0; n < evaluations; ++n) sum += search.Efficiency();
  std::printf("cyclic efficiency (%d,%d,%d) %8.1f us\n", v, k, r,
              NanosecondsPer(start, evaluations) / 1000.0);
}

}  // namespace

int main() {
  orv::Srand(1);
  ExchangeBench();
  RankTwoBench(100);
  RankTwoBench(500);
  CyclicStepBench(100, 10, 10);
  CyclicStepBench(500, 5, 5);
  CyclicStepBench(500, 25, 25);
  return 0;
}
