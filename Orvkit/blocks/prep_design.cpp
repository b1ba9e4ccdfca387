/*
 * Connects a partially replicated design with the cyclic design its efficiency is computed on.
 * RepresentedDesign supplies the sizes for the Fourier code, DesignEfficiency converts the result
 * back, and ExpandGeneratingArray develops the shifts into plots. These three branch on the same
 * dual flag, so the array must be held in the form it states.
 */
#include "blocks/prep_design.h"

#include <cmath>

#include "frame/records/design_parameters.h"

namespace orv {

FourierDesignSizes RepresentedDesign(const PrepSizes& s) {
  FourierDesignSizes f;
  f.rows = s.ArrayRows();
  f.columns = s.ArrayColumns();
  f.shifts = s.b;
  f.replication = s.dual ? s.c : s.r;
  f.blockSize = s.dual ? s.r : s.c;
  f.inexact = s.inexact;
  return f;
}

double DesignEfficiency(const PrepSizes& s, double represented) {
  // Zero stands for a disconnected or singular design and passes through unconverted, as does NaN.
  if (!s.dual || !(represented > 0.0)) return represented;
  // The dual has the design's blocks as treatments and its treatments as
  // blocks.
  return DualToDesignEfficiency(s.Blocks(), s.v, represented);
}

void ExpandGeneratingArray(const PrepSizes& s, const IntRows& array, IntRows* layout) {
  const int b = s.b, halves = s.HalfLocations();
  layout->assign(static_cast<size_t>(s.c), std::vector<int>(static_cast<size_t>(halves) * b, -1));
  for (int h = 0; h < halves; ++h) {
    int position = 0;
    for (int g = 0; g < s.k; ++g) {
      const int shift = s.dual ? array[h][g] : array[g][h];
      // An absent group takes no position, so a block short of c groups keeps its -1 entries at
      // the end.
      if (shift < 0) continue;
      for (int t = 0; t < b; ++t) {
        const int member = s.dual ? (t - shift + b) % b : (shift + t) % b;
        (*layout)[position][h * b + t] = g * b + member;
      }
      ++position;
    }
  }
}

double PrepEfficiencyBound(const PrepSizes& s) {
  const int64_t G = s.HalfLocations(), b = s.b, r = s.r, v = s.v;
  const int64_t B = G * b;
  const int64_t k2 = static_cast<int64_t>(s.u);
  // k2 and k1 are u rounded down and up: 2 and 3 for u = 2.5, both 3 for u = 3.
  const int64_t k1 = k2 + (static_cast<double>(k2) != s.u ? 1 : 0);
  const double x1 = static_cast<double>((r - 1) * k1) / static_cast<double>((G - 1) * b);
  const double x2 = static_cast<double>((r - 1) * k2) / static_cast<double>((G - 1) * b);
  // With f the fraction of x, f (1 - f) + x^2 is the least mean square of integers averaging x:
  // 0.24 + 0.16 = 0.4 for x = 0.4.
  const double f1 = x1 - std::trunc(x1);
  const double f2 = x2 - std::trunc(x2);
  const double spread = static_cast<double>((G - 1) * G * b * b);
  const double U =
      (f1 * (1.0 - f1) + x1 * x1) * spread / static_cast<double>(2 * r * r * k1 * k1) +
      (f2 * (1.0 - f2) + x2 * x2) * spread / static_cast<double>(2 * r * r * k1 * k2) -
      static_cast<double>((r - 1) * (r - 1) * G * b) / static_cast<double>((B - 1) * r * r);
  const double w = static_cast<double>((r - 1) * G * b) / static_cast<double>((B - 1) * r);
  const double bound = static_cast<double>(v - 1) /
                       (static_cast<double>(B - 1) /
                            (w - (1.0 - w) * U / ((1.0 - w) * static_cast<double>(B - 1) - U)) +
                        static_cast<double>(v - B));
  return bound;
}

}  // namespace orv
