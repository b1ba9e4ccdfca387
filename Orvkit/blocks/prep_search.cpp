/*
 * Keeps a generating array and its Fourier tables in step while single shifts change. The array is
 * filled first, then Start derives weights, tables and sum from it. Move writes its change into
 * the array at once, but the tables follow only on Accept; Undo takes the array back instead.
 */
#include "blocks/prep_search.h"

namespace orv {

PrepSearch::PrepSearch(const PrepSizes& sizes)
    : sizes_(sizes),
      represented_(RepresentedDesign(sizes)),
      array_(static_cast<size_t>(represented_.rows),
             std::vector<int>(static_cast<size_t>(represented_.columns), -1)),
      tables_(represented_.rows, represented_.shifts),
      evaluation_(represented_.rows, represented_.shifts) {}

double PrepSearch::Start() {
  weights_ = RowWeights(array_, represented_.inexact);
  const double E = EvaluateStartDesign(represented_, array_, &tables_, &s0_, &sum_);
  return DesignEfficiency(sizes_, E);
}

double PrepSearch::EfficiencyOf(double sum) const {
  // Written as a negated test so that NaN gives 0 too, like a sum of 999999 or more.
  if (!(sum < 999999.0)) return 0.0;
  return DesignEfficiency(sizes_, FourierEfficiencyFactor(represented_, s0_, sum));
}

bool PrepSearch::Move(bool systematic, double* sum, bool* singular) {
  if (!InterchangeTreatments(systematic, represented_.shifts, &array_, &move_)) return false;
  *sum = FourierEfficiency(represented_, array_, move_, weights_, &tables_, &evaluation_, singular);
  if (*singular) Undo();
  return true;
}

void PrepSearch::Accept(double sum) {
  // Reads what the last Move left in evaluation_, so no other Move may come between.
  UpdateFourierComponents(represented_, evaluation_, &tables_);
  sum_ = sum;
}

double PrepSearch::RecountSum() const {
  // Separate tables leave the stored ones untouched; a move still pending is already in the array
  // and counts.
  FourierTables fresh(represented_.rows, represented_.shifts);
  double s0 = 0.0, sum = 0.0;
  EvaluateStartDesign(represented_, array_, &fresh, &s0, &sum);
  return sum;
}

IntRows PrepSearch::Layout() const {
  IntRows layout;
  ExpandGeneratingArray(sizes_, array_, &layout);
  return layout;
}

Proposal PrepMoves::Propose(bool systematic, double* value) {
  bool singular = false;
  if (!search_.Move(systematic, value, &singular)) return Proposal::kExhausted;
  return singular ? Proposal::kInvalid : Proposal::kValid;
}

}  // namespace orv
