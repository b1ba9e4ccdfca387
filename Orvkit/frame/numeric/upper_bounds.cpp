/*
 * Computes ceilings on a design's average efficiency from its sizes alone, without looking at a
 * layout. EfficiencyUpperBound picks the path: block requests go to the non-resolvable or
 * resolvable bound, and row-column requests combine a row and a column block bound and compare the
 * result with trace and linear programme limits. The block bounds rest on ProperBlockBound,
 * applied to the design and to its dual. The recurring method is to take the mean of the canonical
 * factors, measure how far integer counts force them apart, and lower the mean accordingly. A term
 * that cannot be evaluated is set to 1.0, so it drops out of the minimum. InteractionUpperBounds
 * runs last, since it reads main-effect bounds the caller has already stored.
 */
#include "frame/numeric/upper_bounds.h"

#include <cmath>

#include "frame/numeric/linear_programme.h"

namespace orv {

namespace {

// The first operand unless the second is smaller.
double Smaller(double a, double b) { return b < a ? b : a; }

// The row-column bound from the bounds of its two block components.
double RowColumnFromComponents(double a, double b) { return 1.0 / (1.0 / a + 1.0 / b - 1.0); }

// Harmonic mean of v - 1 = V canonical efficiency factors, A of them at e and
// B of them at 1.
double LatinizedPart(double V, double A, double B, double e) {
  return V / (A / e + B);
}

// Whether the latinized bound refines a resolvable one: only column groups,
// `groupColumns` columns taken by them, c a multiple of g and gflag set.
bool LatinizedRefinement(int groupColumns, int c, int g, int gflag, int latinA,
                         int latinB) {
  // The g > 0 test must stay ahead of c % g, which would otherwise divide by zero.
  return latinB == 0 && latinA != 0 && groupColumns <= c && g > 0 &&
         c % g == 0 && gflag == 1;
}

// The resolvable block bound, refined by the latinized one where that applies.
double RefinedResolvableBound(int v, int k, int r, int groupColumns, int c, int g,
                              int gflag, int latinA, int latinB) {
  const double bound = ResolvableBlockBound(v, k, r);
  if (!LatinizedRefinement(groupColumns, c, g, gflag, latinA, latinB)) return bound;
  return Smaller(bound, LatinizedBlockBound(v, k, r, 1));
}

}  // namespace

double ProperBlockBound(int n, int k, int r) {
  if (n < 2 || k < 1) return 1.0;  // a single treatment has no contrast
  // A block of k >= n plots can hold k / n full sets of the treatments, so just the remainder a
  // carries information loss, scaled by d1 = a^2 / k^2. For n = 2, k = 3: a = 1, d1 = 1/9 and E =
  // 8/9.
  const int a = k % n;
  if (a < 1) return 1.0;
  const int b = n * r / k;
  const int p = a * b;
  const double d1 = static_cast<double>(a * a) / static_cast<double>(k * k);
  const double m = static_cast<double>(p) / n;
  const int q = (a - 1) * (p / n);
  const int lam = q / (n - 1);
  // f is the fractional part of the mean number of times two treatments meet, and lam its integer
  // part. With f = 0 equal concurrences are possible, D2 below would be 0 and E stands unrefined.
  // For n = 8, k = r = 3: q = 6, lam = 0, f = 6/7.
  const double f = static_cast<double>(q % (n - 1)) / (n - 1);

  const double E =
      1.0 - (1.0 - static_cast<double>((a - 1) * n) / ((n - 1) * a)) * d1;
  if (f <= 0.0001) return E;

  const double D2 =
      (1.0 - f) * d1 * d1 * n * (n - 1) * f / (m * m * a * a);
  const double D5 = (n + 1) * f;
  // Takes the smaller of two expressions that coincide at 2 (n - 1) f = n, so the 0.0001 merely
  // settles rounding at the switch. For n = 4, f = 2/3 both give 2/9.
  const double D4 = (n - 0.0001 > 2.0 * (n - 1) * f)
                        ? ((n + 1) * f - 3.0) * f
                        : (f - 1.0) * ((n + 1) * f - n);
  const double D6 = d1 * d1 * d1 * f * n * (n - 1);
  const double D3 = a * m * (m * m * a * a);

  double out = E;
  const double E1 = E - (1.0 - E) * D2 / ((n - 1) * (1.0 - E) - D2);
  out = Smaller(out, E1);
  const double T = (D6 * D4 / D3 + D2 * E) * (n - 1);
  const double E2 = T <= 0.0 ? 1.0 : E - D2 * D2 / T;
  out = Smaller(out, E2);
  // This refinement applies just when the mean concurrence is below 1, so that some pairs may not
  // meet at all.
  if (lam == 0) {
    const double S = (D5 * f - 3.0 * f - a + 2.0) * D6 / D3;
    const double T2 = (D2 * E + S) * (n - 1);
    const double E3 = T2 <= 0.0 ? 1.0 : E - D2 * D2 / T2;
    out = Smaller(out, E3);
  }
  return out;
}

double NonResolvableBlockBound(int v, int k, int r) {
  const int b = v * r / k;
  const double E1 = ProperBlockBound(v, k, r);
  // The dual swaps roles: b treatments in v blocks of r plots. Its b - 1 factors carry over and
  // the other v - b are taken as 1. For v = 10, k = 5, r = 2 the dual has 4 treatments in blocks
  // of 2 with bound 36/55, giving 9 / (3 / (36/55) + 6) = 108/127.
  const double E2 =
      (v - 1) / ((b - 1) / ProperBlockBound(b, r, k) + (v - b));
  return E1 < E2 ? E1 : E2;
}

double ResolvableBlockBound(int v, int k, int r) {
  // Needs v a multiple of k and at least two blocks per replicate, because s - 1 is a divisor
  // below.
  const int s = v / k;
  const double B1 = NonResolvableBlockBound(v, k, r);
  // Harmonic mean with r (s - 1) factors at (r - 1) / r and the rest at 1. B3 is the same mean
  // with that value lowered to Ma or Mb, and equals B2 when s divides k.
  const double B2 = static_cast<double>((v - 1) * (r - 1)) /
                    (r * (s - 1) + (v - 1) * (r - 1));
  const double f = static_cast<double>(k % s) / s;
  const double e = static_cast<double>(r - 1) / r;
  const double kr = static_cast<double>(k * r);
  const double P = kr * kr;
  const int Q = (r - 1) * r;

  // da measures the spread forced when k plots cannot meet the s blocks of another replicate
  // equally often. For v = 20, k = 4, r = 2: s = 5, f = 4/5, da = 1/8, so Ma = 15/31 and Mb =
  // 15/32, and Mb is used.
  const double da = Q * static_cast<double>(s * s) * f * (1.0 - f) / P;
  const double Ma = e - (1.0 - e) * da / (r * (s - 1) * (1.0 - e) - da);
  double t;
  if (f > 0.5) {
    t = (1.0 - f) * (1.0 - f) * s;
  } else {
    t = s * f * f;
    if (s > k) t -= 1.0;
  }
  double Mb = e;
  // With f = 0, da is 0 as well and the quotient would be 0/0, so Mb keeps the value e.
  if (f > 0.0001) {
    Mb = e - da * da /
                 (((((r - 2) * Q / P) * s * s * f * t / kr) + da * e) *
                  (s - 1) * r);
  }
  const double B3 = (v - 1) / ((v - 1) - (s - 1) * r +
                               (s - 1) * r / Smaller(Ma, Mb));
  double out = Smaller(Smaller(B3, B2), B1);
  if (r == 2) {
    // With two replicates the bound reduces to s treatments in s blocks of k. When s divides k
    // that smaller bound is 1, which the shortcut supplies directly.
    const double u = (k % s != 0) ? NonResolvableBlockBound(s, k, k) : 1.0;
    const double B4 = (v - 1) / ((v - 1) - 2.0 * (s - 1) + 4.0 * (s - 1) / u);
    out = Smaller(out, B4);
  }
  return out;
}

double LatinizedBlockBound(int v, int k, int r, int t) {
  const int s = v / k;
  // Needs t < s, since u is a divisor here and in the remainder k % u.
  const int u = s - t;
  const double f = static_cast<double>(k % u) / u;
  const double P = static_cast<double>(k * r);
  const double D = (r - 1) * r *
                   (static_cast<double>(k * k * t) + (1.0 - f) * u * u * s * f) /
                   (u * P * P);
  const double kd = k;
  // H enters E4 alone and is multiplied there by r - 2, so it has no effect for two replicates.
  double H = kd * kd * kd * t * t / (static_cast<double>(u) * u) +
             3.0 * s * k * t * f + (s + t) * u * s * f * f * f -
             3.0 * (u + k) * s * t * f * f;
  const double half = static_cast<double>(s) / (2.0 * u);
  if (f <= half) {
    if (k < u) H -= u * s * f;
  } else {
    // The bracket equals 2 u f - s, which is 0 at f = half, so this correction starts from nothing
    // at the switch.
    H -= (2.0 * s * f - 2.0 * t * f - s) * u * s * f;
  }
  const double e = static_cast<double>(r - 1) / r;
  const double A = (s - 1) * r;
  const double B = v - A - 1;
  const double V = v - 1;

  // E1 ignores the spread D, while E2 to E4 lower e by different estimates of it. For v = 9, k =
  // 3, r = 2, t = 1: D = 1/3 and the four are 2/3, 3/5, 4/7 and 1/2.
  const double E1 = LatinizedPart(V, A, B, e);
  const double E2 = LatinizedPart(V, A, B, e - e * D / (A * e + D));
  const double E3 =
      LatinizedPart(V, A, B, e - (1.0 - e) * D / ((1.0 - e) * A - D));
  const double E4 = V / (B + A / (e - D * D / (((r - 2) * (r - 1) * r * H /
                                                    (P * P * P) +
                                                e * D) *
                                               A)));
  double out = Smaller(Smaller(Smaller(E1, E2), E3), E4);
  // The two-replicate form computes s / t, so t = 0 has to be kept out.
  if (r == 2 && t != 0) out = Smaller(out, LatinizedTwoReplicateBound(v, k, s, t));
  return out;
}

double LatinizedTwoReplicateBound(int v, int k, int s, int t) {
  const int w = s - t;
  // Splits k as q w + e5 with 0 <= e5 < w, which requires t < s. For k = 5, s = 4, t = 1: w = 3, q
  // = 1, e5 = 2 and over = 1.
  const int q = k / w;
  const int e5 = k - q * w;
  const double K2 = static_cast<double>(k) * k;
  const int over = (2 * e5 > w) ? 2 * e5 - w : 0;
  const double R1 = (K2 - e5 + over) / K2;
  const int Y = (2 * e5 + q * w) * q + over;
  const int Y1 = (t - 1) * Y;
  const double Z = K2 - q * w * q - (2 * q + 1) * e5 - Y1;
  // Z is built from whole numbers, so the cast loses nothing while it fits an int.
  const int zi = static_cast<int>(Z);
  const int zq = zi / w;

  // Two blocks per replicate leave zi = 0: the latinized design is then
  // disconnected and its bound is 0.
  double EA = 0.0;
  if (zi != 0) {
    const int st = s / t;
    EA = (v - 1) /
         ((4.0 * s - 4.0) /
              ((s - 1) / ((st - 1) * K2 / ((static_cast<double>(zi) / w) * s) +
                          (t - 1) * st / R1)) +
          (v - 2 * s + 1));
  }

  const int W = (2 * q + 1) * e5 + q * w * q;
  // K2 - W - Y1 is Z again, so Z1 is the remainder of zi by w. The sum in G then has w - Z1 terms
  // of zq squared and Z1 terms of (zq + 1) squared.
  const double Z1 = K2 - W - Y1 - w * zq;
  const double m = (K2 - W) * s / ((s - 1) * K2);
  const double G = s - 2.0 * s * W / K2 +
                   ((w - Z1) * zq * zq + (zq + 1.0) * (zq + 1.0) * Z1 +
                    static_cast<double>(W) * W + static_cast<double>(Y1) * Y) *
                       s / (K2 * K2) -
                   (s - 1) * m * m;
  const double m1 = m - (1.0 - m) * G / ((s - 1) * (1.0 - m) - G);
  double m2 = m;
  // The threshold keeps rounding noise, possibly negative, out of the square root, and s >= 3
  // keeps the divisor s - 2 positive.
  if (G > 0.0001 && s >= 3) {
    const double h = G / ((s - 2.0) * (s - 1));
    m2 = m - (s - 2) * h / ((s - 3) * std::sqrt(h) + m);
  }
  // A stratum efficiency of 0 gives a bound of 0.
  const double EB =
      m1 == 0.0 ? 0.0 : (v - 1) / ((4.0 * s - 4.0) / m1 + (v - 2 * s + 1));
  const double EC =
      m2 == 0.0 ? 0.0 : (v - 1) / ((v - 2 * s + 1) + (4.0 * s - 4.0) / m2);
  return Smaller(Smaller(EA, EB), EC);
}

double RowColumnLPBound(int v, int k, int c, int r) {
  const RowColumnProgrammeResult lp = SolveRowColumnProgramme(v, k, c, r);
  const double ck = static_cast<double>(c) * k;
  const double E0 =
      (static_cast<double>(k) * v * c - static_cast<double>(k) * v -
       static_cast<double>(c) * v + ck) /
      (ck * (v - 1));
  // Without a programme optimum there is no spread to subtract, so the trace average E0 is the
  // answer.
  if (!lp.feasible) return E0;
  const double z = lp.z;
  const double S = c + k;
  const double r2 = static_cast<double>(r) * r;
  const double T1 = (S * S * v * r2 + z) / (static_cast<double>(k) * k * c * c * r2);
  const double T2 = (v - 1) - 2.0 * v * S / ck;
  // z supplies the sum of squares, and G is what exceeds v - 1 equal factors at E0. For v = 9, k =
  // c = 3, r = 2, z = 648: T1 = 6, T2 = -4, E0 = 1/2, so G = 0 and the bound stays 1/2.
  const double G = T1 + T2 - (v - 1) * E0 * E0;
  const double h = G / ((v - 2.0) * (v - 1));
  double out = E0;
  if (h > 0.0) {
    out = (1.0 - (v - 2) * h / ((std::sqrt(h) * (v - 3) + E0) * E0)) * E0;
  }
  // E1 is a bound only while its denominator is positive; a Latin-square
  // shape (E0 = 1, G = 0) leaves 0/0 there.
  const double denominator = (v - 1) * (1.0 - E0) - G;
  if (denominator > 0.0) {
    const double E1 = E0 - (1.0 - E0) * G / denominator;
    out = Smaller(out, E1);
  }
  return out;
}

double RowColumnUpperBound(int v, int k, int c, int r, int g, int gflag,
                           int resolvable, int latinA, int latinB) {
  // The programme runs for r up to 14; beyond that 1.0 leaves the decision to E and D.
  const double L = (r * r < 200) ? RowColumnLPBound(v, k, c, r) : 1.0;
  double D;
  double E;
  if (resolvable) {
    // With k c = v this is the same trace average as E0 in RowColumnLPBound, so it still limits
    // the result when the programme is skipped.
    D = static_cast<double>((v - k - c) + 1) / (v - 1);
    const double Er = RefinedResolvableBound(v, k, r, r * gflag, c, g, gflag, latinA, latinB);
    // Columns act as blocks of c plots here, so c takes the place of k. Two components of 2/3
    // combine to 1 / (3/2 + 3/2 - 1) = 1/2.
    const double Ec = ResolvableBlockBound(v, c, r);
    E = RowColumnFromComponents(Er, Ec);
  } else {
    const int km = k % v;
    const int cm = c % v;
    // Trace average for the non-resolvable case; a row or column length that is a multiple of v
    // loses nothing. For v = 7, k = 3, c = 7: 1 - 12/54 - 0 = 7/9.
    D = 1.0 -
        static_cast<double>((v - km) * km) / (static_cast<double>(k) * k * (v - 1)) -
        static_cast<double>((v - cm) * cm) / (static_cast<double>(c) * c * (v - 1));
    E = RowColumnFromComponents(NonResolvableBlockBound(v, c, r), NonResolvableBlockBound(v, k, r));
  }
  return Smaller(Smaller(E, D), L);
}

double EfficiencyUpperBound(const BoundRequest& q) {
  if (!q.block) {
    // byParts takes precedence over resolvable and the contiguity flags, none of which are read on
    // this branch.
    if (q.byParts) {
      return RowColumnFromComponents(NonResolvableBlockBound(q.v, q.c, q.r),
                                     NonResolvableBlockBound(q.v, q.k, q.r));
    }
    return RowColumnUpperBound(q.v, q.k, q.c, q.r, q.g, q.gflag, q.resolvable, q.latinA,
                               q.latinB);
  }
  // On the block path c matters just for deciding whether the latinized refinement applies.
  if (!q.resolvable) return NonResolvableBlockBound(q.v, q.k, q.r);
  return RefinedResolvableBound(q.v, q.k, q.r, q.r * q.g, q.c, q.g, q.gflag, q.latinA,
                                q.latinB);
}

double EfficiencyUpperBound(int v, int k, int c, int r, int resolvable,
                            int latinA, int latinB, int block, int g, int gflag,
                            int byParts) {
  BoundRequest q;
  q.v = v;
  q.k = k;
  q.c = c;
  q.r = r;
  q.resolvable = resolvable != 0;
  q.latinA = latinA != 0;
  q.latinB = latinB != 0;
  q.block = block != 0;
  q.g = g;
  q.gflag = gflag;
  q.byParts = byParts != 0;
  return EfficiencyUpperBound(q);
}

double UnequalBlockUpperBound(int v, int k, int r) {
  const int b = v / k + 1;
  int s = k;
  // Searches down from k for the larger block size s. For v = 11, k = 4: b = 3 and s = 4 fits at
  // once, with nA = 2 blocks of 4 and nB = 1 block of 3.
  while (s >= 2 && !(v - (s - 1) * (v / s + 1) >= 0 && (v / s + 1) * s - v >= 0)) {
    --s;
  }
  if (s < 2) return 1.0;  // no two block sizes fit: nothing to bound
  const int nA = v - (s - 1) * (v / s + 1);
  const int nB = b - nA;
  const double E0 = static_cast<double>(r - 1) / r;

  // The quotients s / b and (s - 1) / b must stay integer divisions: they are the lower whole
  // overlap of two blocks from different replicates, and A to D are the mean overlaps measured
  // from it.
  const double A = static_cast<double>(s * s) / v - s / b;
  const double B = static_cast<double>((s - 1) * s) / v - s / b;
  const double C = static_cast<double>((s - 1) * s) / v - (s - 1) / b;
  const double D = static_cast<double>((s - 1) * (s - 1)) / v - (s - 1) / b;
  const int e1 = s % b;
  const int e2 = (s - 1) % b;
  const double s1sq = static_cast<double>(s - 1) * (s - 1);

  double P1, P2, P3, P4;
  // The e1 overlaps that are one larger go to the nA bigger blocks first and spill over to the
  // smaller ones after that; e2 does the same for blocks of s - 1 plots.
  if (e1 < nA) {
    P1 = (e1 * (1.0 - A) * (1.0 - A) + (nA - e1) * A * A) * nA;
    P2 = B * B * nB * nA;
  } else {
    P2 = nA * ((1.0 - B) * (1.0 - B) * (e1 - nA) + (b - e1) * B * B);
    P1 = (1.0 - A) * (1.0 - A) * nA * nA;
  }
  if (e2 < nA) {
    P3 = (e2 * (1.0 - C) * (1.0 - C) + (nA - e2) * C * C) * nB;
    P4 = static_cast<double>(nB) * nB * D * D / s1sq;
  } else {
    P4 = ((b - e2) * D * D + (e2 - nA) * (1.0 - D) * (1.0 - D)) * nB / s1sq;
    P3 = static_cast<double>(nB) * nA * (1.0 - C) * (1.0 - C);
  }
  // X totals the weighted squared deviations. For v = 10, k = 4, r = 2: P1 = 0.16, P2 = P3 = 0.08,
  // P4 = 0.04/9, so X = 1/72.
  const double X = (P2 / ((s - 1.0) * s) + P1 / (static_cast<double>(s) * s) +
                    P3 / ((s - 1.0) * s) + P4) *
                   (r - 1) / r;
  const int d = (b - 1) * r;

  double E = E0;
  const double y = d * (1.0 - E0) - X;
  if (b != 2 && y != 0.0) E = E0 - X * (1.0 - E0) / y;
  const double U1 = (v - 1) / (d / E + (v - d - 1));

  E = E0;
  // X = 0 means no forced spread, and E0 is kept.
  if (X > 0.0) {
    const double h = X / (static_cast<double>(d) * (d - 1));
    E = E0 - (d - 1) * h / (std::sqrt(h) * (d - 2) + E0);
  }
  const double U2 = (v - 1) / (d / E + (v - d - 1));
  return Smaller(U1, U2);
}

void InteractionUpperBounds(int block, int v, int k, int c, int r, int nFactors,
                            const int levels[], double /*init*/, double* bounds,
                            int capacity, double* out) {
  int entry = nFactors;
  for (int i = 0; i < nFactors; ++i) {
    for (int j = i + 1; j < nFactors; ++j, ++entry) {
      // Checked before the write, so a full table ends the loop and the remaining pairs get no
      // entry.
      if (entry >= capacity) {
        *out = 1.0;
        return;
      }
      const int L = levels[i] * levels[j];
      BoundRequest pair;
      pair.v = L;
      pair.k = k;
      pair.c = c;
      // Replication is rescaled so that the L level combinations fill the same v r plots.
      pair.r = v * r / L;
      pair.block = block != 0;
      pair.gflag = 1;
      const double B = EfficiencyUpperBound(pair);
      // Removes both main effects' shares from the pair's total of reciprocal factors, leaving the
      // interaction's. Levels (3, 3) with B = 2/3 and main bounds 1 give Dv = 12 - 2 - 2 = 8 and U
      // = 4/8 = 1/2.
      const double Dv = (L - 1) / B - (levels[i] - 1) / bounds[i] -
                        (levels[j] - 1) / bounds[j];
      // A remainder near zero or negative sets no limit, and dividing by it would be meaningless,
      // so the entry becomes 1.
      if (Dv >= 1e-7) {
        const double U = (levels[i] - 1) * (levels[j] - 1) / Dv;
        bounds[entry] = U >= 1.0000001 ? 1.0 : U;
      } else {
        bounds[entry] = 1.0;
      }
    }
  }
  *out = 1.0;
}

}  // namespace orv
