#pragma once
// Moves of the non-resolvable factorial block search: v treatments in b
// blocks of k plots (layout k x b), each on r plots. The moves and the
// incidence X are those of the non-resolvable block search
// (blocks/nonres_block_design.h, blocks/block_services.h); an exchange's
// change vectors give the candidate inverse of C + J, which the factorial
// loop scores by the factorial effects.
#include <vector>

#include "blocks/nonres_block_design.h"
#include "factorial/factorial_search.h"
#include "frame/records/row_tables.h"

namespace orv {

class FactorialBlockMoves : public ConnectableFactorialMoves {
 public:
  FactorialBlockMoves(int v, int k, int b, int r, int** layout);

  void BuildInformation(double** C) override;
  bool RandomInterchange() override;

  void InterchangeTreatments(bool systematic) override;
  bool EvaluateInterchange(double** M, double** Mc) override;
  void ApplyInterchange() override;
  void ResetCounters() override { move_ = PlotExchange(); }
  void StartDescentWalk() override { move_ = DescentWalkStart(); }
  // Replicate 0 of g_OutputDesign := the layout.
  void StoreDesign() override;

  const PlotExchange& Move() const { return move_; }
  double** Incidence() { return X_.rows(); }

 private:
  int v_, k_, b_, r_;
  int** layout_;
  OwnedRows<double> X_;
  OwnedRows<double> U_;
  std::vector<int> support_;
  CandidateInverse candidate_;
  PlotExchange move_;
};

}  // namespace orv
