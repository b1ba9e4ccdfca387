/*
 * Derives the sizes of a partially replicated design from the request and tests a necessary
 * condition for balancing its allocation. A caller should use the sizes only after PrepSizesOf
 * returns true, as a late refusal leaves them partly filled.
 */
#include "frame/records/prep_sizes.h"

#include <cmath>

#include "frame/records/design_parameters.h"

namespace orv {

bool PrepSizesOf(int v, int L, int UL, double u, int br, PrepSizes* s) {
  *s = PrepSizes{};
  // The cap on u keeps 2u within int for the later cast to q.
  if (v < 1 || L < 1 || UL < 1 || !(u > 0.0) || !std::isfinite(u) || u > 1e9) return false;
  const int64_t units = static_cast<int64_t>(UL) * L;
  const int64_t q = static_cast<int64_t>(u * 2.0);
  // UL / q is b, the divisor below, so it must be at least 1.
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
  // With k r = 10 and L = 2, G is 4, so c is 3 and inexact is set.
  s->c = static_cast<int>(kr / G + (kr % G != 0 ? 1 : 0));
  s->inexact = kr % G != 0;
  s->dual = G < s->k || s->inexact;
  return s->g1 >= 0 && s->g0 >= 0 && br >= 0;
}

bool PrepSizesOf(const DesignParameters& p, PrepSizes* sizes) {
  return PrepSizesOf(p.NumberTreatments, p.NumberOfLocations, p.UnitsPerLocation, p.UnitsperBlock,
                     p.BlocksizeReplicatedTreatments, sizes);
}

bool PrepAllocationImpossible(const PrepSizes& s) {
  return s.r % 2 == 1 && static_cast<int64_t>(s.L) * s.g1 < s.k;
}

}  // namespace orv
