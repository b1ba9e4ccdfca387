// Products with V^-1 and with the stratum projectors, computed from the plot
// structure instead of through n x n matrices.
//
// V = s2e I + s2b Z Z' of runs in consecutive blocks of k is block-diagonal,
// so V^-1 is too, every block the inverse of s2e I + s2b J (k x k):
//   (1/s2e)(I - c J),  c = s2b / (s2e + k s2b).
// The projector I - F(F'F)^-1 F' of a nested stratum, F the incidence of its
// units in the units above, is the centring within those units (F'F is
// diagonal, the unit sizes), and I - J/n the centring of all rows.
//
// The functions here give the same bits as the dense products of model.h
// (InverseCovariance, ProjectedInverse): every element is the same sum of the
// same terms in the same order, the terms that are exact zeros left out
// (which leaves a finite sum's bits as they are); only blocks of more than
// kLuBlockLimit runs take the closed form, equal to rounding. The searches therefore
// choose the designs the dense products would; only the cost changes, from
// O(n^2) per product to O(n k) (blocks) and from O(n^3) to O(n r) (nested
// units of r rows).
#pragma once

#include "matrix.h"

#include <vector>

namespace qel {

// Blocks larger than this use the closed form of V^-1 (values equal to the
// dense inverse's to rounding) instead of the LU inverse of one block.
constexpr int kLuBlockLimit = 256;

// V^-1 of n runs in b blocks of consecutive runs (b = 0: no blocks).
struct InverseCovarianceBlocks {
  int runs = 0;
  int blockSize = 1;
  Matrix block;            // one block of V^-1, blockSize x blockSize
  double closedDiagonal = 0.0;  // (1 - c) / s2e, the closed form's entries
  double closedOffDiagonal = 0.0;  // -c / s2e
  double Entry(int i, int j) const;  // element (i, j) of one block
};
InverseCovarianceBlocks BlockInverseCovariance(int n, int b, double s2e, double s2b);

// V^-1 X and X'V^-1X.
Matrix TimesInverseCovariance(const InverseCovarianceBlocks& w, const Matrix& x);
Matrix InformationOfBlocks(const InverseCovarianceBlocks& w, const Matrix& x);

// The centred inverse (A'PA)^-1 of ProjectedInverse, P the centring within
// consecutive units of unitSize rows (unitSize = rows: I - J/n, as without a
// projection matrix; else P = I - F(F'F)^-1F' of the units' incidence F).
Matrix ProjectedInverseWithinUnits(const Matrix& x, int unitSize);

// The same for the listed columns of X; sorts the list in place.
Matrix ProjectedInverseOfColumnsWithinUnits(const Matrix& x, int unitSize, std::vector<int>& columns);

}  // namespace qel
