#pragma once
// The state of one partially replicated design search: the generating array
// of shifts, the stored inverses of its frequency matrices and the
// reciprocal sum S they give. A move gives one present cell another shift;
// its S follows from a rank-two update per frequency, and an accepted move
// updates the stored inverses, so S is never recomputed from scratch after
// the start.
#include <functional>

#include "blocks/prep_design.h"
#include "blocks/prep_fourier.h"
#include "frame/search/interchange_search.h"

namespace orv {

class PrepSearch {
 public:
  explicit PrepSearch(const PrepSizes& sizes);

  const PrepSizes& Sizes() const { return sizes_; }
  const FourierDesignSizes& Represented() const { return represented_; }
  IntRows& Array() { return array_; }
  const IntRows& Array() const { return array_; }

  // Evaluates the array as a start design: S0, the stored inverses and S.
  // Returns the design's efficiency factor (0 when it cannot be used).
  double Start();

  // The reciprocal sum kept current, and the efficiency factor of the
  // design for a reciprocal sum (0 when singular).
  double Sum() const { return sum_; }
  double S0() const { return s0_; }
  double EfficiencyOf(double sum) const;

  // Proposes, writes and evaluates the next move; *sum gets S after it.
  // Returns false when the array has no move. A singular move is undone
  // here and *singular set.
  bool Move(bool systematic, double* sum, bool* singular);
  void Undo() { UndoInterchange(move_, &array_); }
  // Keeps the move evaluated last: its S becomes the current one.
  void Accept(double sum);
  void ResetWalk() { move_ = ShiftMove{}; }
  const ShiftMove& LastMove() const { return move_; }

  // S of the current array, evaluated from scratch (for checks).
  double RecountSum() const;
  // The current array developed into the c x 2Lb plot layout.
  IntRows Layout() const;

 private:
  PrepSizes sizes_;
  FourierDesignSizes represented_;
  IntRows array_;
  FourierTables tables_;
  FourierMoveEvaluation evaluation_;
  std::vector<double> weights_;
  double s0_ = 0.0;
  double sum_ = 0.0;
  ShiftMove move_;
};

// The moves as the interchange skeleton drives them: the value is the
// reciprocal sum; a singular move is refused.
class PrepMoves : public InterchangeMoves {
 public:
  PrepMoves(PrepSearch& search, std::function<bool(double sum)> record)
      : search_(search), record_(std::move(record)) {}

  Proposal Propose(bool systematic, double* value) override;
  bool Accept(double value) override {
    search_.Accept(value);
    return true;
  }
  void Reject() override { search_.Undo(); }
  bool RecordBest(double value) override { return record_ ? record_(value) : true; }
  void ResetCounters() override { search_.ResetWalk(); }

 private:
  PrepSearch& search_;
  std::function<bool(double)> record_;
};

}  // namespace orv
