#pragma once
// Brute-force contiguity minima for the tests: the least sum of squared
// counts over every way of placing the treatments, independent of the
// closed form the searches use.
#include <algorithm>
#include <climits>
#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace orv {
namespace designtest {

// Brute force: the least sum of squared counts when each of P codes occurs
// m times among groups of the given capacities, by exhausting the splits of
// each code's m occurrences over the groups (memoised on the capacities
// left).
inline int LeastSquares(int P, int m, std::vector<int> capacity) {
  std::map<std::pair<int, std::vector<int>>, int> memo;
  std::function<int(int, std::vector<int>&)> best = [&](int code, std::vector<int>& left) {
    if (code == P) return std::all_of(left.begin(), left.end(), [](int c) { return c == 0; }) ? 0 : INT_MAX / 2;
    auto key = std::make_pair(code, left);
    if (auto it = memo.find(key); it != memo.end()) return it->second;
    int result = INT_MAX / 2;
    std::vector<int> split(left.size(), 0);
    std::function<void(size_t, int, int)> place = [&](size_t g, int remaining, int squares) {
      if (g + 1 == left.size()) {
        if (remaining > left[g]) return;
        left[g] -= remaining;
        result = std::min(result, squares + remaining * remaining + best(code + 1, left));
        left[g] += remaining;
        return;
      }
      for (int n = 0; n <= std::min(remaining, left[g]); ++n) {
        left[g] -= n;
        place(g + 1, remaining - n, squares + n * n);
        left[g] += n;
      }
    };
    place(0, m, 0);
    memo[key] = result;
    return result;
  };
  return best(0, capacity);
}

// The least contiguity criterion of P codes in long groups of m replicates
// (longSizes), each replicate b blocks of k plots, blocks in groups of c
// (the last b mod c): every code occurs m times in each long group, and each
// group holds its fixed number of plots.
inline double LeastContiguitySquares(int P, int k, int b, int c, const std::vector<int>& longSizes) {
  double sum = 0.0;
  for (int m : longSizes) {
    std::vector<int> capacity;
    for (int first = 0; first < b; first += c) capacity.push_back(std::min(c, b - first) * m * k);
    sum += LeastSquares(P, m, capacity);
  }
  return sum;
}

}  // namespace designtest
}  // namespace orv
