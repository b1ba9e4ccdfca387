// The linear model of a blocked design: covariance, model expansion and the
// centred (projected) inverse used for variance matrices.
#pragma once

#include "matrix.h"

#include <vector>

namespace qel {

// One list of factor indices per model term; the term's column is the
// product of the listed factors' values.
using Terms = std::vector<std::vector<int>>;

// Deep copy of a design.
Matrix CopyDesign(const Matrix& design);

// n x b incidence of n runs in b blocks of consecutive runs.
Matrix BlockIncidence(int n, int b);

// V^-1 with V = s2e I + s2b Z Z', Z the incidence of n runs in b blocks.
Matrix InverseCovariance(int n, int b, double s2e, double s2b);

// The design's columns followed by one product column per term; shares the
// design's storage when there are no terms.
Matrix ExpandModelMatrix(const Matrix& design, const Terms& terms);

// A term's value on one row: 1.0 times the listed factors' values in turn.
double TermValue(const Matrix& design, int row, const std::vector<int>& term);

// (A'PA)^-1 with P = I - J/n when F has no storage, else P = I - F(F'F)^-1F'.
// A singular F'F gives the zero matrix; det(A'PA) <= 0 gives +inf on the
// diagonal and NaN elsewhere.
Matrix ProjectedInverse(const Matrix& x, const Matrix& f);

// M^-1, or +inf on the diagonal and NaN elsewhere when det(M) <= 0.
Matrix InverseUnlessNotPositive(const Matrix& m);

// The listed columns of X in ascending order (an index listed twice fills
// one column, the rest stay zero); sorts the list in place.
Matrix ColumnsOf(const Matrix& x, std::vector<int>& columns);

// ProjectedInverse of the listed columns of X; sorts the list in place.
Matrix ProjectedInverseOfColumns(const Matrix& x, const Matrix& f, std::vector<int>& columns);

}  // namespace qel
