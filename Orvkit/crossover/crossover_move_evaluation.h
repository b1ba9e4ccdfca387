#pragma once
// Incremental evaluation of a swap of two cells of a crossover design.
//
// A unit u = s p + j that moves from cell a to cell b changes the information
// matrix C by
//   dC = g d' + d g' + Q[u][u] d d' = f1 f1' - f0 f0',
// d = T'(e_b - e_a) (row b minus row a of the parameter map), g = T'X'Q e_u
// (g_i = sum over the entries of parameter i of coef B[u][cell]), and
//   f0 = g + c0 d, f1 = g + c1 d,   c0 = (Q[u][u] - 1)/2, c1 = (Q[u][u] + 1)/2.
// With w0 = H f0, w1 = H f1 and alpha = 1 - f0'w0, beta = -f0'w1,
// gamma = -1 - f1'w1, det = alpha gamma - beta^2, the Woodbury identity gives
//   H += [w0 (gamma w0 - beta w1)' + w1 (-beta w0 + alpha w1)'] / det.
// f0 and f1 are orthogonal to the null space of C as long as it does not
// change, so H keeps the form (C + P)^-1 - P of the projector route.
//
// A swap changes the two cells and their successors in the same subject (one
// in the first-order models, two in the Second-order model). When a
// correction is unsafe (|det| <= 1e-5) the evaluator rebuilds C from D and
// inverts it by the projector route.
//
//   CrossoverMoveState st = {&model, &index, t, p, n, D, E, Q, B, H};
//   OwnedRows<double> savedH = ...;      // H before the move
//   int keptSwitch = st.evaluatorSwitch;
//   if (!EvaluateSwap(st, j1, s1, j2, s2) || rejected)
//     CommitSwap(st, j1, s1, j2, s2, savedH.rows(), keptSwitch);  // undo
#include <vector>

#include "crossover/crossover_model.h"
#include "frame/numeric/work_poll.h"

namespace orv {

// The design of one search and the matrices kept current with it. Every
// table is the caller's: D, E p x n; Q N x N; B N x Nc; H q x q.
struct CrossoverMoveState {
  CrossoverModel* model = nullptr;
  const CellParameters* index = nullptr;
  int t = 0;
  int p = 0;
  int n = 0;
  int** D = nullptr;
  int** E = nullptr;
  double** Q = nullptr;
  double** B = nullptr;
  double** H = nullptr;
  // Models 6 and 7: the projector of the kept design, P0 (0) or P1 (1, the
  // entries of its information matrix sum to 0).
  int evaluatorSwitch = 0;
  // Second-order model: rebuild after a failed correction (> 0) or refuse.
  int recomputeAfterFailedUpdate = 1;
  // Units recoded by the corrections, for the search's statistics.
  long long recodedUnits = 0;
  // Work vectors, sized on first use.
  std::vector<double> f0, f1, w0, w1;
};

// f0, f1 (q each) of unit (j, s) moving from oldCell to newCell; B is the
// cell matrix before the move.
void RankTwoFactors(const CrossoverModel& model, int p, int j, int s, int oldCell, int newCell,
                    double** Q, double** B, double* f0, double* f1);

// Folds the change of unit (j, s) into H: 1 when corrected, 0 when |det| <=
// 1e-5 (H unchanged). B's columns oldCell and newCell are moved either way;
// the caller writes E[j][s] := newCell.
int UpdateInverseForCellChange(CrossoverMoveState& st, int j, int s, int oldCell, int newCell);

// Models 0-7: D, E, B and H := the design with cells (j1, s1) and (j2, s2)
// exchanged and its generalised inverse. 1 when the trial design is usable.
// Models 6 and 7 switch to P1 when the entries of the trial's information
// matrix sum to 0, and back to P0 when they no longer do (a trial whose
// rank falls short on its projector is refused).
int EvaluateSwap(CrossoverMoveState& st, int j1, int s1, int j2, int s2);

// Model 8, as EvaluateSwap; a failed correction rebuilds only when
// recomputeAfterFailedUpdate > 0.
int EvaluateSecondOrderSwap(CrossoverMoveState& st, int j1, int s1, int j2, int s2);

// H := the generalised inverse (C + P)^-1 - P of the information matrix C of
// the design in D (E and B rebuilt with it), P the projector of C's null
// space: P0, or in models 6 and 7 P1 when the entries of C sum to 0, as the
// evaluators decide it (evaluatorSwitch set to match). 1 when C + P is
// invertible; 0 when it is singular or memory ran out (*outOfMemory set).
// The evaluation of a given design and a search without moves invert by it;
// the poll, when given, can stop the rebuild and the inverse (0 then).
int InvertDesignOnProjector(CrossoverMoveState& st, bool* outOfMemory = nullptr,
                            WorkPoll* poll = nullptr);

// Exchanges the two cells of D, recodes E and B for them and their
// successors, and copies savedH (q x q) into H: applied after a
// refused or rejected trial it restores the design before the move.
// CommitSwap also restores the projector switch of the kept design.
void CommitSwap(CrossoverMoveState& st, int j1, int s1, int j2, int s2, double** savedH,
                int keptSwitch);
void CommitSecondOrderSwap(CrossoverMoveState& st, int j1, int s1, int j2, int s2,
                           double** savedH);

}  // namespace orv
