/*
 * Turns factor levels and block sizes into fixed tables, draws a generating array, scores it
 * through its difference counts and expands it into a design. The model comes first, because its
 * digits and weights drive every later step on the array. A and D form a pair: evaluation reads D
 * alone, so a change to A[p][j] has to be carried into D before the next score. The layout is
 * developed from A and does not need D.
 */
#include "factorial/factorial_alpha_design.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numeric>

#include "frame/numeric/count_services.h"
#include "frame/numeric/matrix_services.h"
#include "platform/runtime_random.h"

namespace orv {

std::vector<int> LatinizedFactorOrder(const std::vector<int>& levels, int ncc) {
  const int nF = static_cast<int>(levels.size());
  std::vector<int> order(nF);
  std::iota(order.begin(), order.end(), 0);
  auto lastFits = [&] { return levels[order[nF - 1]] % ncc == 0; };
  if (ncc <= 1 || nF == 0 || lastFits()) return order;
  // Swaps accumulate, as a failed one is not undone. With levels 3, 2, 5 and ncc = 2 the order
  // becomes 2, 1, 0 (last level 3), then 2, 0, 1 (last level 2), which fits.
  for (int i = 0; i < nF - 1; ++i) {
    std::swap(order[i], order[nF - 1]);
    if (lastFits()) return order;
  }
  std::iota(order.begin(), order.end(), 0);
  return order;
}

void SplitFactorLevels(int s, const std::vector<int>& levels, std::vector<int>* w,
                       std::vector<int>* m) {
  w->clear();
  m->clear();
  int rest = s;
  for (int l : levels) {
    // Earlier factors take their share of s first, so the factor order changes the split. For s =
    // 6 and levels 4, 3, 2 the parts are m = 2, 3, 1 and w = 2, 1, 2, leaving rest at 1.
    const int part = std::gcd(l, rest);
    m->push_back(part);
    w->push_back(l / part);
    rest /= part;
  }
}

void EnumerateFactorSubsets(int nF, OwnedRows<int>* membership, std::vector<int>* order) {
  const int nSub = (1 << nF) - 1;
  membership->Resize(nSub, nF);
  order->assign(nSub, 0);
  for (int q = 0; q < nSub; ++q) {
    for (int f = 0; f < nF; ++f) {
      (*membership)[q][f] = ((q + 1) >> f) & 1;
      (*order)[q] += (*membership)[q][f];
    }
  }
}

void BlockGroupDigits(int s, const std::vector<int>& m, OwnedRows<int>* digits) {
  const int nF = static_cast<int>(m.size());
  digits->Resize(s, nF);
  for (int x = 0; x < s; ++x) {
    int unit = s;
    for (int f = 0; f < nF; ++f) {
      // Mixed-radix reading: unit shrinks to the weight of digit f and reaches 1 at the last
      // factor, as prod m = s. With m = 2, 3 the weights are 3 and 1, so block number 5 has digits
      // 1, 2.
      unit /= m[f];
      (*digits)[x][f] = (x / unit) % m[f];
    }
  }
}

void WithinBlockOffsets(int k, const std::vector<int>& w, const std::vector<int>& m,
                        OwnedRows<int>* offsets) {
  const int nF = static_cast<int>(w.size());
  // The split of k = prod w; a remainder would make a stride 0.
  assert(std::accumulate(w.begin(), w.end(), 1, std::multiplies<int>()) == k);
  offsets->Resize(k, nF);
  for (int p = 0; p < k; ++p) {
    int unit = k;
    for (int f = 0; f < nF; ++f) {
      // Scaling the within digit by m[f] leaves m[f] free values above each offset, which the
      // block part fills when the layout is developed. The two parts therefore never collide on
      // one level.
      unit /= w[f];
      (*offsets)[p][f] = m[f] * ((p / unit) % w[f]);
    }
  }
}

void EffectDegreesOfFreedom(const std::vector<int>& levels, const std::vector<int>& w,
                            const OwnedRows<int>& membership, std::vector<int>* df,
                            std::vector<int>* dfWithin) {
  const int nSub = membership.rowCount(), nF = membership.colCount();
  // Products start at 1. A factor with w = 1 lies wholly between blocks and makes dfWithin 0 for
  // every subset holding it.
  df->assign(nSub, 1);
  dfWithin->assign(nSub, 1);
  for (int q = 0; q < nSub; ++q) {
    for (int f = 0; f < nF; ++f) {
      if (!membership[q][f]) continue;
      (*df)[q] *= levels[f] - 1;
      (*dfWithin)[q] *= w[f] - 1;
    }
  }
}

void BuildCharacterTable(int s, const std::vector<int>& m, const OwnedRows<int>& digits,
                         OwnedRows<double>* cosine, OwnedRows<double>* sine) {
  const int nF = static_cast<int>(m.size());
  cosine->Resize(s, s);
  sine->Resize(s, s);
  for (int x = 0; x < s; ++x) {
    for (int y = 0; y < s; ++y) {
      // Each factor adds a fraction of a full turn. For m = 2, 3 and x = y = 5 (digits 1, 2) that
      // is 1/2 + 4/3 = 11/6 turns, with cosine 0.5.
      double turns = 0.0;
      for (int f = 0; f < nF; ++f)
        turns += static_cast<double>(digits[x][f] * digits[y][f]) / m[f];
      const double angle = 6.283185307179586 * turns;
      (*cosine)[x][y] = std::cos(angle);
      (*sine)[x][y] = std::sin(angle);
    }
  }
}

void CharacterEffectProjectors(int k, int s, const std::vector<int>& w,
                               const OwnedRows<int>& digits, const OwnedRows<int>& membership,
                               std::vector<OwnedRows<double>>* M) {
  const int nSub = membership.rowCount(), nF = membership.colCount();
  M->assign(static_cast<size_t>(s) * nSub, OwnedRows<double>());
  OwnedRows<double> F;
  for (int x = 1; x < s; ++x) {
    for (int S = 0; S < nSub; ++S) {
      OwnedRows<double>& P = (*M)[static_cast<size_t>(x) * nSub + S];
      P.Resize(k, k);
      // The product grows from this 1 x 1 corner; n is the size filled so far and ends at prod w =
      // k.
      P[0][0] = 1.0;
      int n = 1;
      for (int f = 0; f < nF; ++f) {
        const int wf = w[f];
        const bool in = membership[S][f] != 0;
        F.Resize(wf, wf);
        for (int i = 0; i < wf; ++i) {
          for (int j = 0; j < wf; ++j) {
            const double identity = i == j ? 1.0 : 0.0;
            const double mean = 1.0 / wf;
            // A nonzero digit of a factor outside the subset gives a zero matrix, and with it a
            // zero projector: that character carries nothing of the effect.
            if (digits[x][f] != 0) {
              F[i][j] = in ? identity : 0.0;
            } else {
              F[i][j] = in ? identity - mean : mean;
            }
          }
        }
        KroneckerProductInPlace(n, wf, P.rows(), F.rows());
        n *= wf;
      }
    }
  }
}

int BlockGroupGenerators(const std::vector<int>& m) {
  int most = 0;
  // Empty parts, or parts that are all 1, leave no prime to try and the result is 0.
  const int largest = m.empty() ? 1 : *std::max_element(m.begin(), m.end());
  for (int prime = 2; prime <= largest; ++prime) {
    bool isPrime = true;
    for (int d = 2; d * d <= prime && isPrime; ++d) isPrime = prime % d != 0;
    if (!isPrime) continue;
    // Parts 2 and 6 share the prime 2 and need two generators; parts 2 and 3 share none and need
    // one.
    const int sharing = static_cast<int>(
        std::count_if(m.begin(), m.end(), [prime](int part) { return part % prime == 0; }));
    most = std::max(most, sharing);
  }
  return most;
}

int FactorialAlphaModel::Difference(int x, int y) const {
  int z = 0;
  for (int f = 0; f < nF; ++f) {
    int d = digits[x][f] - digits[y][f];
    // Both digits lie in 0 .. m[f] - 1, so one addition wraps the difference. With m = 2, 3 the
    // difference 1 - 5 has digits 1, 2 and is block number 5, not -4.
    if (d < 0) d += m[f];
    z += d * unit[f];
  }
  return z;
}

uint64_t FactorialAlphaCells(int nF, int k, int s, int r) {
  // Widening before the products keeps them out of int range limits.
  const uint64_t K = static_cast<uint64_t>(k), S = static_cast<uint64_t>(s);
  const uint64_t nSub = (uint64_t(1) << nF) - 1;
  // An upper estimate for both kinds of search: rounding r up to a multiple of s adds at most s -
  // 1.
  const uint64_t rPrime = static_cast<uint64_t>(r) + S;
  return S * nSub * K * K + 2 * S * S + K * K * S + 2 * K * rPrime + K * S;
}

void BuildFactorialAlphaModel(const std::vector<int>& requestedLevels, int k, int s, int r,
                              bool latinized, int ncc, FactorialAlphaModel* model) {
  FactorialAlphaModel& md = *model;
  md.nF = static_cast<int>(requestedLevels.size());
  md.k = k;
  md.s = s;
  md.r = r;
  md.latinized = latinized;
  md.ncc = latinized ? std::max(ncc, 1) : 1;
  md.g = s / md.ncc;
  // Whole multiples of s let the start list use every value equally often: r = 5 with s = 4 gives
  // 8, r = 4 stays 4.
  md.rPrime = latinized ? ((r - 1) / s + 1) * s : r;
  // The order must be settled before the split, since the tables below are indexed by the
  // reordered factors.
  md.order = LatinizedFactorOrder(requestedLevels, md.ncc);
  md.levels.clear();
  for (int f : md.order) md.levels.push_back(requestedLevels[f]);
  SplitFactorLevels(s, md.levels, &md.w, &md.m);
  md.unit.assign(md.nF, 0);
  int unit = s;
  for (int f = 0; f < md.nF; ++f) md.unit[f] = unit /= md.m[f];
  BlockGroupDigits(s, md.m, &md.digits);
  WithinBlockOffsets(k, md.w, md.m, &md.offsets);
  EnumerateFactorSubsets(md.nF, &md.membership, &md.subsetOrder);
  md.nSub = md.membership.rowCount();
  EffectDegreesOfFreedom(md.levels, md.w, md.membership, &md.df, &md.dfWithin);
  BuildCharacterTable(s, md.m, md.digits, &md.cosine, &md.sine);
  CharacterEffectProjectors(k, s, md.w, md.digits, md.membership, &md.projectors);
}

int LatinizedGroupTarget(int r, int g) {
  // The most even spread has g - d groups of c and d groups of c - 1. For r = 5 and g = 3 the
  // counts are 2, 2, 1 and the target is 9.
  const int c = (r + g - 1) / g;
  const int d = c * g - r;
  return (g - d) * c * c + d * (c - 1) * (c - 1);
}

void RandomGeneratingArray(const FactorialAlphaModel& model, int** A, int** counts) {
  const int k = model.k, s = model.s, r = model.r;
  if (!model.latinized) {
    for (int p = 0; p < k; ++p)
      for (int j = 0; j < r; ++j) A[p][j] = Rand() % s;
    return;
  }
  const int g = model.g, ncc = model.ncc, rPrime = model.rPrime;
  std::vector<int> list(rPrime);
  // Entry i falls in value group i mod g, where a group is ncc consecutive values. For g = 2 and
  // ncc = 3 the list starts 0, 3, 1, 4, 2, 5.
  for (int i = 0; i < rPrime; ++i) list[i] = (i / g) % ncc + (i % g) * ncc;
  const int target = LatinizedGroupTarget(r, g);
  for (int p = 0; p < k; ++p) {
    int squares = -1;
    // Starting squares at -1 forces at least one shuffle. The unshuffled list already meets the
    // target, as its groups cycle, so a qualifying order exists.
    while (squares != target) {
      std::fill(counts[p], counts[p] + s, 0);
      RandomPermutation(rPrime, list.data());
      for (int j = 0; j < rPrime; ++j) A[p][j] = list[j];
      // Only the first r entries count towards the balance; the columns from r to rPrime - 1 hold
      // spare values.
      for (int j = 0; j < r; ++j) ++counts[p][list[j] / ncc];
      squares = 0;
      for (int c = 0; c < g; ++c) squares += counts[p][c] * counts[p][c];
    }
  }
}

void BuildDifferenceCounts(const FactorialAlphaModel& model, int** A, int** D) {
  const int k = model.k, s = model.s;
  for (int p = 0; p < k; ++p) {
    std::fill(D[p], D[p] + k * s, 0);
    // A position differs from itself by 0 in every replicate, so all r counts sit at offset 0.
    D[p][p * s] = model.r;
  }
  for (int p = 0; p < k; ++p) {
    for (int q = p + 1; q < k; ++q) {
      for (int j = 0; j < model.r; ++j) {
        // Each pair is stored in both directions, and either row can be read without negating
        // differences.
        ++D[p][q * s + model.Difference(A[q][j], A[p][j])];
        ++D[q][p * s + model.Difference(A[p][j], A[q][j])];
      }
    }
  }
}

void ApplyInterchange(const FactorialAlphaModel& model, int** A, int** D, int p, int j, int old) {
  const int s = model.s;
  // A must already hold the new value, with the replaced one passed as old. Each pair loses one
  // count and gains one, so its s counts still sum to r; if old equals the new value nothing
  // changes.
  const int now = A[p][j];
  for (int q = 0; q < model.k; ++q) {
    if (q == p) continue;
    const int other = A[q][j];
    --D[q][p * s + model.Difference(old, other)];
    --D[p][q * s + model.Difference(other, old)];
    ++D[q][p * s + model.Difference(now, other)];
    ++D[p][q * s + model.Difference(other, now)];
  }
}

FactorialAlphaEvaluation::FactorialAlphaEvaluation(const FactorialAlphaModel& model)
    : a(model.k, model.k),
      b(model.k, model.k),
      inverse(model.k, model.k),
      inversion(model.k),
      E(model.nSub, 0.0),
      T(model.nSub, 0.0) {}

bool EvaluateInterchange(const FactorialAlphaModel& model, int** D, FactorialAlphaEvaluation* work) {
  const int k = model.k, s = model.s, nSub = model.nSub;
  const double scale = 1.0 / k;
  const double diagonal = model.r * (1.0 - scale);
  std::fill(work->E.begin(), work->E.end(), 0.0);
  bool connected = true;
  for (int x = 1; x < s && connected; ++x) {
    // H_x = a + i b, the information matrix of character x.
    const double* cosine = model.cosine[x];
    const double* sine = model.sine[x];
    for (int p = 0; p < k; ++p) {
      work->a[p][p] = diagonal;
      work->b[p][p] = 0.0;
      for (int q = p + 1; q < k; ++q) {
        const int* counts = D[p] + q * s;
        double re = 0.0, im = 0.0;
        for (int d = 0; d < s; ++d) {
          re += counts[d] * cosine[d];
          im += counts[d] * sine[d];
        }
        // A symmetric a and an antisymmetric b make a + i b Hermitian, so summing the pairs with q
        // > p is enough.
        work->a[p][q] = work->a[q][p] = -scale * re;
        work->b[p][q] = -scale * im;
        work->b[q][p] = scale * im;
      }
    }
    // Re H^-1 = (a + b a^-1 b)^-1.
    double trace = 0.0;
    double determinants[2] = {0.0, 0.0};
    connected = InvertHermitianParts(k, work->a.rows(), work->b.rows(), work->inverse.rows(),
                                     nullptr, &work->inversion, &trace, determinants) &&
                determinants[0] > 1e-7 && determinants[1] > 1e-7;
    if (!connected) break;
    for (int S = 0; S < nSub; ++S) {
      const OwnedRows<double>& P = model.Projector(x, S);
      // Both matrices are symmetric, so the sum of elementwise products is the trace of their
      // product, without forming it.
      double sum = 0.0;
      for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j) sum += work->inverse[i][j] * P[i][j];
      work->E[S] += sum;
    }
  }
  for (int S = 0; S < nSub; ++S) {
    if (connected) {
      // Validation refuses 1-level factors: every subset has df > 0.
      assert(model.df[S] > 0);
      // E has held the running trace sum until here; it moves to T before E is overwritten with
      // the efficiency.
      work->T[S] = work->E[S];
      work->E[S] = model.df[S] / (model.r * work->T[S] + model.dfWithin[S]);
    } else {
      // The sums stop at the first singular character, so the partial values are replaced rather
      // than reported.
      work->E[S] = 0.0;
      work->T[S] = 999999.0;
    }
  }
  return connected;
}

