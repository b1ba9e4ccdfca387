/*
 * Supplies the block-design moves for the factorial search. A proposal is left in move_, which
 * evaluation and application then read, so a proposal must come before either. The layout belongs
 * to the caller and must outlive this object, while the incidence table X_ is kept here and passed
 * along with each applied move.
 */
#include "factorial/nonres_factorial_block.h"

#include <algorithm>

#include "blocks/block_services.h"

namespace orv {

FactorialBlockMoves::FactorialBlockMoves(int v, int k, int b, int r, int** layout)
    : v_(v), k_(k), b_(b), r_(r), layout_(layout), X_(v, b), U_(v, 2), move_(DescentWalkStart()) {}

void FactorialBlockMoves::BuildInformation(double** C) {
  BuildIncidenceMatrix(v_, k_, b_, layout_, X_.rows());
  BuildConcurrenceMatrix(v_, k_, b_, r_, C, layout_);
}

bool FactorialBlockMoves::RandomInterchange() {
  orv::InterchangeTreatments(k_, b_, layout_, nullptr, false, &move_);
  orv::ApplyInterchange(move_, layout_, nullptr, X_.rows());
  return true;
}

void FactorialBlockMoves::InterchangeTreatments(bool systematic) {
  orv::InterchangeTreatments(k_, b_, layout_, nullptr, systematic, &move_);
}

bool FactorialBlockMoves::EvaluateInterchange(double** M, double** Mc) {
  // Both places lie in one block, so the swap would leave every block's contents as they were.
  if (move_.place1 == move_.place2) return false;
  double a[2];
  int t1 = 0, t2 = 0, count = 0;
  InterchangeVector(v_, k_, move_.line1, move_.line2, move_.place1, move_.place2, layout_, a,
                    U_.rows(), &t1, &t2, X_.rows(), &count);
  // The vectors vanish outside the treatments of the two blocks.
  support_.clear();
  for (int blk : {move_.place1, move_.place2})
    for (int p = 0; p < k_; ++p) support_.push_back(layout_[p][blk]);
  // Treatments shared by the two blocks must appear once: blocks {0, 3, 1} and {3, 4, 0} give {0,
  // 1, 3, 4}.
  std::sort(support_.begin(), support_.end());
  support_.erase(std::unique(support_.begin(), support_.end()), support_.end());
  return candidate_.Evaluate(v_, M, a, U_.rows(), count, support_, Mc);
}

void FactorialBlockMoves::ApplyInterchange() {
  orv::ApplyInterchange(move_, layout_, nullptr, X_.rows());
}

void FactorialBlockMoves::StoreDesign() { StoreOutputReplicate(0, k_, b_, layout_); }

}  // namespace orv
