/*
 * Keeps the trace sum T of a generating array current while a search changes it by one value or
 * one exchange at a time. Start fills the stored inverses and T; each move then goes through
 * Apply, Evaluate and either Commit or Revert. Evaluate leaves its per-frequency results in nu_
 * and updates_, and Commit folds those into the inverses, so no other evaluation may come between
 * the two. AlphaMoves picks moves by descent pass, systematic walk or random draw and takes them
 * through this sequence.
 */
#include "blocks/alpha_search.h"

#include <cmath>
#include <utility>

#include "platform/runtime_random.h"

namespace orv {

// The index f stands for the pair (f / n, f % n), and negating both parts gives its conjugate.
// Only the smaller index of a pair is kept: with q = 3 and n = 2, f = 3 is (1, 1) and its
// conjugate (2, 1) is 5, so 3 enters with weight 2 and 5 is dropped.
std::vector<WeightedFrequency> ConjugatePairFrequencies(int q, int n) {
  std::vector<WeightedFrequency> frequencies;
  const int s = q * n;
  for (int f = 1; f < s; ++f) {
    const int f1 = f / n, f2 = f % n;
    const int conjugate = ((q - f1) % q) * n + (n - f2) % n;
    if (f < conjugate) frequencies.push_back({f, 2.0});
    if (f == conjugate) frequencies.push_back({f, 1.0});
  }
  return frequencies;
}

AlphaSearch::AlphaSearch(const AlphaSizes& sizes)
    : sizes_(sizes),
      array_(MakeAlphaArray(sizes)),
      tables_(AlphaFourierTables(sizes)),
      frequencies_(ConjugatePairFrequencies(sizes.q, sizes.n)),
      nu_(static_cast<std::size_t>(sizes.s), 0.0),
      updates_(static_cast<std::size_t>(sizes.s), HermitianRankTwoUpdate(sizes.r)),
      h_(static_cast<std::size_t>(sizes.r)),
      newDifference_(static_cast<std::size_t>(sizes.r), 0),
      oldDifference_(static_cast<std::size_t>(sizes.r), 0) {
  int first = 0;
  // Replicates are numbered through the groups in order: group sizes 3 and 1 give first replicates
  // 0 and 3.
  for (int z : sizes.groupSizes) {
    firstReplicate_.push_back(first);
    first += z;
  }
}

bool AlphaSearch::Start(WorkPoll* poll) {
  double T = 0.0;
  if (EvaluateGeneratingArray(sizes_, array_, &tables_, &T, poll) == 0.0) return false;
  T_ = T;
  return true;
}

// Touches only the array. Counts and inverses wait for Commit, so Revert has nothing else to undo.
void AlphaSearch::Apply(const AlphaMove& move) {
  array_.groups[move.g][move.i][move.l] = move.y;
  if (sizes_.contiguous) array_.groups[move.g][move.j][move.l] = move.x;
}

void AlphaSearch::Revert(const AlphaMove& move) {
  array_.groups[move.g][move.i][move.l] = move.x;
  if (sizes_.contiguous) array_.groups[move.g][move.j][move.l] = move.y;
}

// Works from the stored inverses of the array before the move. On false, *T is not written and
// only some frequencies hold the new update, so the move must be reverted, not committed.
bool AlphaSearch::Evaluate(const AlphaMove& move, double* T) {
  using Complex = HermitianRankTwoUpdate::Complex;
  const int r = sizes_.r, q = sizes_.q, n = sizes_.n;
  const int p = firstReplicate_[move.g] + move.i;
  const int p2 = IsRowExchange(move) ? firstReplicate_[move.g] + move.j : -1;
  // The differences v - y and v - x for the other replicates' values v at l.
  int rho = 0;
  // The differences do not depend on the frequency, so they are formed once and index every cosine
  // and sine table below. Those of the moved rows p and p2 are filled too but skipped later.
  for (int g = 0; g < sizes_.Groups(); ++g) {
    for (int i = 0; i < sizes_.groupSizes[g]; ++i, ++rho) {
      const int value = array_.groups[g][i][move.l];
      newDifference_[rho] = GroupDifference(move.y, value, q, n);
      oldDifference_[rho] = GroupDifference(move.x, value, q, n);
    }
  }
  const int pairNew = GroupDifference(move.y, move.x, q, n);  // x - y
  const int pairOld = GroupDifference(move.x, move.y, q, n);  // y - x
  const double scale = 2.0 * r * sizes_.k;

  double sum = 0.0;
  for (const WeightedFrequency& frequency : frequencies_) {
    const int f = frequency.f;
    const double* cosine = tables_.cosine[f];
    const double* sine = tables_.sine[f];
    double norm2 = 0.0;
    for (int i = 0; i < r; ++i) {
      if (i == p || i == p2) {
        h_[i] = 0.0;
        continue;
      }
      const int a = newDifference_[i], b = oldDifference_[i];
      // h = conj(zeta), zeta = chi(v - y) - chi(v - x).
      h_[i] = Complex(cosine[a] - cosine[b], sine[b] - sine[a]);
      norm2 += std::norm(h_[i]);
    }
    if (p2 >= 0) {
      const Complex delta(cosine[pairNew] - cosine[pairOld], sine[pairNew] - sine[pairOld]);
      h_[p] = h_[p2] = -0.5 * delta;
      norm2 += 2.0 * std::norm(h_[p]);
    }
    const double nu = std::sqrt(norm2);
    // Stored even when tiny, because Commit tests it to tell whether updates_[f] belongs to this
    // move.
    nu_[f] = nu;
    double trace = StoredTrace(tables_, f, r);
    // A zero nu means the move leaves this matrix unchanged, so the stored trace stands. With n =
    // 1, s = 4 and f = 2, the values 0 and 2 have the same character, and moving between them
    // gives nu = 0.
    if (nu > 1e-7) {
      double determinant = 0.0;
      trace += updates_[f].TraceChangeOfRows(tables_.inverseRe[f].rows(),
                                             tables_.inverseIm[f].rows(), p, p2, nu, h_.data(),
                                             nu * scale, &determinant);
      // The negated comparison also refuses a NaN determinant.
      if (!(std::fabs(determinant) > 1e-7)) return false;
    }
    sum += frequency.weight * trace;
  }
  *T = sum;
  return true;
}

void AlphaSearch::Commit(const AlphaMove& move, double T) {
  for (const WeightedFrequency& frequency : frequencies_) {
    const int f = frequency.f;
    if (nu_[f] > 1e-7)
      updates_[f].Commit(tables_.inverseRe[f].rows(), tables_.inverseIm[f].rows());
  }
  T_ = T;
  // An exchange of two real rows keeps both values among the real rows, so only a reservoir
  // exchange shifts the counts.
  if (sizes_.contiguous && !IsRowExchange(move)) {
    std::vector<int>& count = array_.counts[move.g][move.l];
    --count[move.x / sizes_.n];
    ++count[move.y / sizes_.n];
  }
}

double AlphaSearch::RecountTraceSum() const {
  // Fresh tables keep the recount from overwriting the stored inverses.
  FourierTables fresh = AlphaFourierTables(sizes_);
  double T = 0.0;
  EvaluateGeneratingArray(sizes_, array_, &fresh, &T);
  return T;
}

bool AlphaMoves::Admissible(int g, int j, int l, int x, int y) const {
  const AlphaSizes& z = search_.Sizes();
  if (x == y) return false;
  if (j < z.groupSizes[g]) return true;
  const int cx = x / z.n, cy = y / z.n;
  const std::vector<int>& count = search_.Array().counts[g][l];
  // With counts 2 and 1 the exchange gives 1 and 2, the same balance with the groups swapped.
  return cx == cy || count[cx] == count[cy] + 1;
}

bool AlphaMoves::NextDescentMove() {
  const AlphaSizes& z = search_.Sizes();
  if (z.s < 2) return false;
  if (!descentStarted_) {
    move_ = AlphaMove{};
    // Starting at -1 lets the first increment land on 0.
    if (z.contiguous) move_.j = -1; else move_.y = -1;
    descentStarted_ = true;
    keptInPass_ = false;
  }
  for (;;) {
    bool wrapped = false;
    AlphaMove& m = move_;
    if (!z.contiguous) {
      if (++m.y >= z.s) {
        m.y = 0;
        if (++m.l >= z.k) {
          m.l = 0;
          if (++m.i >= z.r) {
            m.i = 0;
            wrapped = true;
          }
        }
      }
    } else if (++m.j >= z.groupRows[m.g]) {
      m.j = 0;
      if (++m.l >= z.k) {
        m.l = 0;
        if (++m.i >= z.groupSizes[m.g]) {
          m.i = 0;
          if (++m.g >= z.Groups()) {
            m.g = 0;
            wrapped = true;
          }
        }
      }
    }
    // A wrap ends a pass. If Accept kept something during it, another pass follows, since that
    // change may have opened new gains.
    if (wrapped) {
      if (!keptInPass_) {
        descentStarted_ = false;
        return false;
      }
      keptInPass_ = false;
    }
    // Read afresh at each step, because accepted moves change the array during the walk.
    m.x = Entry(m.g, m.i, m.l);
    if (!z.contiguous) {
      if (m.y != m.x) return true;
    } else if (m.j != m.i) {
      m.y = Entry(m.g, m.j, m.l);
      if (Admissible(m.g, m.j, m.l, m.x, m.y)) return true;
    }
  }
}

bool AlphaMoves::NextSystematicMove() {
  const AlphaSizes& z = search_.Sizes();
  if (z.s < 2) return false;
  AlphaMove& m = move_;
  // One whole cycle of the odometer visits every move.
  int64_t cycle = static_cast<int64_t>(z.r) * z.k * z.s;
  if (z.contiguous) {
    cycle = 0;
    // This also counts pairs with j < i, which the walk never visits, so it is an upper bound that
    // ends the loop when nothing is admissible.
    for (int g = 0; g < z.Groups(); ++g)
      cycle += static_cast<int64_t>(z.groupSizes[g]) * z.groupRows[g] * z.k;
  }
  for (int64_t step = 0; step <= cycle; ++step) {
    if (!z.contiguous) {
      if (m.y < z.s - 1) {
        ++m.y;
      } else {
        m.y = 0;
        if (m.i < z.r - 1) {
          ++m.i;
        } else {
          m.i = 0;
          m.l = m.l < z.k - 1 ? m.l + 1 : 0;
        }
      }
      m.x = Entry(0, m.i, m.l);
      if (m.y != m.x) return true;
      continue;
    }
    if (m.j < z.groupRows[m.g] - 1) {
      ++m.j;
    } else if (m.i < z.groupSizes[m.g] - 1) {
      ++m.i;
      // This lands on the row itself, where x equals y and Admissible refuses, so the next step
      // reaches j = i + 1.
      m.j = m.i;
    } else {
      if (m.l < z.k - 1) {
        ++m.l;
      } else {
        m.l = 0;
        m.g = (m.g + 1) % z.Groups();
      }
      m.i = 0;
      m.j = 1;
    }
    m.x = Entry(m.g, m.i, m.l);
    m.y = Entry(m.g, m.j, m.l);
    if (Admissible(m.g, m.j, m.l, m.x, m.y)) return true;
  }
  return false;
}

bool AlphaMoves::RandomMove() {
  const AlphaSizes& z = search_.Sizes();
  if (z.s < 2) return false;
  AlphaMove& m = move_;
  if (!z.contiguous) {
    // The order of the draws decides which moves a given seed produces.
    m.i = Rand() % z.r;
    m.l = Rand() % z.k;
    m.x = Entry(0, m.i, m.l);
    do {
      m.y = Rand() % z.s;
    } while (m.y == m.x);
    return true;
  }
  m.g = Rand() % z.Groups();
  m.i = Rand() % z.groupSizes[m.g];
  m.l = Rand() % z.k;
  m.x = Entry(m.g, m.i, m.l);
  // Draw only when some partner is admissible, so the draws always end.
  bool any = false;
  for (int j = 0; j < z.groupRows[m.g] && !any; ++j)
    any = Admissible(m.g, j, m.l, m.x, Entry(m.g, j, m.l));
  if (!any) return false;
  do {
    m.j = Rand() % z.groupRows[m.g];
    m.y = Entry(m.g, m.j, m.l);
  } while (!Admissible(m.g, m.j, m.l, m.x, m.y));
  return true;
}

// On kValid the move stays written in the array until Accept or Reject settles it; otherwise the
// array is as before.
Proposal AlphaMoves::Propose(bool systematic, double* value) {
  const bool walkingDescent = systematic && descent_;
  const bool found = !systematic ? RandomMove()
                                 : (descent_ ? NextDescentMove() : NextSystematicMove());
  // Only a finished descent is exhausted; a failed draw or systematic walk is merely invalid.
  if (!found) return walkingDescent ? Proposal::kExhausted : Proposal::kInvalid;
  search_.Apply(move_);
  if (!search_.Evaluate(move_, value)) {
    search_.Revert(move_);
    return Proposal::kInvalid;
  }
  return Proposal::kValid;
}

bool AlphaMoves::Accept(double value) {
  search_.Commit(move_, value);
  if (descent_) keptInPass_ = true;
  return true;
}

void AlphaMoves::ResetCounters() {
  descent_ = false;
  move_.i = 0;
  move_.l = 0;
  // With y on its last value, the first step wraps it to 0 and carries i from 0 to 1.
  if (!search_.Sizes().contiguous) move_.y = search_.Sizes().s - 1;
}

}  // namespace orv
