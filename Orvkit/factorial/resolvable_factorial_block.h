#pragma once
// Algebra and moves of the resolvable factorial block search: r replicates,
// each the v = k c treatments once in c blocks of k plots, as the layout
// D[replicate][position][block].
//
// The search keeps V, the generalised inverse of the treatment information
// matrix C = r I - Lambda / k (Lambda the concurrences over all blocks,
// Lambda[x][x] = r): C + J is regular exactly when the design is connected,
// and V = (C + J)^-1 - J / v^2.
//
// Exchanging t1 (block b1) with t2 (block b2) of one replicate changes C by
// -(1/k)(w d' + d w'), d = e(t1) - e(t2), w = the other k - 1 treatments of
// b2 less the other k - 1 of b1. With beta = 1 / (2 sqrt(k - 1)),
// a = beta w + d / 2 and b = beta w - d / 2 that is -(1 / (k beta))(a a' - b b'),
// a rank-two change; with alpha = k / (2 sqrt(k - 1)), Z0 = V a, Z1 = V b and
//   Q = [ alpha - a'Z0   -b'Z0        ]
//       [ -a'Z1          -alpha - b'Z1 ]
// the Woodbury identity gives V' = V + Z Q^-1 Z' (Z = [Z0 Z1]).
#include <cstdint>
#include <vector>

#include "blocks/resolvable_design.h"
#include "factorial/contiguous_group_terms.h"
#include "factorial/factorial_search.h"
#include "frame/numeric/rank_two_update_services.h"

namespace orv {

// V := C + J of the layout: V[x][x] = r - Lambda[x][x] / k + 1 and
// V[x][y] = 1 - Lambda[x][y] / k.
void BuildResolvableInformationMatrix(int v, int k, int c, int r, double** V, int*** D);

// The inverse after exchanging t1 = D[rep][line1][place1] with t2 = D[rep][line2][place2]
// (b1 != b2): false when |det Q| <= 1e-7 (the exchange would disconnect the
// design; Vc is then not written). work keeps Z0, Z1 and Q^-1. Neither D
// nor V changes.
bool EvaluateResolvableBlockInterchange(int v, int k, const PlotExchange& m, int*** D, double** V,
                                        double** Vc, RankTwoUpdate* work);

// The class operations of CRESFACTBLOCKRunDialog on its layout, with its
// contiguous column groups (active when Contiguous_by_columns).
class ResolvableFactorialBlockMoves : public GroupedFactorialMoves {
 public:
  ResolvableFactorialBlockMoves(int v, int k, int c, int r, int*** D);

  // BuildContiguousGroupMaps: the joined column layout and plot maps of
  // column groups of ncc blocks over the long column groups; false when
  // the groups do not fit the layout.
  bool BuildColumnGroups(int ncc, const std::vector<int>& longSizes);
  ContiguousDirection& Columns() { return columns_; }

  // C + J of the layout into V.
  void BuildInformation(double** V) override {
    BuildResolvableInformationMatrix(v_, k_, c_, r_, V, D_);
  }
  // A random exchange carried out without evaluation (the criterion follows).
  bool RandomInterchange() override;

  void InterchangeTreatments(bool systematic) override;
  bool EvaluateInterchange(double** M, double** Mc) override;
  void ApplyInterchange() override;
  void ResetCounters() override { move_ = PlotExchange{}; }
  void StartDescentWalk() override { move_ = WalkStart(); }
  // Every replicate of g_OutputDesign := the layout.
  void StoreDesign() override;
  double GroupTerms() override { return columns_.ProposedTerm(); }
  double GroupValue() const override { return columns_.Term(); }
  bool OffersRecord() const override { return columns_.AtBound(); }

  const PlotExchange& Move() const { return move_; }

 private:
  int v_, k_, c_, r_;
  int*** D_;
  PlotExchange move_;
  int t1_ = 0, t2_ = 0;
  ContiguousDirection columns_;
  RankTwoUpdate work_;
};

}  // namespace orv
