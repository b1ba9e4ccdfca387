/*
 * Fills the p x n table of a start design and adds up how often each treatment occurs per subject
 * and per period. The cells come from a shifted Williams sequence, a running cyclic fill, or a
 * replication list shuffled within subjects. Counting comes last because the shuffle and
 * ForceSelfFollows still move treatments between cells.
 */
#include "crossover/crossover_start_design.h"

#include <utility>
#include <vector>

#include "crossover/crossover_parameters.h"
#include "frame/numeric/count_services.h"

namespace orv {

void ForceSelfFollows(int t, int p, int n, int** D) {
  for (int i = 0; i < t; ++i) {
    int j1 = 0, s1 = 0, j2 = 0, s2 = 0;
    bool first = false;
    for (int j = 0; j < p && !first; ++j) {
      for (int s = 0; s < n; ++s) {
        // The last period is excluded because the cell below the first occurrence, D[j1 + 1][s1],
        // must exist.
        if (j < p - 1 && D[j][s] == i) {
          j1 = j;
          s1 = s;
          first = true;
          break;
        }
      }
    }
    // The next occurrence after (j1, s1) in the same order, any period.
    bool second = false;
    // Starting at p skips the search when there was no first occurrence.
    for (int j = first ? j1 : p; j < p && !second; ++j) {
      for (int s = (j == j1 ? s1 + 1 : 0); s < n; ++s) {
        if (D[j][s] == i) {
          j2 = j;
          s2 = s;
          second = true;
          break;
        }
      }
    }
    // For rows {0, 1} and {1, 0}, treatment 0 is found at (0, 0) and (1, 1); the exchange makes
    // the second row {0, 1}, and replications are kept.
    std::swap(D[j1 + 1][s1], D[j2][s2]);
  }
}

void BuildStartDesign(int model, int t, int p, int n, int** D, int** subjectCount,
                      int** periodCount, int cyclic, const int* replication, bool periodBalance) {
  if (cyclic && periodBalance && p % t == 0) {
    // Williams' sequence 0, 1, t-1, 2, t-2, ..., shifted by s for subject s.
    std::vector<int> w(static_cast<size_t>(t));
    // For t = 4 this gives 0, 1, 3, 2; the outer remainder turns t into 0 at k = 0.
    for (int k = 0; k < t; ++k) w[k] = k % 2 ? (k + 1) / 2 : (t - k / 2) % t;
    for (int j = 0; j < p; ++j)
      for (int s = 0; s < n; ++s) D[j][s] = (s + w[j % t]) % t;
  } else if (cyclic) {
    // Each subject continues where the previous one ended: p = 2 and t = 3 give 0 1, 2 0, 1 2.
    for (int j = 0; j < p; ++j)
      for (int s = 0; s < n; ++s) D[j][s] = (s * p + j) % t;
  } else {
    std::vector<int> list;
    list.reserve(static_cast<size_t>(p) * static_cast<size_t>(n));
    for (int i = 0; i < t; ++i) list.insert(list.end(), static_cast<size_t>(replication[i]), i);
    size_t k = 0;  // a short list (replications not checked) leaves treatment 0
    for (int j = 0; j < p; ++j)
      for (int s = 0; s < n; ++s, ++k) D[j][s] = k < list.size() ? list[k] : 0;
    std::vector<int> sequence(static_cast<size_t>(p));
    for (int s = 0; s < n; ++s) {
      for (int j = 0; j < p; ++j) sequence[j] = D[j][s];
      RandomPermutation(p, sequence.data());
      for (int j = 0; j < p; ++j) D[j][s] = sequence[j];
    }
    if (model == kInteraction || model == kSelfAdjacency || model == kNoSelfCarryover)
      ForceSelfFollows(t, p, n, D);
  }
  for (int j = 0; j < p; ++j) {
    for (int s = 0; s < n; ++s) {
      subjectCount[s][D[j][s]] += 1;
      periodCount[j][D[j][s]] += 1;
    }
  }
}

}  // namespace orv
