/*
 * Searches over resolvable block layouts by exchanging two plots of one replicate, scoring each
 * exchange by a rank-two update of the kept inverse instead of a new inversion.
 * InterchangeTreatments picks the plots, notes their treatments and stages the same move in the
 * column groups. EvaluateInterchange reads the layout as it stands before the exchange, so it must
 * precede ApplyInterchange, which changes the layout and the groups together.
 */
#include "factorial/resolvable_factorial_block.h"

#include <cmath>
#include <vector>

#include "frame/numeric/count_services.h"
#include "frame/numeric/matrix_services.h"
#include "frame/records/row_tables.h"

namespace orv {

void BuildResolvableInformationMatrix(int v, int k, int c, int r, double** V, int*** D) {
  OwnedRows<int> lambda(v, v);
  BlockConcurrenceMatrix(v, k, c, r, lambda.rows(), D);
  for (int x = 0; x < v; ++x) {
    // This is C + J itself, not yet inverted. With k = 2 and r = 3 the diagonal is 1 - 3 / 2 + 3 =
    // 2.5, and a pair sharing one block gets 0.5.
    for (int y = 0; y < v; ++y) V[x][y] = 1.0 - static_cast<double>(lambda[x][y]) / k;
    V[x][x] += r;
  }
}

namespace {

// out[i] := sum over the treatments x of block b of replicate rep other than
// skip of the rows A[x][i] (A symmetric, so the columns too).
void AddBlockRows(int v, int k, int** rep, int b, int skip, double** A, double* out) {
  // Adds onto out, so the caller clears it first. A treatment occurs once per replicate, hence
  // skip drops exactly one of the k rows.
  for (int p = 0; p < k; ++p) {
    const int x = rep[p][b];
    if (x == skip) continue;
    const double* row = A[x];
    for (int i = 0; i < v; ++i) out[i] += row[i];
  }
}

// The same sum over the entries z[x].
double BlockSum(int k, int** rep, int b, int skip, const double* z) {
  double sum = 0.0;
  for (int p = 0; p < k; ++p) {
    const int x = rep[p][b];
    if (x != skip) sum += z[x];
  }
  return sum;
}

}  // namespace

bool EvaluateResolvableBlockInterchange(int v, int k, const PlotExchange& m, int*** D, double** V,
                                        double** Vc, RankTwoUpdate* work) {
  int** rep = D[m.rep];
  const int t1 = rep[m.line1][m.place1], t2 = rep[m.line2][m.place2];
  // Needs k >= 2, as k = 1 would divide by zero. For k = 5, beta = 1/4 and alpha = 5/4.
  const double beta = 1.0 / (2.0 * std::sqrt(k - 1.0));
  const double alpha = k * beta;

  // m1 = V (e(t1) - e(t2)), m2 = V w; Z0 = beta m2 + m1 / 2, Z1 = beta m2 - m1 / 2.
  std::vector<double>& Z0 = work->z1;
  std::vector<double>& Z1 = work->z2;
  Z0.assign(v, 0.0);  // the sum over block b2
  Z1.assign(v, 0.0);  // the sum over block b1
  AddBlockRows(v, k, rep, m.place2, t2, V, Z0.data());
  AddBlockRows(v, k, rep, m.place1, t1, V, Z1.data());
  const double* V1 = V[t1];
  const double* V2 = V[t2];
  // Both block sums must be read before either is overwritten, since Z0 and Z1 take their place. d
  // and w each sum to zero, so a multiple of J in V drops out here.
  for (int i = 0; i < v; ++i) {
    const double m1 = V1[i] - V2[i];
    const double m2 = Z0[i] - Z1[i];
    Z0[i] = beta * m2 + 0.5 * m1;
    Z1[i] = beta * m2 - 0.5 * m1;
  }

  // z1_s = d'Z_s, z2_s = w'Z_s.
  const double z1_0 = Z0[t1] - Z0[t2];
  const double z2_0 =
      BlockSum(k, rep, m.place2, t2, Z0.data()) - BlockSum(k, rep, m.place1, t1, Z0.data());
  const double z1_1 = Z1[t1] - Z1[t2];
  const double z2_1 =
      BlockSum(k, rep, m.place2, t2, Z1.data()) - BlockSum(k, rep, m.place1, t1, Z1.data());
  const double Q00 = alpha - (beta * z2_0 + 0.5 * z1_0);
  const double Q01 = -(beta * z2_0 - 0.5 * z1_0);
  const double Q10 = -(beta * z2_1 + 0.5 * z1_1);
  const double Q11 = -alpha - (beta * z2_1 - 0.5 * z1_1);
  const double det = Q11 * Q00 - Q10 * Q01;
  // Example with k = 2, alpha = 1: blocks {0, 1}, {2, 3} and {0, 2}, {1, 3}, exchanging 2 and 1 in
  // the second replicate. Then a'Z0 = b'Z1 = 1 and a'Z1 = b'Z0 = 0, so Q00 = 0, Q11 = -2 and det =
  // 0: the replicates would have equal blocks.
  if (std::fabs(det) <= 1e-7) return false;

  work->W[0][0] = Q11 / det;
  work->W[1][1] = Q00 / det;
  work->W[0][1] = -Q01 / det;
  work->W[1][0] = -Q10 / det;
  CopySquareMatrix(v, V, Vc);
  CommitSpatialSwap(v, *work, Vc);
  return true;
}

ResolvableFactorialBlockMoves::ResolvableFactorialBlockMoves(int v, int k, int c, int r, int*** D)
    : v_(v), k_(k), c_(c), r_(r), D_(D), move_(WalkStart()) {}

bool ResolvableFactorialBlockMoves::BuildColumnGroups(int ncc, const std::vector<int>& longSizes) {
  return BuildReplicateGroupLayout(k_, c_, r_, D_, ncc, longSizes, {}, &columns_.layout);
}

bool ResolvableFactorialBlockMoves::RandomInterchange() {
  // Two plots of one replicate hold different treatments, so unlike the row-column moves this
  // needs no check for an exchangeable pair.
  InterchangeTreatments(false);
  ApplyInterchange();
  return true;
}

void ResolvableFactorialBlockMoves::InterchangeTreatments(bool systematic) {
  if (systematic) {
    StepEqualBlockWalk(k_, c_, r_, &move_);
  } else {
    DrawEqualBlockMove(k_, c_, r_, &move_);
  }
  const PlotExchange& m = move_;
  t1_ = D_[m.rep][m.line1][m.place1];
  t2_ = D_[m.rep][m.line2][m.place2];
  columns_.Propose(m.rep, m.line1, m.place1, m.line2, m.place2, t1_, t2_);
}

bool ResolvableFactorialBlockMoves::EvaluateInterchange(double** M, double** Mc) {
  return EvaluateResolvableBlockInterchange(v_, k_, move_, D_, M, Mc, &work_);
}

void ResolvableFactorialBlockMoves::ApplyInterchange() {
  const PlotExchange& m = move_;
  // Uses the treatments noted at the proposal; columns_ must follow in the same call or its term
  // would describe another layout.
  D_[m.rep][m.line2][m.place2] = t1_;
  D_[m.rep][m.line1][m.place1] = t2_;
  columns_.Apply(m.rep, m.line1, m.place1, m.line2, m.place2);
}

void ResolvableFactorialBlockMoves::StoreDesign() {
  for (int i = 0; i < r_; ++i) StoreOutputReplicate(i, k_, c_, D_[i]);
}

}  // namespace orv
