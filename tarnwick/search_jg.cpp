// JG: random starting designs, each improved by a coordinate exchange that
// maximises det(D'V^-1D); the starts are compared on the expanded model.
#include "tarnix.h"

namespace qel {

Matrix tarnix::RandomDesignJG() {
  Matrix d = MakeMatrix(numplots, factorCount, 0.0);
  for (int b = 0; b < blockCount; ++b)
    for (int j = 0; j < wholePlotFactors; ++j) {
      const double value = RandomLevel(levels[j], min, max);
      for (int r = b * plotsPerBlock; r < (b + 1) * plotsPerBlock; ++r) d(r, j) = value;
    }
  for (int i = 0; i < numplots; ++i)
    for (int j = wholePlotFactors; j < factorCount; ++j) d(i, j) = RandomLevel(levels[j], min, max);
  return d;
}

// The exchange tries every level of the grid the random start draws from
// (min to max in levels[j] steps); continuous factors keep their values.
Matrix tarnix::CoordinateExchangeJG(const Matrix& d) {
  double cur = 0.0;
  bool improved = true;
  while (improved && blockCount > 0) {
    improved = false;
    for (int b = 1; b <= blockCount; ++b) {
      const int first = (b - 1) * plotsPerBlock, end = b * plotsPerBlock;
      for (int j = 0; j < wholePlotFactors; ++j) {
        Matrix c = CopyDesign(d);
        cur = DValue(d);
        int chosen = -1;
        for (int k = 0; k < levels[j]; ++k) {
          const double level = LevelValue(k, levels[j], min, max);
          for (int r = first; r < end; ++r) c(r, j) = level;
          const double v = DValue(c);
          if (IsLarger(v, cur)) {
            cur = v;
            chosen = k;
            improved = true;
          }
        }
        if (chosen >= 0)
          for (int r = first; r < end; ++r) d(r, j) = LevelValue(chosen, levels[j], min, max);
      }
      for (int row = first; row < end; ++row)
        for (int j = wholePlotFactors; j < factorCount; ++j) {
          Matrix c = CopyDesign(d);
          int chosen = -1;
          for (int k = 0; k < levels[j]; ++k) {
            c(row, j) = LevelValue(k, levels[j], min, max);
            const double v = DValue(c);
            if (IsLarger(v, cur)) {
              cur = v;
              chosen = k;
              improved = true;
            }
          }
          if (chosen >= 0) d(row, j) = LevelValue(chosen, levels[j], min, max);
        }
      cur = DValue(d);
    }
  }
  return d;
}

void tarnix::SearchJG(int starts) {
  Matrix best = RandomDesignJG();
  double bestValue = 0.0;
  for (int s = 0; s < starts; ++s) {
    Matrix d = RandomDesignJG();
    CoordinateExchangeJG(d);
    const double v = InformationMatrix(ExpandModelMatrix(d, modelTerms)).Determinant();
    if (IsLarger(v, bestValue)) {
      best = CopyDesign(d);
      bestValue = v;
    }
  }
  bestDesign = best;
}

}  // namespace qel
