#pragma once
// The start design of a crossover search (the search repairs it by random
// swaps until it is connected).
namespace orv {

// D (p x n) := a start design, and the occurrences added to subjectCount
// [n][t] and periodCount [p][t] (passed zeroed).
// cyclic = 0: treatment i repeated replication[i] times, in treatment order,
//   dealt out period by period (D[0][0..n-1] first); each subject's sequence
//   then shuffled with the runtime generator (RandomPermutation), subject
//   after subject; under models 2, 3 and 6 ForceSelfFollows. The replications
//   must add up to p n and be non-negative (the parameter check makes them so).
// cyclic != 0: D[j][s] = (s p + j) mod t, whatever the replications. With
//   periodBalance and p a multiple of t, D[j][s] = (s + w[j mod t]) mod t
//   instead, w Williams' sequence 0, 1, t-1, 2, t-2, ...: (s p + j) mod t
//   would give every subject the same sequence, the farthest design from
//   period balance, while this start meets both balance bounds, and with
//   p = n = t and t even it is a Williams square (every treatment follows
//   every other once).
// The search passes its within-subject-swaps switch as cyclic.
void BuildStartDesign(int model, int t, int p, int n, int** D, int** subjectCount,
                      int** periodCount, int cyclic, const int* replication,
                      bool periodBalance = false);

// For each treatment i in turn: the first occurrence of i in periods
// 0..p-2 (scanning period by period, subject by subject) and the next
// occurrence after it in that order; the cell after the first occurrence is
// exchanged with the second, so that i follows itself. A position not found
// is taken as period 0, subject 0.
void ForceSelfFollows(int t, int p, int n, int** D);

}  // namespace orv
