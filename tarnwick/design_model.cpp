// Layout of runs in blocks and the information of a design under the
// two-variance-component model.
#include "tarnix.h"

#include <cmath>
#include <limits>

namespace qel {

bool IsLarger(double candidate, double current) {
  return candidate > current || (std::isnan(current) && !std::isnan(candidate));
}

double WorstIfNotFinite(double value) {
  return std::isfinite(value) ? value : std::numeric_limits<double>::infinity();
}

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
  Matrix xc = CopyMatrix(x);
  if (!inverseCovarianceCache.HasStorage())
    inverseCovarianceCache = InverseCovariance(numplots, blockCount, sigmasqerror, sigmasqblock);
  return xc.Transpose().Times(inverseCovarianceCache.Times(xc));
}

double tarnix::DValue(const Matrix& design) { return InformationMatrix(design).Determinant(); }

double tarnix::RandomLevel(int levelCount, double lo, double hi) {
  return qel::RandomLevel(generator, levelCount, lo, hi);
}

}  // namespace qel
