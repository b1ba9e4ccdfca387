#include "crossover/crossover_move_evaluation.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "crossover/crossover_information.h"
#include "crossover/crossover_inverse.h"

namespace orv {

namespace {

constexpr double kUnsafeDeterminant = 1e-5;
constexpr double kZeroEntrySum = 1e-7;

int Parameters(const CrossoverMoveState& st) { return st.model->shape.parameters; }

// Units recoded after the changed one: its successors in the same subject.
int Successors(const CrossoverMoveState& st) { return IsSecondOrder(st.model->carryoverModel) ? 2 : 1; }

// Moves unit (j, s) of B from cell a to cell b: B[k][a] -= Q[k][u], B[k][b] += Q[k][u].
void MoveUnitColumn(CrossoverMoveState& st, int j, int s, int a, int b) {
  const int u = s * st.p + j, units = st.p * st.n;
  for (int k = 0; k < units; ++k) {
    st.B[k][a] -= st.Q[k][u];
    st.B[k][b] += st.Q[k][u];
  }
}

// D[j][s] := treatment, then each unit from (j, s) to its last successor gets
// its new cell through the correction of H. The product of the results.
int ChangeCell(CrossoverMoveState& st, int j, int s, int treatment) {
  const bool secondOrder = IsSecondOrder(st.model->carryoverModel);
  st.D[j][s] = treatment;
  int result = 1;
  const int last = std::min(st.p - 1, j + Successors(st));
  for (int jj = j; jj <= last; ++jj) {
    const int newCell = CellOfUnit(secondOrder, st.t, st.D, jj, s);
    result *= UpdateInverseForCellChange(st, jj, s, st.E[jj][s], newCell);
    st.E[jj][s] = newCell;
  }
  return result;
}

int ApplySwapCorrections(CrossoverMoveState& st, int j1, int s1, int j2, int s2) {
  const int first = st.D[j1][s1], second = st.D[j2][s2];
  const int result = ChangeCell(st, j1, s1, second);
  return result * ChangeCell(st, j2, s2, first);
}

// H := C of the design in D (E and B rebuilt with it); *entrySum := the sum of
// C's entries, row by row, stopping once it is clearly away from 0. False
// when memory runs out or the poll stopped the rebuild.
bool RebuildInformation(CrossoverMoveState& st, double* entrySum, WorkPoll* poll = nullptr) {
  if (!BuildInformationMatrix(*st.model, *st.index, st.t, st.p, st.n, st.D, st.E, st.Q, st.B, st.H, poll))
    return false;
  if (entrySum) {
    const int q = Parameters(st);
    double sum = 0.0;
    for (int i = 0; i < q && std::fabs(sum) < kZeroEntrySum; ++i)
      for (int k = 0; k < q; ++k) sum += st.H[i][k];
    *entrySum = sum;
  }
  return true;
}

// The rebuild fallback: H := (C + P)^-1 - P of the rebuilt C. 1 when usable.
int RebuildAndInvert(CrossoverMoveState& st, double** P, double* entrySum) {
  if (!RebuildInformation(st, entrySum)) return 0;
  return InvertInformationMatrix(Parameters(st), st.H, P, 0) == 0 ? 1 : 0;
}

// H := the pseudo-inverse of the C it holds; usable when its rank is q minus
// the rank (the trace) of the projector, i.e. all the model can estimate.
int PseudoInverseForProjector(CrossoverMoveState& st, double** P) {
  const int q = Parameters(st);
  double trace = 0.0;
  for (int i = 0; i < q; ++i) trace += P[i][i];
  const int wanted = q - static_cast<int>(std::lround(trace));
  int rank = 0;
  EigenPseudoInverse(q, st.H, wanted, &rank);
  return rank == wanted ? 1 : 0;
}

// Models 6 and 7: the null space of C depends on the entry sum S of C: away
// from 0 it is that of P0, at 0 that of P1. (S = 0 does not mean that no
// treatment follows itself: designs with self-follows can sum to 0 too.)
int ResolveProjectorSwitch(CrossoverMoveState& st, int result, double entrySum) {
  double** P0 = st.model->P0.rows();
  double** P1 = st.model->P1.rows();
  if (st.evaluatorSwitch == 1 && result == 1) {
    if (!RebuildInformation(st, &entrySum)) return 0;
    if (std::fabs(entrySum) <= kZeroEntrySum) return PseudoInverseForProjector(st, P1);
    // A trial design that leaves the zero sum is evaluated on P0, not
    // refused: refusing it would keep the search in the zero-sum designs.
    st.evaluatorSwitch = 0;
    return PseudoInverseForProjector(st, P0);
  }
  if (st.evaluatorSwitch == 0 && result == 1) return 1;
  // A failed fallback: entrySum is the sum of the C it rebuilt.
  if (std::fabs(entrySum) >= kZeroEntrySum) return result;
  st.evaluatorSwitch ^= 1;
  if (!RebuildInformation(st, nullptr)) return 0;
  return PseudoInverseForProjector(st, st.evaluatorSwitch ? P1 : P0);
}

// Exchanges two cells of D and recodes E and B for them and their successors.
void RecodeSwap(CrossoverMoveState& st, int j1, int s1, int j2, int s2) {
  const bool secondOrder = IsSecondOrder(st.model->carryoverModel);
  std::swap(st.D[j1][s1], st.D[j2][s2]);
  const int cells[2][2] = {{j1, s1}, {j2, s2}};
  for (const auto& cell : cells) {
    const int j = cell[0], s = cell[1];
    const int last = std::min(st.p - 1, j + Successors(st));
    for (int jj = j; jj <= last; ++jj) {
      const int newCell = CellOfUnit(secondOrder, st.t, st.D, jj, s);
      if (newCell == st.E[jj][s]) continue;
      MoveUnitColumn(st, jj, s, st.E[jj][s], newCell);
      st.E[jj][s] = newCell;
    }
  }
}

void CopyInverse(CrossoverMoveState& st, double** savedH) {
  const int q = Parameters(st);
  for (int i = 0; i < q; ++i)
    for (int k = 0; k < q; ++k) st.H[i][k] = savedH[i][k];
}

}  // namespace

void RankTwoFactors(const CrossoverModel& model, int p, int j, int s, int oldCell, int newCell,
                    double** Q, double** B, double* f0, double* f1) {
  const int u = s * p + j;
  const double c0 = (Q[u][u] - 1.0) / 2.0, c1 = (Q[u][u] + 1.0) / 2.0;
  const double* row = B[u];
  for (int i = 0; i < model.shape.parameters; ++i) {
    double a0 = 0.0, a1 = 0.0;
    const std::vector<int>& cells = model.cells[i];
    const std::vector<double>& coef = model.coef[i];
    for (size_t k = 0; k < cells.size(); ++k) {
      const int c = cells[k];
      double b0 = row[c], b1 = row[c];
      if (c == oldCell) b0 -= c0, b1 -= c1;
      if (c == newCell) b0 += c0, b1 += c1;
      a0 += coef[k] * b0;
      a1 += coef[k] * b1;
    }
    f0[i] = a0;
    f1[i] = a1;
  }
}

int UpdateInverseForCellChange(CrossoverMoveState& st, int j, int s, int oldCell, int newCell) {
  const int q = Parameters(st);
  st.f0.resize(q);
  st.f1.resize(q);
  st.w0.resize(q);
  st.w1.resize(q);
  double *f0 = st.f0.data(), *f1 = st.f1.data(), *w0 = st.w0.data(), *w1 = st.w1.data();
  ++st.recodedUnits;
  RankTwoFactors(*st.model, st.p, j, s, oldCell, newCell, st.Q, st.B, f0, f1);
  double f0w0 = 0.0, f0w1 = 0.0, f1w1 = 0.0;
  for (int i = 0; i < q; ++i) {
    double a = 0.0, b = 0.0;
    for (int k = 0; k < q; ++k) {
      a += st.H[i][k] * f0[k];
      b += st.H[i][k] * f1[k];
    }
    w0[i] = a;
    w1[i] = b;
  }
  for (int i = 0; i < q; ++i) {
    f0w0 += f0[i] * w0[i];
    f0w1 += f0[i] * w1[i];
    f1w1 += f1[i] * w1[i];
  }
  const double alpha = 1.0 - f0w0, beta = -f0w1, gamma = -1.0 - f1w1;
  const double det = alpha * gamma - beta * beta;
  int result = 0;
  if (std::fabs(det) > kUnsafeDeterminant) {
    for (int i = 0; i < q; ++i) {
      const double x0 = w0[i] / det, x1 = w1[i] / det;
      for (int k = 0; k < q; ++k)
        st.H[i][k] += x0 * (gamma * w0[k] - beta * w1[k]) + x1 * (-beta * w0[k] + alpha * w1[k]);
    }
    result = 1;
  }
  MoveUnitColumn(st, j, s, oldCell, newCell);
  return result;
}

int EvaluateSwap(CrossoverMoveState& st, int j1, int s1, int j2, int s2) {
  CrossoverModel& m = *st.model;
  const bool switching = m.carryoverModel == kNoSelfCarryover || m.carryoverModel == kTreatmentDecay;
  int result = ApplySwapCorrections(st, j1, s1, j2, s2);
  double entrySum = 0.0;
  if (result == 0) {
    OwnedRows<double>& P = switching && st.evaluatorSwitch ? m.P1 : m.P0;
    result = RebuildAndInvert(st, P.rows(), &entrySum);
  }
  if (!switching) return result;
  return ResolveProjectorSwitch(st, result, entrySum);
}

int InvertDesignOnProjector(CrossoverMoveState& st, bool* outOfMemory, WorkPoll* poll) {
  CrossoverModel& m = *st.model;
  const bool switching = m.carryoverModel == kNoSelfCarryover || m.carryoverModel == kTreatmentDecay;
  double entrySum = 0.0;
  if (!RebuildInformation(st, switching ? &entrySum : nullptr, poll)) {
    if (outOfMemory && !(poll && poll->Stopped())) *outOfMemory = true;
    return 0;
  }
  st.evaluatorSwitch = switching && std::fabs(entrySum) <= kZeroEntrySum ? 1 : 0;
  OwnedRows<double>& P = st.evaluatorSwitch ? m.P1 : m.P0;
  return InvertInformationMatrix(Parameters(st), st.H, P.rows(), 0, outOfMemory, poll) == 0 ? 1 : 0;
}

int EvaluateSecondOrderSwap(CrossoverMoveState& st, int j1, int s1, int j2, int s2) {
  const int result = ApplySwapCorrections(st, j1, s1, j2, s2);
  if (result != 0 || st.recomputeAfterFailedUpdate <= 0) return result;
  return RebuildAndInvert(st, st.model->P0.rows(), nullptr);
}

void CommitSwap(CrossoverMoveState& st, int j1, int s1, int j2, int s2, double** savedH, int keptSwitch) {
  CopyInverse(st, savedH);
  RecodeSwap(st, j1, s1, j2, s2);
  st.evaluatorSwitch = keptSwitch;
}

void CommitSecondOrderSwap(CrossoverMoveState& st, int j1, int s1, int j2, int s2, double** savedH) {
  CopyInverse(st, savedH);
  RecodeSwap(st, j1, s1, j2, s2);
}

}  // namespace orv
