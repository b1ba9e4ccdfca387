#pragma once
// The state of one alpha design search: the generating array with its
// column-group counts, the stored inverses of the frequency matrices A_f and
// the trace sum T they give (blocks/alpha_design.h). A move changes one or
// two rows of the array at one plot position, so one or two rows (and
// columns) of every A_f: a Hermitian rank-two change whose effect on
// trace(A_f^-1) follows from the stored inverse by the Woodbury identity
// (frame/numeric/fourier_services.h, `HermitianRankTwoUpdate`). An accepted move is
// committed into the stored inverses at once, so T is never recomputed from
// scratch after the start.
//
// The change of a move, for replicate p whose value at position l goes from
// x to y: with M_f[p][p'] = sum over positions of chi_f(value_p' - value_p),
// row p of M_f changes by zeta_p' = chi_f(v_p' - y) - chi_f(v_p' - x). With
// h = conj(zeta) (0 at p) and e = e_p,
//   Delta M_f = e h* + h e*.
// An exchange of x and y between the real replicates p and p2 changes row p
// by zeta, row p2 by -zeta and the pair (p, p2) by
// delta = chi_f(x - y) - chi_f(y - x) (purely imaginary): the same form with
// e = e_p - e_p2 and h_p = h_p2 = -delta / 2. With nu = |h|,
//   e h* + h e* = ((nu e + h)(nu e + h)* - (nu e - h)(nu e - h)*) / (2 nu),
// so A'_f = A_f - Delta M_f / (r k) is the update U D U* of
// `HermitianRankTwoUpdate` with U = [nu e + h, nu e - h] and the scale
// 2 nu r k. A capacitance determinant of 1e-7 or less in absolute value
// means A'_f is singular: the move would disconnect the design.
//
// Typical use (the moves below do this for the interchange skeleton):
//
//   AlphaSearch search(sizes);
//   RandomGeneratingArray(sizes, &search.Array());
//   if (!search.Start()) { /* disconnected: draw again */ }
//   search.Apply(move);
//   double T;
//   if (search.Evaluate(move, &T) && T < search.TraceSum()) search.Commit(move, T);
//   else search.Revert(move);
#include <functional>
#include <tuple>
#include <vector>

#include "blocks/alpha_design.h"
#include "frame/search/interchange_search.h"

namespace orv {

// One move of the generating array. Without contiguity: replicate i takes the
// value y at plot position l in place of x (group 0; j unused). With
// contiguity: real row i and row j (real or reservoir) of group g exchange
// their values x and y in plot column l.
struct AlphaMove {
  int g = 0, i = 0, j = 0, l = 0;
  int x = 0, y = 0;

  auto Key() const { return std::tie(g, i, j, l, y); }
  bool operator<(const AlphaMove& o) const { return Key() < o.Key(); }
  bool operator==(const AlphaMove& o) const { return Key() == o.Key(); }
};

// The frequencies a move evaluates: one of every conjugate pair f, -f of the
// characters of Z_q x Z_n (their matrices are conjugate, their traces equal),
// weighted 2, and each self-conjugate frequency weighted 1. For n = 1 these
// are f = 1 .. s/2, weight 2 except f = s/2 of an even s.
struct WeightedFrequency {
  int f;
  double weight;
};
std::vector<WeightedFrequency> ConjugatePairFrequencies(int q, int n);

class AlphaSearch {
 public:
  explicit AlphaSearch(const AlphaSizes& sizes);

  const AlphaSizes& Sizes() const { return sizes_; }
  AlphaArray& Array() { return array_; }
  const AlphaArray& Array() const { return array_; }

  // Full evaluation of the array as it stands: the stored inverses and T.
  // False when the design is disconnected (T is then meaningless) or the
  // poll stopped it.
  bool Start(WorkPoll* poll = nullptr);
  double TraceSum() const { return T_; }
  double EfficiencyOf(double T) const { return AlphaEfficiencyFactor(sizes_, T); }

  // Writes a move into the array, or puts it back.
  void Apply(const AlphaMove& move);
  void Revert(const AlphaMove& move);
  // An exchange between two real rows (both replicates change).
  bool IsRowExchange(const AlphaMove& move) const {
    return sizes_.contiguous && move.j < sizes_.groupSizes[move.g];
  }

  // The trace sum after a move already written into the array. Returns false
  // (singular) when a capacitance determinant is 1e-7 or less.
  bool Evaluate(const AlphaMove& move, double* T);
  // Keeps the move evaluated last: the stored inverses become those of the
  // array, T := the evaluated sum, and the column-group counts follow an
  // exchange with a reservoir row.
  void Commit(const AlphaMove& move, double T);

  // T of the current array evaluated from scratch (for checks).
  double RecountTraceSum() const;

 private:
  AlphaSizes sizes_;
  AlphaArray array_;
  FourierTables tables_;
  std::vector<WeightedFrequency> frequencies_;
  std::vector<int> firstReplicate_;  // replicate number of row 0 of each group
  double T_ = 0.0;
  // The last evaluation, kept for its commit.
  std::vector<double> nu_;
  std::vector<HermitianRankTwoUpdate> updates_;
  std::vector<HermitianRankTwoUpdate::Complex> h_;
  std::vector<int> newDifference_, oldDifference_;
};

// The moves as the interchange skeleton drives them; the value is T.
//
// Descent (from construction until ResetCounters): whole passes over every
// move in a fixed order, ending after a pass that kept nothing. Without
// contiguity: replicates i, inside them positions l, inside them values y.
// With contiguity: groups g, real rows i, positions l, rows j.
// Annealing: random moves, and after ResetCounters the systematic walk, an
// odometer: without contiguity value y fastest, then replicate i, then
// position l, started so that the first move goes to replicate 1, value 0;
// with contiguity row j > i fastest, then real row i, then l, then g (g and
// j keep their values at the reset).
// Random draws: without contiguity i = Rand() % r, l = Rand() % k, then
// y = Rand() % s until y differs from x; with contiguity g = Rand() % G,
// i = Rand() % z_g, l = Rand() % k, then j = Rand() % R_g until the exchange
// is admissible.
// Admissible exchanges (every walk and draw): y differs from x and j is a
// real row, or x and y lie in one column group, or the count of x's column
// group exceeds that of y's by one; so the real rows' column-group counts
// keep their balance.
// A singular move is put back and refused.
class AlphaMoves : public InterchangeMoves {
 public:
  AlphaMoves(AlphaSearch& search, std::function<bool(double T)> record)
      : search_(search), record_(std::move(record)) {}

  Proposal Propose(bool systematic, double* value) override;
  bool Accept(double value) override;
  void Reject() override { search_.Revert(move_); }
  bool RecordBest(double value) override { return record_ ? record_(value) : true; }
  void ResetCounters() override;

  const AlphaMove& LastMove() const { return move_; }
  bool Admissible(int g, int j, int l, int x, int y) const;

 private:
  // Each sets move_ (x and y from the array); false when there is none.
  bool NextDescentMove();
  bool NextSystematicMove();
  bool RandomMove();
  int Entry(int g, int row, int l) const { return search_.Array().groups[g][row][l]; }

  AlphaSearch& search_;
  std::function<bool(double)> record_;
  AlphaMove move_;
  bool descent_ = true;
  bool descentStarted_ = false;
  bool keptInPass_ = false;
};

}  // namespace orv
