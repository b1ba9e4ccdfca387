#include "blocks/nonres_block_search.h"

#include "blocks/block_services.h"
#include "frame/count_services.h"
#include "frame/matrix_services.h"

namespace orv {

NonResBlockSearch::NonResBlockSearch(const NonResBlockSizes& sizes)
    : sizes_(sizes),
      design_(sizes.k, sizes.b),
      N_(sizes.v, sizes.b),
      inverse_(sizes.v, sizes.b),
      work_(sizes.v) {
  if (Nested()) {
    groupLayout_ = RowPointerTable<int>(sizes.k, sizes.b);
    groupCounts_ = RowPointerTable<int>(sizes.b, static_cast<int>(sizes.groupSizes.size()));
  }
}

void NonResBlockSearch::BuildInformationMatrix() {
  BuildIncidenceMatrix(sizes_.v, sizes_.k, sizes_.b, design_.get(), N_.get());
  RebuildInformationMatrix();
}

void NonResBlockSearch::RebuildInformationMatrix() {
  BuildConcurrenceMatrix(sizes_.v, sizes_.k, sizes_.b, sizes_.r, inverse_.M.get(), design_.get());
}

void NonResBlockSearch::RandomInterchange() {
  BlockInterchange move;
  InterchangeTreatments(sizes_.k, sizes_.b, design_.get(), nullptr, false, &move);
  ApplyInterchange(move, design_.get(), nullptr, N_.get());
}

double NonResBlockSearch::Start() {
  inverse_.Refresh(sizes_.v, sizes_.k, sizes_.b, design_.get());
  W_ = 0.0;
  if (Nested()) {
    const int groups = static_cast<int>(sizes_.groupSizes.size());
    MapPositionsToGroups(sizes_.k, sizes_.b, design_.get(), sizes_.groupSizes.data(), groups,
                         groupLayout_.get());
    W_ = ColumnRepeatCount(groups, sizes_.k, sizes_.b, groupLayout_.get(), groupCounts_.get());
  }
  T_ = EfficiencyFromTrace(0, sizes_.v, sizes_.r, inverse_.M.get());
  objective_ = T_ + sizes_.nestedWeight * W_;
  return objective_;
}

bool NonResBlockSearch::Propose(bool systematic, double* objective) {
  InterchangeTreatments(sizes_.k, sizes_.b, design_.get(), GroupLayout(), systematic, &move_);
  if (!EvaluateInterchange(sizes_.v, sizes_.k, sizes_.r, move_, design_.get(), N_.get(),
                           inverse_, &work_, &proposedT_)) {
    return false;
  }
  proposedDeltaW_ = 0.0;
  *objective = proposedT_;
  if (Nested()) {
    proposedDeltaW_ =
        ExchangeHalfDelta(move_.block1, move_.block2, move_.g1, move_.g2, groupCounts_.get());
    *objective += sizes_.nestedWeight * (W_ + proposedDeltaW_);
  }
  return true;
}

void NonResBlockSearch::Accept(double objective) {
  UpdateInverse(sizes_.v, sizes_.k, sizes_.b, design_.get(), N_.get(), &work_, &inverse_);
  T_ = proposedT_;
  W_ += proposedDeltaW_;
  objective_ = objective;
  ApplyInterchange(move_, design_.get(), GroupLayout(), N_.get());
  if (Nested()) {
    ExchangeCounts(move_.block1, move_.block2, move_.g1, move_.g2, groupCounts_.get());
  }
}

}  // namespace orv
