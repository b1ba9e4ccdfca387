#pragma once
// Spatial variance models of the spatial stages: each fills the n x n
// symmetric matrix M describing how the n plots along one line are
// correlated. Every row of every model sums to 1.

namespace orv {

// Linear variance (SpatialType 0).
void LinearVarianceMatrix(int n, double** M);
// Integer model (SpatialType 1).
void IntegerVarianceMatrix(int n, double** M);
// Second differences (SpatialType 2).
void SecondDifferenceMatrix(int n, double** M);
// Exponential decay with factor rho, 0 < rho < 1 (SpatialType 3).
void ExponentialVarianceMatrix(int n, double rho, double** M);

// The model of a SpatialType (0 to 3 above, rho for the exponential model);
// any other type leaves M all zero.
void SpatialVarianceMatrix(int type, int n, double rho, double** M);

// The bound of the spatial efficiency factor for v treatments,
// v (n - tr W) / (n (v - 1)), with n plots per block (or per replicate of a
// row-column design) and tr W the trace of their model.
inline double SpatialEfficiencyBound(int v, double n, double traceW) {
  return v * (n - traceW) / (n * (v - 1.0));
}

}  // namespace orv
