#pragma once
// The state of one resolvable block design search: the design, the inverse
// information matrix A of its own side (treatments for unequal blocks,
// blocks otherwise) with the value it gives, and the contiguous and nested
// group counts with their criteria C and N, all kept current move by move.
//
// A move is drawn (Draw), evaluated by the rank-two update (Evaluate) and,
// when accepted, applied to the layouts and counts (Apply) and committed to
// A (Commit). The objective minimised is
//   total = value + contiguousWeight C + nestedWeight N,
// value the sum of the reciprocal canonical efficiency factors of the side
// searched.
#include <cstdint>
#include <vector>

#include "blocks/resolvable_design.h"
#include "frame/numeric/replicate_group_services.h"
#include "frame/state/output_design.h"

namespace orv {

struct ResolvableGroups {
  // Contiguous (latinized) groups of c blocks, long groups of replicates.
  bool contiguous = false;
  int c = 1;
  std::vector<int> longSizes;
  // Nested treatment groups.
  bool nested = false;
  std::vector<int> nestedSizes;
  double contiguousWeight = 0.5;
  double nestedWeight = 10.0;
};

// Largest inverse whose square the search keeps beside it.
constexpr int kSquaredFormLimit = 2000;

class ResolvableSearch {
 public:
  // Allocates the work state (std::bad_alloc when it cannot).
  ResolvableSearch(const ResolvableSizes& sizes, const ResolvableGroups& groups);
  // Whether the search's tables (the inverse, its square when kept, the
  // inverse's work and the layouts) fit under the cap of a search's tables;
  // asked before the search is built.
  static TableNeed TablesFit(const ResolvableSizes& sizes);

  // The poll of the O(n^3) work (the inverse, the square of A); null: none.
  void SetWorkPoll(WorkPoll* poll) { poll_ = poll; }

  // The start layout: every replicate a random order of the treatments
  // (equal blocks), or the unequal-block layout with its fillers.
  void RandomStart();
  // The group layout and counts of the current design; false when the long
  // groups are unusable.
  bool BuildGroups();
  // Rebuilds M + J and inverts it into A; false when singular (the design
  // is disconnected), a work array cannot be had (*outOfMemory set) or the
  // poll stopped it.
  bool Invert(bool* outOfMemory = nullptr);
  // The same, tried only once the treatments are connected through the
  // blocks (a cheap test; the inverse costs O(n^3)).
  bool InvertIfConnected(bool* outOfMemory = nullptr);

  // The next interchange: the systematic walk or a random draw; its codes,
  // nested groups and group deltas are worked out.
  void Draw(bool systematic);
  // The objective after the drawn interchange without its information part.
  double GroupTermsAfter() const;
  double GroupTerms() const { return groups_.contiguousWeight * C_ + groups_.nestedWeight * N_; }
  // Rank-two evaluation of the drawn interchange: 0 with *newValue, 1 when
  // refused (it would disconnect the design, or changes nothing).
  int Evaluate(double* newValue);
  // The drawn interchange into the design, tables, layouts and counts.
  void Apply();
  // The evaluated update into A; value := newValue.
  void Commit(double newValue);
  // A random interchange applied at once (connected start, pre-search).
  void RandomInterchange();
  // The systematic walk starts again.
  void ResetWalk() { move_ = WalkStart(); }

  const ResolvableSizes& sizes() const { return s_; }
  const ResolvableGroups& groups() const { return groups_; }
  double Value() const { return value_; }
  double Contiguity() const { return C_; }
  double Nesting() const { return N_; }
  double Total() const { return value_ + GroupTerms(); }
  // The average efficiency factor of the treatments for value:
  // (v - 1) / value on the treatment side; on the block side the treatment
  // contrasts have v - n more canonical efficiency factors of 1:
  // (v - 1) / (value + v - n).
  double EfficiencyOf(double value) const;
  double Efficiency() const { return EfficiencyOf(value_); }
  int*** Design() { return design_.planes(); }
  // The kept inverse A and, when kept, B = A^2 (else null).
  double** Inverse() { return A_.rows(); }
  double** SquaredInverse() { return squared_ ? B_.rows() : nullptr; }
  int** BlockSizes() { return blockSizes_.rows(); }
  // [long group][contiguous group][code] (built with the groups when
  // contiguous).
  const OwnedCube<int>& ContiguousCounts() const { return contiguousCounts_; }
  const PlotExchange& LastMove() const { return move_; }

 private:
  ResolvableSizes s_;
  ResolvableGroups groups_;
  OwnedCube<int> design_;
  OwnedRows<int> blockSizes_;       // real plots of each block
  OwnedRows<int> treatmentBlocks_;  // TreatmentBlockTable [t][replicate]
  ReplicateGroupLayout layout_;
  OwnedCube<int> contiguousCounts_;  // [long group][contiguous group][code]
  OwnedCube<int> nestedCounts_;      // [replicate][block][nested group]
  OwnedRows<double> A_;             // InverseInformation
  // With n up to kSquaredFormLimit B = A^2 is kept too, and an evaluation
  // costs O(|w|^2) lookups instead of O(n |w|); B is formed afresh from A
  // every 4 n commits so its rounding does not pile up.
  bool squared_ = false;
  OwnedRows<double> B_;
  int64_t commitsSinceSquare_ = 0;
  RankTwoUpdate update_;
  ChangeVector w1_, w2_;
  double d1_ = 0.0, d2_ = 0.0;
  // Equal blocks with B kept: the block-side change on V = [e(B1) - e(B2), u]
  // (BlockSideCoupledChange), K^-1 and the refusal bound of its capacitance.
  double coupledKinv_[2][2] = {{0.0, 0.0}, {0.0, 0.0}};
  double coupledBound_ = 0.0;
  double value_ = 0.0, C_ = 0.0, N_ = 0.0;
  double trace_ = 0.0;             // trace of A
  WorkPoll* poll_ = nullptr;

  // The drawn interchange.
  PlotExchange move_;
  int t1_ = 0, t2_ = 0, g1_ = 0, g2_ = 0;
  double dC_ = 0.0, dN_ = 0.0;
};

}  // namespace orv
