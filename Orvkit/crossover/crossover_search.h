#pragma once
// The state of one crossover search: the design D (periods x subjects) with
// its cell design, cell matrix and generalised inverse H kept current move by
// move (crossover_move_evaluation.h), the treatment counts per subject and
// per period, and the criterion
//   Z = V - SubjectCountSquares - PeriodCountSquares,
// V the weighted efficiency of the model's effect groups (or the factorial
// design value) and each balance sum the sum of the squared counts, counted
// only when that balance is asked for. Z is maximised; the interchange
// skeleton minimises, so the moves hand it -Z.
//
// Every move is a swap of the treatments of two free cells (periods F .. P-1),
// within one subject when within-subject swaps are on.
//
//   CrossoverSearch s;
//   if (!s.Start(setup)) ...;                          // out of memory
//   BuildStartDesign(..., s.D.rows(), ...) or ReadStartDesign(...);
//   while (s.Deficient() && ...) s.RandomSwapInPlace();  // repair
//   s.EvaluateStart();
//   CrossoverMoves moves(s, record);                    // descent, annealing
#include <cstdint>
#include <functional>
#include <string>

#include "crossover/crossover_efficiency.h"
#include "crossover/crossover_move_evaluation.h"
#include "frame/records/plot_exchange.h"
#include "frame/search/interchange_search.h"

namespace orv {

// The least sum of squared counts when r occurrences are spread over m bins
// as evenly as possible: (2q + 1) r - q (q + 1) m with q = r div m.
int64_t LeastCountSquares(int64_t r, int64_t m);

// The balance bounds of a search, from the design it starts from (swaps keep
// every replication and never touch the fixed periods):
//   subject: sum over treatments of LeastCountSquares(r_i, N), r_i the
//            replications of D;
//   period:  the fixed periods' own squared counts plus the sum over
//            treatments of LeastCountSquares(r_i - fixed_i, P - F), fixed_i
//            the occurrences in the fixed periods.
struct BalanceBounds {
  int64_t subject = 0;
  int64_t period = 0;
};
BalanceBounds BalanceBoundsOf(int t, int periods, int subjects, int fixedPeriods, int** D);

// The sum of the squared entries of counts (rows x columns), row by row.
double SquaredCountSum(int columns, int rows, int** counts);

// *out := SquaredCountSum of counts (rows x columns) as it
// would be after x moves from row a to row b and y from row b to row a;
// counts is left as it was.
void CountSquaresAfterSwap(int columns, int rows, int a, int x, int b, int y, int** counts,
                           double* out);

// Pairs of free cells, M = c (c - 1) / 2 with c = (P - F) N, and the annealing
// chain length n = (int)(ln(0.3) / ln(1 - 1/M)) (0 when M <= 1), both free of
// overflow and of division by zero.
int64_t FreeCellPairs(int periods, int fixedPeriods, int subjects);
int CrossoverTrialCount(int64_t pairs);

// The moves of a search over the free periods F .. P-1: swaps of two cells
// (line, place) = (period, subject), (line1, place1) holding t1 and
// (line2, place2) holding t2.
class CrossoverMoveGenerator {
 public:
  void Configure(int fixedPeriods, int periods, int subjects, bool withinSubjectSwaps);
  // The systematic walk restarts at line1 = line2 = F, place1 = place2 = 0.
  void ResetCrossoverSearchCounters();
  // Whether a move exists at all: two free cells with different treatments
  // (with within-subject swaps: in one subject).
  bool AnyMove(int** D) const;
  // The next swap of two cells with different treatments; AnyMove must hold.
  // random: line1 = F + Rand() mod (P - F), place1 = Rand() mod N, then
  //   line2 and place2 (place2 = place1 within subjects) drawn until the
  //   treatments differ; a subject with nothing to swap within it is drawn
  //   again.
  // systematic: an odometer, innermost first: place2, place1 (0 .. N-1),
  //   line2 (to P - 1), line1 (F .. P - 1); an index that advances resets
  //   the subject indices inside it, line2 restarts at the new line1, after
  //   the last line1 both return to F; within subjects place1 := place2
  //   after every advance.
  PlotExchange GenerateCrossoverMove(int** D, bool systematic);

  const PlotExchange& Current() const { return move_; }

 private:
  void Advance();
  bool SubjectHasMove(int** D, int s) const;
  int F_ = 0, P_ = 0, N_ = 0;
  bool within_ = false;
  PlotExchange move_;
};

// What a search is asked for.
struct CrossoverSearchSetup {
  int model = kAdditive;
  int t = 0;
  int periods = 0;
  int subjects = 0;
  int fixedPeriods = 0;
  double proportion = 0.0;      // model 4
  int placebos = 0;             // model 5
  int correlationModel = kUncorrelated;
  double correlationParameter = 0.0;
  const double (*contrastWeights)[kCrossoverMaxTreatments] = nullptr;
  bool withinSubjectSwaps = false;
  bool subjectBalance = false;  // SubjectCountSquares counted in Z
  bool periodBalance = false;   // PeriodCountSquares counted in Z
  // Factorial treatments (factors > 0 with levels): V is the factorial design value.
  bool factorial = false;
  int factors = 0;
  const int* levels = nullptr;
  // The model settings of the run (CrossoverSettings).
  int groups = 0;
  double weights[kCrossoverMaxGroups] = {0.0, 0.0, 0.0};
  double mainWeight = 0.8;
  double pairWeight = 0.2;
  int placeboCarryover = 0;
  int recomputeAfterFailedUpdate = 1;
};

// A record as a search reads it (its window's copy): no placebos but under
// model 5, exponential errors with |rho| < 1e-7 taken as uncorrelated.
void NormaliseSearchRecord(CrossoverParameters& p);

// The setup of a normalised record: its sizes and model, the model settings
// of SettingsOfModel (groups and weights; factorial treatments under models 2
// and 5 keep fewer groups), the factorial levels (p's own, which must
// outlive the setup) and the weights of CrossoverSettings. The swap mode and
// the balances are the search's to set; they are left off. The search and
// the evaluation of a given design both start from it, so that one design
// gets the same figures from both.
CrossoverSearchSetup SetupOfRecord(const CrossoverParameters& p);

class CrossoverSearch {
 public:
  // Builds the model and allocates every table (D, the counts and the
  // matrices zeroed). False when memory runs out, a size does not fit or
  // the poll stopped the model's construction.
  bool Start(const CrossoverSearchSetup& setup, WorkPoll* poll = nullptr);
  // The residual matrix Q of the correlation model (after the start design
  // is in D). False when memory runs out or the poll stopped the work.
  bool BuildResidual(WorkPoll* poll = nullptr);

