#include "blocks/prep_design.h"

#include <cmath>

#include "frame/records/design_parameters.h"

namespace orv {

bool PrepSizesOf(int v, int L, int UL, double u, int br, PrepSizes* s) {
  *s = PrepSizes{};
  if (v < 1 || L < 1 || UL < 1 || !(u > 0.0) || !std::isfinite(u) || u > 1e9) return false;
  const int64_t units = static_cast<int64_t>(UL) * L;
  const int64_t q = static_cast<int64_t>(u * 2.0);
  if (q < 1 || UL / q < 1 || units / v < 1) return false;
  s->v = v;
  s->L = L;
  s->UL = UL;
  s->u = u;
  s->br = br;
  s->r = static_cast<int>(units / v);
  s->q = static_cast<int>(q);
  s->b = static_cast<int>(UL / q);
  if (v % s->b != 0) return false;
  s->k = v / s->b;
  s->g1 = s->q - 2 * br;
  s->g0 = s->k - s->g1 - br;
  const int64_t kr = static_cast<int64_t>(s->k) * s->r;
  const int64_t G = 2 * static_cast<int64_t>(L);
  if (kr / G + 1 > (1 << 30)) return false;
  s->c = static_cast<int>(kr / G + (kr % G != 0 ? 1 : 0));
  s->inexact = kr % G != 0;
  s->dual = G < s->k || s->inexact;
  return s->g1 >= 0 && s->g0 >= 0 && br >= 0;
}

bool PrepSizesOf(const DesignParameters& p, PrepSizes* sizes) {
  return PrepSizesOf(p.NumberTreatments, p.NumberOfLocations, p.UnitsPerLocation, p.UnitsperBlock,
                     p.BlocksizeReplicatedTreatments, sizes);
}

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
  const int64_t k1 = k2 + (static_cast<double>(k2) != s.u ? 1 : 0);
  const double x1 = static_cast<double>((r - 1) * k1) / static_cast<double>((G - 1) * b);
  const double x2 = static_cast<double>((r - 1) * k2) / static_cast<double>((G - 1) * b);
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

bool PrepAllocationImpossible(const PrepSizes& s) {
  return s.r % 2 == 1 && static_cast<int64_t>(s.L) * s.g1 < s.k;
}

}  // namespace orv
