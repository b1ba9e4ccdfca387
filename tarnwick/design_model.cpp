// Layout of runs in blocks and the information of a design under the
// two-variance-component model.
#include "tarnix.h"

#include <cmath>
#include <limits>

namespace qel {

// A NaN candidate never wins, since both comparisons fail, while a NaN current value gives way to
// any number. A search may therefore start from NaN.
bool IsLarger(double candidate, double current) {
  return candidate > current || (std::isnan(current) && !std::isnan(candidate));
}

// Negative infinity and NaN also become positive infinity, so this suits only criteria where
// smaller is better.
double WorstIfNotFinite(double value) {
  return std::isfinite(value) ? value : std::numeric_limits<double>::infinity();
}

// With numplots 8 and plotsize {2, 1} there are 4 blocks of 2 plots, and unitsPerStratum becomes
// {4, 8}. The block fields are set only for two strata; the unit counts and model terms are
// rebuilt on each call.
void tarnix::DeriveLayout() {
  if (strata.size() == 2) {
    blockCount = numplots / plotsize[0];
    plotsPerBlock = plotsize[0];
    wholePlotFactors = strata[0];
    factorCount = static_cast<int>(levels.size());
  }
  unitsPerStratum.clear();
  for (int size : plotsize) unitsPerStratum.push_back(numplots / size);
  modelTerms.clear();
  for (std::size_t r = 0; r < modelmatrix.shape()[0]; ++r)
    modelTerms.emplace_back(modelmatrix[r].begin(), modelmatrix[r].end());
}

Matrix tarnix::InformationMatrix(const Matrix& x) {
  if (!denseReference) return InformationOfBlocks(CovarianceBlocks(), x);
  Matrix xc = CopyMatrix(x);
  // Built on first use and then reused, so later changes to the variances do not reach it.
  if (!inverseCovarianceCache.HasStorage())
    inverseCovarianceCache = InverseCovariance(numplots, blockCount, sigmasqerror, sigmasqblock);
  return xc.Transpose().Times(inverseCovarianceCache.Times(xc));
}

const InverseCovarianceBlocks& tarnix::CovarianceBlocks() {
  if (!covarianceBlocks_)
    covarianceBlocks_ = BlockInverseCovariance(numplots, blockCount, sigmasqerror, sigmasqblock);
  return *covarianceBlocks_;
}

Matrix tarnix::CentredInverseOfColumns(const Matrix& x, int unitSize, std::vector<int>& columns) const {
  if (!denseReference) return ProjectedInverseOfColumnsWithinUnits(x, unitSize, columns);
  const int rows = x.Rows();
  // A unit spanning all rows is passed as an empty incidence matrix.
  return ProjectedInverseOfColumns(x, unitSize == rows ? Matrix() : BlockIncidence(rows, rows / unitSize), columns);
}

double tarnix::DValue(const Matrix& design) { return InformationMatrix(design).Determinant(); }

double tarnix::RandomLevel(int levelCount, double lo, double hi) {
  return qel::RandomLevel(generator, levelCount, lo, hi);
}

}  // namespace qel