  // Counts of D from scratch.
  void CountDesign();
  // A random swap written straight into D, with the counts (the repair).
  void RandomSwapInPlace();
  // H := the pseudo-inverse of the information matrix of D (E and B rebuilt
  // with it); true while its rank is below the model's required rank, and
  // when the poll stopped the matrix or its inverse (H is then no inverse).
  bool Deficient(WorkPoll* poll = nullptr);
  // H := the projector inverse of the design in D (InvertDesignOnProjector:
  // P1 for a zero-sum design of models 6 and 7, else P0); false when C + P
  // is singular or the poll stopped its matrix or inverse. Throws
  // std::bad_alloc when memory runs out.
  bool InvertOnProjector(WorkPoll* poll = nullptr);

  // The ideal values, then V, E and the balance sums of the current design
  // and Z. A deficient design (no moves possible) is judged on the projector
  // of its null space, as a given design's evaluation judges it; when that
  // inverse is singular too it gets V = 0 and both sums 0 instead. False
  // when memory runs out or the poll stopped the ideal design's inverse.
  bool EvaluateStart(bool deficient, WorkPoll* poll = nullptr);

  // One evaluated step: the next move, its trial design in D, E, B and H,
  // and *value := -Z' of the trial. kInvalid when the evaluator found the
  // trial design unusable (the move is undone).
  Proposal Propose(bool systematic, double* value);
  // Keeps the trial design: Z, V, E, the sums and the counts.
  void Accept();
  // Undoes the trial: D, E, B, H and the projector switch as before the move.
  void Reject();

  bool AnyMove() { return generator.AnyMove(D.rows()); }
  void ResetWalk() { generator.ResetCrossoverSearchCounters(); }

  CrossoverSearchSetup setup;
  CrossoverModel model;
  CellParameters index;
  OwnedRows<int> D, E;
  OwnedRows<int> subjectCounts;   // N x t
  OwnedRows<int> periodCounts;    // P x t
  OwnedRows<double> Q, B, H, savedH, contrast;
  DiagonalSummaries R;
  IdealDesign ideal;
  CrossoverMoveState state;
  CrossoverMoveGenerator generator;
  BalanceBounds bounds;

  // The current design's values.
  double V = 0.0;
  double Z = 0.0;
  double subjectSquares = 0.0;
  double periodSquares = 0.0;
  double efficiencies[kCrossoverMaxGroups] = {0.0, 0.0, 0.0};
  FactorialTables factorialValues;   // factorial efficiencies of the current design

  // Statistics.
  int64_t proposals = 0;
  int64_t accepted = 0;
  int64_t unusable = 0;

 private:
  // V of the design whose inverse is in H into *value, with its effect-group
  // efficiencies (or the factorial tables).
  bool ValueOfInverse(double* value, double* eff, FactorialTables& tables);
  // The counts after the swap m: t1 leaves (line1, place1) for (line2, place2), t2 the other way.
  void CountSwap(const PlotExchange& m);
  int keptSwitch_ = 0;
  double trialV_ = 0.0, trialZ_ = 0.0, trialSubject_ = 0.0, trialPeriod_ = 0.0;
  double trialEff_[kCrossoverMaxGroups] = {0.0, 0.0, 0.0};
  FactorialTables trialTables_;
};

// The skeleton's view of the search; record is the search's record-best
// step for the current design.
class CrossoverMoves : public InterchangeMoves {
 public:
  CrossoverMoves(CrossoverSearch& search, std::function<void()> record)
      : search_(search), record_(std::move(record)) {}
  Proposal Propose(bool systematic, double* value) override { return search_.Propose(systematic, value); }
  bool Accept(double) override {
    search_.Accept();
    return true;
  }
  void Reject() override { search_.Reject(); }
  bool RecordBest(double) override {
    record_();
    return true;
  }
  void ResetCounters() override { search_.ResetWalk(); }

 private:
  CrossoverSearch& search_;
  std::function<void()> record_;
};

// The start-design file: F x N treatments (blank-separated words, period by
// period, subject by subject) for the fixed periods, 1-based unless one of
// them is 0 (then 0-based); a word that is no treatment (not a whole number,
// or out of range, however large) is refused with its line; words after the
// F x N are not read. The free periods are filled, cell after cell, with FillReplication
// [i] minus the fixed occurrences of i copies of each treatment in turn
// (fillByReplication), or cyclically (the k-th free cell gets k mod t). D is
// written and counted only when the file is sound; otherwise the text says
// what is wrong (openFailed: the file cannot be opened).
struct StartDesignReading {
  bool ok = false;
  bool openFailed = false;
  std::string warning;
};
StartDesignReading ReadStartDesign(const char* path, int t, int periods, int subjects, int fixedPeriods,
                                   bool fillByReplication, const int* fillReplication, int** D);

}  // namespace orv
