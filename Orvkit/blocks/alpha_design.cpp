/*
 * Builds random generating arrays for alpha designs, scores them and expands them into block
 * layouts. AlphaSizesOf comes first: it checks and derives the sizes, and the other functions rely
 * on them without checking again. MakeAlphaArray must then shape the array before
 * RandomGeneratingArray fills it. Scoring reduces the array to pair-difference counts, inverts one
 * matrix per nonzero frequency and turns the trace sum into an efficiency, using frequency tables
 * the caller owns and can reuse. Scoring and expansion read the array through ReplicateRows, so
 * reservoir rows never affect them.
 */
#include "blocks/alpha_design.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "frame/records/row_tables.h"
#include "platform/runtime_random.h"

namespace orv {

bool AlphaSizesOf(int k, int s, int r, bool contiguous, int n, const std::vector<int>& groupSizes,
                  AlphaSizes* sizes, const char** error) {
  *error = nullptr;
  if (k < 1 || s < 1 || r < 1) {
    *error = "Alpha design sizes must be positive";
    return false;
  }
  // The caller's n is ignored here: n = 5 with s = 6 is accepted and stored as 1.
  if (!contiguous) n = 1;
  if (n < 1 || s % n != 0) {
    *error = "The number of contiguous columns must divide the blocks per replicate";
    return false;
  }
  // Filled locally so that a refusal further down leaves the caller's *sizes untouched.
  AlphaSizes out;
  out.k = k;
  out.s = s;
  out.r = r;
  out.n = n;
  out.q = s / n;
  out.contiguous = contiguous;
  if (!contiguous) {
    out.groupSizes = {r};
    out.groupRows = {r};
  } else {
    long long total = 0;
    for (int z : groupSizes) {
      // Tested for each group because the total alone would let {5, -1} pass for r = 4.
      if (z < 1) {
        *error = "Replicate group sizes must be positive";
        return false;
      }
      total += z;
      out.groupSizes.push_back(z);
      out.groupRows.push_back(static_cast<int>((z + static_cast<long long>(s) - 1) / s * s));
    }
    if (groupSizes.empty() || total != r) {
      *error = "Replicate group sizes must add up to the replicates";
      return false;
    }
  }
  // The pair-difference table must be addressable.
  CheckedCellCount({static_cast<int64_t>(r) * (r - 1) / 2, s});
  *sizes = std::move(out);
  return true;
}

AlphaArray MakeAlphaArray(const AlphaSizes& sizes) {
  AlphaArray array;
  for (int g = 0; g < sizes.Groups(); ++g) {
    array.groups.emplace_back(static_cast<std::size_t>(sizes.groupRows[g]),
                              std::vector<int>(static_cast<std::size_t>(sizes.k), 0));
    // Without contiguity counts stays empty, so it may be indexed only when sizes.contiguous is
    // set.
    if (sizes.contiguous)
      array.counts.emplace_back(static_cast<std::size_t>(sizes.k),
                                std::vector<int>(static_cast<std::size_t>(sizes.q), 0));
  }
  return array;
}

// The pointers borrow the array's row storage and must not outlive it or a resize of its tables.
std::vector<const int*> ReplicateRows(const AlphaSizes& sizes, const AlphaArray& array) {
  std::vector<const int*> rows;
  for (int g = 0; g < sizes.Groups(); ++g)
    for (int i = 0; i < sizes.groupSizes[g]; ++i) rows.push_back(array.groups[g][i].data());
  return rows;
}

void ShuffleValues(int m, int* a) {
  // The step j = 1 moves nothing but still uses up a Rand() call; skipping it would shift all
  // later draws of the same seed.
  for (int j = m; j >= 1; --j) {
    const int x = Rand() % j;
    const int taken = a[x];
    for (int t = x; t < j - 1; ++t) a[t] = a[t + 1];
    a[j - 1] = taken;
  }
}

int BalancedSquareSum(int z, int q) {
  // c is the largest class count, ceil(z / q); rem classes hold c and the others c - 1. For z = 5
  // and q = 2, c = 3 and rem = 1, giving 9 + 4 = 13.
  const int c = z <= q ? 1 : (z + q - 1) / q;
  const int rem = z - (c - 1) * q;
  return rem * c * c + (q - rem) * (c - 1) * (c - 1);
}

bool RandomGeneratingArray(const AlphaSizes& sizes, AlphaArray* array,
                           const std::function<bool()>& stopRequested) {
  const int k = sizes.k, s = sizes.s, q = sizes.q, n = sizes.n;
  if (!sizes.contiguous) {
    for (int i = 0; i < sizes.r; ++i)
      for (int l = 0; l < k; ++l) array->groups[0][i][l] = Rand() % s;
    return true;
  }
  for (int g = 0; g < sizes.Groups(); ++g) {
    const int rows = sizes.groupRows[g], z = sizes.groupSizes[g];
    std::vector<int> w(static_cast<std::size_t>(rows));
    // For q = 2 and n = 3 this starts 0, 3, 1, 4, 2, 5. The sequence is not rebuilt per column or
    // retry, since shuffling only permutes it and so keeps each value's multiplicity.
    for (int x = 0; x < rows; ++x) w[x] = ((x / q) % n) + (x % q) * n;
    const int target = BalancedSquareSum(z, q);
    IntRows& table = array->groups[g];
    for (int l = 0; l < k; ++l) {
      std::vector<int>& count = array->counts[g][l];
      for (;;) {
        std::fill(count.begin(), count.end(), 0);
        ShuffleValues(rows, w.data());
        for (int x = 0; x < rows; ++x) {
          table[x][l] = w[x];
          // Only the first z rows are replicates; w[x] / n is the column group of the value.
          if (x < z) ++count[w[x] / n];
        }
        int squares = 0;
        for (int c = 0; c < q; ++c) squares += count[c] * count[c];
        if (squares == target) break;
        if (stopRequested && stopRequested()) return false;
      }
    }
  }
  return true;
}

void BuildProductFourierTables(int q, int n, double** cosine, double** sine) {
  for (int f1 = 0; f1 < q; ++f1) {
    for (int f2 = 0; f2 < n; ++f2) {
      for (int c = 0; c < q; ++c) {
        for (int a = 0; a < n; ++a) {
          const double angle = a * 6.283185307179586 * f2 / n + c * 6.283185307179586 * f1 / q;
          cosine[f1 * n + f2][c * n + a] = std::cos(angle);
          sine[f1 * n + f2][c * n + a] = std::sin(angle);
        }
      }
    }
  }
}

void CountReplicateDifferences(const AlphaSizes& sizes, const AlphaArray& array,
                               std::vector<int>* D) {
  const int r = sizes.r, s = sizes.s;
  const std::vector<const int*> rows = ReplicateRows(sizes, array);
  // The index of the first pair with j = r lies one past the last real entry, so it serves as the
  // table size.
  D->assign(static_cast<std::size_t>(PairDifferenceIndex(0, r, 0, s)), 0);
  for (int j = 1; j < r; ++j)
    for (int i = 0; i < j; ++i)
      for (int l = 0; l < sizes.k; ++l) {
        const int d = GroupDifference(rows[i][l], rows[j][l], sizes.q, sizes.n);
        ++(*D)[static_cast<std::size_t>(PairDifferenceIndex(i, j, d, s))];
      }
}

FourierDesignSizes AlphaFourierSizes(const AlphaSizes& sizes) {
  FourierDesignSizes fourier;
  fourier.rows = sizes.r;
  fourier.columns = sizes.k;
  fourier.shifts = sizes.s;
  fourier.replication = sizes.k;  // scale 1 / (r k)
  fourier.blockSize = sizes.r;    // diagonal 1 - 1/r
  fourier.inexact = false;
  return fourier;
}

FourierTables AlphaFourierTables(const AlphaSizes& sizes) {
  FourierTables tables(sizes.r, sizes.s);
  BuildProductFourierTables(sizes.q, sizes.n, tables.cosine.rows(), tables.sine.rows());
  return tables;
}

bool InvertFrequencyMatrices(const AlphaSizes& sizes, const std::vector<int>& D,
                             FourierTables* tables, double* T, WorkPoll* poll) {
  const std::vector<double> weights(static_cast<std::size_t>(sizes.r), 1.0);
  // S is copied to *T only after success, which keeps the caller's value on failure; E is not
  // used.
  double E = 0.0, S = 0.0;
  if (!FullFourierEfficiency(AlphaFourierSizes(sizes), D, 0.0, weights, tables, &E, &S, poll))
    return false;
  *T = S;
  return true;
}

double AlphaEfficiencyFactor(const AlphaSizes& sizes, double T) {
  // There are no nonzero frequencies here, and k = 1 would otherwise give 0 / 0.
  if (sizes.s == 1) return 1.0;
  const double v1 = sizes.Treatments() - 1.0;
  // For the lattice k = s = 5, r = 2, each of the 4 matrices is I / 2 with inverse trace 4, so T =
  // 16 and E = 24 / (24 - 8 + 16) = 0.75.
  return v1 / ((v1 - static_cast<double>(sizes.r) * (sizes.s - 1)) + T);
}

double EvaluateGeneratingArray(const AlphaSizes& sizes, const AlphaArray& array,
                               FourierTables* tables, double* T, WorkPoll* poll) {
  std::vector<int> D;
  CountReplicateDifferences(sizes, array, &D);
  if (!InvertFrequencyMatrices(sizes, D, tables, T, poll)) return 0.0;
  return AlphaEfficiencyFactor(sizes, *T);
}

void DevelopAlphaDesign(const AlphaSizes& sizes, const AlphaArray& array, int*** design) {
  const int s = sizes.s, q = sizes.q, n = sizes.n;
  const std::vector<const int*> rows = ReplicateRows(sizes, array);
  for (int rho = 0; rho < sizes.r; ++rho)
    for (int l = 0; l < sizes.k; ++l) {
      // Adding every (j, t) to (c, a) visits each group element once, so position l spreads
      // treatments l s to l s + s - 1 over the s blocks without repeats.
      const int c = rows[rho][l] / n, a = rows[rho][l] % n;
      for (int j = 0; j < q; ++j)
        for (int t = 0; t < n; ++t)
          design[rho][l][j * n + t] = l * s + ((c + j) % q) * n + (a + t) % n;
    }
}

}  // namespace orv
