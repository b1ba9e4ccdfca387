/*
 * Computes C = (XT)'Q(XT), the information matrix of a model's parameters, from a design and the
 * units-by-units matrix Q, and separately the matrix of weighted pairwise contrasts. Columns of Q
 * are first summed by cell, then spread over the parameters acting in each cell, so XT is never
 * formed. A false result means either a failed allocation or a stop from the poll, and C is then
 * not complete.
 */
#include "crossover/crossover_information.h"

#include <cmath>
#include <vector>

namespace orv {

bool BuildInformationMatrix(const CrossoverModel& model, const CellParameters& cellIndex, int t,
                            int p, int n, int** D, int** E, double** Q, double** B, double** C,
                            WorkPoll* poll) {
  const int units = p * n;
  const int cells = model.shape.cells;
  const int q = model.shape.parameters;
  OwnedRows<double> QXT;
  if (!Allocate(QXT, units, q)) return false;

  BuildCellDesign(IsSecondOrder(model.carryoverModel), t, p, n, D, E);
  // B[k][E(u)] += Q[k][u] over the units u (subjects outer, periods inner).
  for (int k = 0; k < units; ++k) {
    for (int c = 0; c < cells; ++c) B[k][c] = 0.0;
    for (int s = 0; s < n; ++s)
      for (int j = 0; j < p; ++j) B[k][E[j][s]] += Q[k][s * p + j];
    if (!ChargeWork(poll, int64_t{cells} + units)) return false;
  }

  // (Q X T)[k][b] = sum over cells c of B[k][c] T[c][b], over the cells in use.
  std::vector<char> used(static_cast<size_t>(cells), 0);
  // Lists each occurring cell once, so the product skips cells whose column of B is zero.
  std::vector<int> usedCells;
  for (int s = 0; s < n; ++s) {
    for (int j = 0; j < p; ++j) {
      if (!used[E[j][s]]) usedCells.push_back(E[j][s]);
      used[E[j][s]] = 1;
    }
  }
  for (int k = 0; k < units; ++k) {
    for (int c : usedCells) {
      const double b = B[k][c];
      // The entries of cell c run from start[c] up to but excluding start[c + 1]: 4 and 6 give
      // entries 4 and 5.
      for (int e = cellIndex.start[c]; e < cellIndex.start[c + 1]; ++e)
        QXT[k][cellIndex.param[e]] += cellIndex.coef[e] * b;
    }
    if (!ChargeWork(poll, int64_t{q} + static_cast<int64_t>(usedCells.size()))) return false;
  }

  // C = (XT)' (QXT): unit u adds coef times its row of QXT to each parameter
  // acting in its cell.
  for (int a = 0; a < q; ++a)
    for (int b = 0; b < q; ++b) C[a][b] = 0.0;
  for (int s = 0; s < n; ++s) {
    for (int j = 0; j < p; ++j) {
      const int c = E[j][s];
      const double* row = QXT[s * p + j];
      for (int e = cellIndex.start[c]; e < cellIndex.start[c + 1]; ++e) {
        double* out = C[cellIndex.param[e]];
        const double coef = cellIndex.coef[e];
        for (int b = 0; b < q; ++b) out[b] += coef * row[b];
      }
      const int entries = cellIndex.start[c + 1] - cellIndex.start[c];
      if (!ChargeWork(poll, (int64_t{entries} + 1) * q)) return false;
    }
  }
  // Copying the upper triangle down removes rounding differences, which relies on Q being
  // symmetric.
  for (int a = 0; a < q; ++a)
    for (int b = 0; b < a; ++b) C[a][b] = C[b][a];
  return true;
}

void BuildContrastMatrix(int t, const double (*weights)[kCrossoverMaxTreatments], double** M) {
  for (int i = 0; i < t; ++i)
    for (int j = 0; j < t; ++j) M[i][j] = 0.0;
  for (int i = 0; i < t; ++i) {
    for (int j = i + 1; j < t; ++j) {
      // Only weights above the diagonal are read. With t = 3 and weights 1, the diagonal is 2 and
      // the rest -1; a negative weight gives a positive off-diagonal entry.
      const double w = std::fabs(weights[i][j]) <= 1e-7 ? 0.0 : weights[i][j];
      M[i][j] = M[j][i] = -w;
      M[i][i] += std::fabs(w);
      M[j][j] += std::fabs(w);
    }
  }
}

}  // namespace orv