void DevelopFactorialAlphaLayout(const FactorialAlphaModel& model, int** A,
                                 const std::vector<int>& requestedLevels, int*** design) {
  const int nF = model.nF;
  // Stride of each requested factor in the treatment number.
  std::vector<int> requestedStride(nF, 1);
  // For requested levels 4, 3, 2 the strides are 6, 2, 1.
  for (int f = nF - 2; f >= 0; --f) requestedStride[f] = requestedStride[f + 1] * requestedLevels[f + 1];
  std::vector<int> stride(nF);
  // The model's factors may be reordered, so each takes the stride of its requested position;
  // requestedLevels must be the list the model was built from.
  for (int f = 0; f < nF; ++f) stride[f] = requestedStride[model.order[f]];
  for (int j = 0; j < model.r; ++j) {
    for (int p = 0; p < model.k; ++p) {
      for (int b = 0; b < model.s; ++b) {
        int t = 0;
        for (int f = 0; f < nF; ++f) {
          // With m = 2, offset 2 and both digits 1, the block part wraps to 0 and the level is 2.
          const int level = model.offsets[p][f] +
                            (model.digits[b][f] + model.digits[A[p][j]][f]) % model.m[f];
          t += stride[f] * level;
        }
        design[j][p][b] = t;
      }
    }
  }
}

}  // namespace orv
