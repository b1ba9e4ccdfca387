/*
 * Proposes, scores and takes back changes to the generating array of the factorial alpha search.
 * InterchangeTreatments writes a proposal into A_ at once, CarryOut then brings D_ into line, and
 * only after that does an evaluation describe the new array. Undo reverses both, while
 * ApplyInterchange settles the group counts of a kept move. All of them read the single move_, so
 * one proposal must be settled before the next.
 */
#include "factorial/factorial_alpha_search.h"

#include <algorithm>

#include "frame/state/output_design.h"
#include "frame/state/shared_globals.h"
#include "platform/runtime_random.h"

namespace orv {

// model and effects are kept by reference and must outlive this object; the requested levels are
// copied.
FactorialAlphaMoves::FactorialAlphaMoves(const FactorialAlphaModel& model,
                                         const FactorialEffects& effects,
                                         const std::vector<int>& requestedLevels)
    : model_(model),
      effects_(effects),
      requestedLevels_(requestedLevels),
      A_(model.k, model.rPrime),
      D_(model.k, model.k * model.s),
      groups_(model.k, model.s),
      work_(model) {
  // Position of each requested factor in the search's order.
  std::vector<int> position(model.nF);
  for (int i = 0; i < model.nF; ++i) position[model.order[i]] = i;
  // Subsets are numbered by bit mask minus 1, as the empty set has no entry: position 2 gives 4 -
  // 1 = 3, positions 0 and 2 give 5 - 1 = 4.
  for (int f = 0; f < model.nF; ++f) effectSubset_.push_back((1 << position[f]) - 1);
  for (int f = 0; f < model.nF; ++f)
    for (int g = f + 1; g < model.nF; ++g)
      effectSubset_.push_back((1 << position[f] | 1 << position[g]) - 1);
}

void FactorialAlphaMoves::Start() {
  RandomGeneratingArray(model_, A_.rows(), groups_.rows());
  BuildDifferenceCounts(model_, A_.rows(), D_.rows());
}

void FactorialAlphaMoves::ToEffectOrder(double* eff) const {
  for (size_t e = 0; e < effectSubset_.size(); ++e) eff[e] = work_.E[effectSubset_[e]];
}

bool FactorialAlphaMoves::EvaluateCurrent(double* eff) {
  const bool connected = orv::EvaluateInterchange(model_, D_.rows(), &work_);
  ToEffectOrder(eff);
  return connected;
}

double FactorialAlphaMoves::StartStep(double* eff) {
  InterchangeTreatments(false);
  // A refused proposal left the array alone, so the step just evaluates it again.
  if (!refused_) {
    CarryOut();
    ApplyInterchange();
  }
  EvaluateCurrent(eff);
  return effects_.WeightedEfficiency(eff);
}

void FactorialAlphaMoves::PlainMove(bool systematic) {
  const int k = model_.k, s = model_.s, r = model_.r;
  Move& m = move_;
  // The value runs fastest, then the row, then the replicate. With k 3 and s 4, value 3 in row 2
  // of replicate 0 is followed by value 0 in row 0 of replicate 1.
  if (systematic) {
    if (m.newValue < s - 1) {
      ++m.newValue;
    } else {
      m.newValue = 0;
      if (m.p < k - 1) {
        ++m.p;
      } else {
        m.p = 0;
        m.j1 = m.j1 < r - 1 ? m.j1 + 1 : 0;
      }
    }
  } else {
    m.p = Rand() % k;
    m.j1 = Rand() % r;
    m.newValue = Rand() % s;
  }
  m.oldValue = A_[m.p][m.j1];
  A_[m.p][m.j1] = m.newValue;
  m.j2 = m.j1;
}

bool FactorialAlphaMoves::Admissible(const Move& m) const {
  if (m.newValue == m.oldValue) return false;
  // Two real replicates only trade places within the row, so its group counts stay the same.
  if (m.j2 < model_.r) return true;
  // An exchange with a dummy replicate must keep row p's spread.
  const int oldGroup = m.oldValue / model_.ncc, newGroup = m.newValue / model_.ncc;
  // With counts (3, 2), a move from group 0 to 1 gives (2, 3) and passes; the opposite one would
  // give (4, 1).
  return oldGroup == newGroup || groups_[m.p][newGroup] + 1 == groups_[m.p][oldGroup];
}

bool FactorialAlphaMoves::LatinizedMove(bool systematic) {
  const int k = model_.k, r = model_.r, rPrime = model_.rPrime;
  Move& m = move_;
  // A random proposal fixes its entry here and redraws only the partner j2.
  if (!systematic) {
    m.p = Rand() % k;
    m.j1 = Rand() % r;
    m.oldValue = A_[m.p][m.j1];
  }
  for (int draw = 0; draw < kLatinizedDrawLimit; ++draw) {
    if (systematic) {
      // j2 fastest, then p, then j1 (wrapping).
      if (++m.j2 == rPrime) {
        m.j2 = 0;
        if (++m.p == k) {
          m.p = 0;
          if (++m.j1 == r) m.j1 = 0;
        }
      }
      m.oldValue = A_[m.p][m.j1];
    } else {
      m.j2 = Rand() % rPrime;
    }
    m.newValue = A_[m.p][m.j2];
    if (Admissible(m)) {
      A_[m.p][m.j1] = m.newValue;
      A_[m.p][m.j2] = m.oldValue;
      return true;
    }
  }
  return false;
}

void FactorialAlphaMoves::InterchangeTreatments(bool systematic) {
  refused_ = false;
  if (model_.latinized) {
    refused_ = !LatinizedMove(systematic);
  } else {
    PlainMove(systematic);
  }
}

void FactorialAlphaMoves::CarryOut() {
  const Move& m = move_;
  orv::ApplyInterchange(model_, A_.rows(), D_.rows(), m.p, m.j1, m.oldValue);
  // The partner column held newValue before the exchange. Dummy replicates have no part in the
  // difference counts.
  if (model_.latinized && m.j2 < model_.r)
    orv::ApplyInterchange(model_, A_.rows(), D_.rows(), m.p, m.j2, m.newValue);
}

bool FactorialAlphaMoves::CarryOutAndScore(double* s, double* eff) {
  if (refused_) return false;
  CarryOut();
  *s = ScoreArray(eff);
  return true;
}

double FactorialAlphaMoves::ScoreArray(double* eff) {
  EvaluateCurrent(eff);
  return effects_.ScoreOf(eff);
}

// For moves not accepted: groups_ is left alone because ApplyInterchange has not run for them.
void FactorialAlphaMoves::Undo() {
  const Move& m = move_;
  A_[m.p][m.j1] = m.oldValue;
  orv::ApplyInterchange(model_, A_.rows(), D_.rows(), m.p, m.j1, m.newValue);
  if (!model_.latinized) return;
  A_[m.p][m.j2] = m.newValue;
  if (m.j2 < model_.r) orv::ApplyInterchange(model_, A_.rows(), D_.rows(), m.p, m.j2, m.oldValue);
}

void FactorialAlphaMoves::ApplyInterchange() {
  const Move& m = move_;
  if (!model_.latinized || m.j2 < model_.r) return;
  --groups_[m.p][m.oldValue / model_.ncc];
  ++groups_[m.p][m.newValue / model_.ncc];
}

void FactorialAlphaMoves::ResetCounters() {
  move_ = Move();
  // The next systematic step wraps to value 0 in row 1, so row 0 of replicate 0 comes last in the
  // cycle.
  if (!model_.latinized) move_.newValue = model_.s - 1;
}

void FactorialAlphaMoves::StartDescentWalk() { move_ = Move(); }

void FactorialAlphaMoves::StoreDesign() {
  // Without an output array that holds r by k by s cells nothing is written, and the earlier
  // contents stay.
  const OutputDesignLayout held = HeldOutputDesignShape();
  if (g_OutputDesign == nullptr || held.replicates < model_.r || held.rows < model_.k ||
      held.columns < model_.s)
    return;
  DevelopFactorialAlphaLayout(model_, A_.rows(), requestedLevels_, g_OutputDesign);
}

int64_t FactorialAlphaMoveCount(const FactorialAlphaModel& model) {
  // Widening the first factor makes the whole product 64-bit.
  return int64_t{model.rPrime} * model.k * model.s;
}

}  // namespace orv
