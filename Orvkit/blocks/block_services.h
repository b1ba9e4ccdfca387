#pragma once
// Block-design services shared by the block and factorial block searches:
// the incidence and the information matrix of a layout, and the change of
// the information matrix when two plots exchange their treatments.
//
// A layout is k rows (positions) by b columns (blocks) of treatments 0..v-1;
// X is the v x b incidence (X[t][j] plots of t in block j) and
// C = r I - X X' / k the information matrix of a design whose treatments
// are all replicated r times. Adding J (all ones) keeps every contrast's
// variance and makes C + J non-singular exactly when the design is
// connected.
//
// Exchanging the treatments t1 (plot p1 of block b1) and t2 (plot p2 of
// block b2) changes X by d f' with d = e_t1 - e_t2 and f = e_b2 - e_b1, so
// C changes by -(g d' + d g' + 2 d d') / k with g = X f: a symmetric
// change of rank two at most, written as -a0 u0 u0' - a1 u1 u1'. With
// M = (C + J)^-1 known, the trace after the exchange follows from M and
// the two vectors by the Woodbury identity in O(v^2) instead of an O(v^3)
// inversion.

#include <vector>

namespace orv {

// X (v x b) := 0, then X[layout[p][j]][j] += 1 for every plot.
void BuildIncidenceMatrix(int v, int k, int b, int** layout, double** X);

// C (v x v) := r I - X X' / k + J from the layout: the diagonal is
// r - sum_j X[t][j]^2 / k + 1, off the diagonal 1 - sum_j X[s][j] X[t][j] / k
// (the concurrences are counted as whole numbers first, then divided).
void BuildConcurrenceMatrix(int v, int k, int b, int r, double** C, int** layout);

// The change vectors of exchanging plot (p1, b1) with plot (p2, b2).
// *t1 := layout[p1][b1], *t2 := layout[p2][b2]. With X the incidence before
// the exchange, column 0 of U (v rows of 2) first takes
//   g[t]  = (X[t][b2] - X[t][b1]) / k     for t in block b1 or b2,
//   g[t1] = 2 ((X[t1][b2] - X[t1][b1]) / k + 1 / k),
//   g[t2] = (X[t2][b2] - X[t2][b1]) / k + (X[t1][b1] - X[t1][b2] - 2) / k,
// 0 elsewhere (all 0 when b1 = b2). With S = sum g^2, g1 = g[t1],
// g2 = g[t2], R = sqrt(2 S - g1^2 + 2 g1 g2) >= |g2| and G = g1 + g2:
// a[0] = R - g2, a[1] = -g2 - R. For c = 1, then c = 0 (column 1 is formed
// from g before column 0 is scaled in place), when |a[c]| > 1e-7:
// h = 1 / sqrt((a[c] + g2) a[c]), column c := h g except
// U[t1][c] = h (a[c] + G) / 2 and U[t2][c] = -h (a[c] - G) / 2, and
// *count += 1. The exchange changes C by -a[0] U0 U0' - a[1] U1 U1'.
void InterchangeVector(int v, int k, int p1, int p2, int b1, int b2, int** layout, double a[2],
                       double** U, int* t1, int* t2, double** X, int* count);

// The same change kept on the treatments of blocks b1 and b2 (the only
// non-zero entries), for searches that evaluate many exchanges: support
// lists those treatments once each (b1 != b2), g receives g[t] at the
// support's positions, and column c of U is h[c] g with the entries of t1
// and t2 replaced by end1[c] and end2[c].
struct ExchangeChange {
  int t1 = 0, t2 = 0;
  double a[2] = {0.0, 0.0};
  int count = 0;
  double h[2] = {0.0, 0.0};
  double end1[2] = {0.0, 0.0};
  double end2[2] = {0.0, 0.0};
};
void ExchangeChangeOnSupport(int k, int p1, int p2, int b1, int b2, int** layout, double** X,
                             const std::vector<int>& support, std::vector<double>* g,
                             ExchangeChange* change);
// The scales and vectors' coefficients from S = sum g^2, g1 = g[t1] and
// g2 = g[t2] alone (t1, t2 already in change).
void ExchangeChangeFromSums(double S, double g1, double g2, ExchangeChange* change);

// The change vector of exchanging t1 (in line a) with t2 (in line b), two
// lines of n plots each (blocks of a block design; rows or columns of a
// row-column design); cell(line, i) is the treatment of plot i of a line
// and X[t][line] the plots of t in it. For every treatment t met in the two
// lines store(t, g[t]) with the g of InterchangeVector:
// (X[t][b] - X[t][a]) / n, 2 ((X[t1][b] - X[t1][a]) / n + 1 / n) for t1,
// (X[t2][b] - X[t2][a]) / n + (X[t1][a] - X[t1][b] - 2) / n for t2.
template <typename Cell, typename Store>
void ExchangeChangeVector(int n, Cell cell, int a, int b, int t1, int t2, double** X,
                          Store store) {
  for (int line : {a, b}) {
    for (int i = 0; i < n; ++i) {
      const int t = cell(line, i);
      const double* x = X[t];
      double g = (x[b] - x[a]) / n;
      if (t == t1) {
        g = 2.0 * (g + 1.0 / n);
      } else if (t == t2) {
        g += (X[t1][a] - X[t1][b] - 2.0) / n;
      }
      store(t, g);
    }
  }
}

// The update vectors of a change vector g held in column 0 of U (t1, t2 the
// exchanged treatments), as InterchangeVector forms them from S, R, G: a[0],
// a[1], the columns formed and *count. Callable on its own for a g built
// otherwise (the row and column parts of a row-column exchange).
void InterchangeUpdateVectors(int v, int t1, int t2, double a[2], double** U, int* count);

}  // namespace orv
